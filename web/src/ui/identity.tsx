import type { AppInfo } from '../native';
import { Failure } from './busy';
import { ThemeSwitch } from './theme_switch';

// The top bar: the app, its version and channel (placeholders of the same size while loading).
export function IdentityBar({ info, error, busy }: { info: AppInfo | null; error: string | null; busy: boolean }) {
  const field = (key: keyof AppInfo, label: string) => (
    <div class="flex items-baseline gap-1.5">
      <dt class="lv-muted text-xs">{label}</dt>
      <dd data-key={key} class="min-w-[4rem] font-medium">
        {info ? info[key] : <span class="lv-skeleton inline-block h-3 w-16 rounded" />}
      </dd>
    </div>
  );
  return (
    <header class="lv-bar flex h-14 shrink-0 items-center gap-6 border-b px-5">
      <div class="flex items-center gap-2.5">
        <span class="lv-brand-mark inline-block h-7 w-7 rounded-lg" aria-hidden="true" />
        <h1 class="text-lg font-semibold tracking-tight">{info?.name ?? 'Lumenvale'}</h1>
        <span class="lv-muted text-sm">Technician console</span>
      </div>
      <dl id="app-info" class="flex items-baseline gap-5 text-sm">
        {field('version', 'Version')}
        {field('platform', 'Platform')}
        {field('release_channel', 'Channel')}
      </dl>
      <div class="ml-auto flex items-center gap-3">
        <span id="busy" class="flex h-5 w-24 items-center justify-end gap-1.5 text-xs lv-muted" aria-live="polite">
          {busy && (
            <>
              <span class="inline-block h-3 w-3 animate-spin rounded-full border-2 border-current border-r-transparent" />
              Working…
            </>
          )}
        </span>
        <ThemeSwitch />
      </div>
      {error && (
        <div class="absolute top-14 left-5 z-10">
          <Failure id="app-info-error" text={error} advice="Restart Lumenvale; if this stays, install it again." />
        </div>
      )}
    </header>
  );
}

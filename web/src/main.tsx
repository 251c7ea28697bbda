import { render } from 'preact';
import { useEffect, useState } from 'preact/hooks';

import { type AppInfo, invoke } from './native';
import './style.css';

function Identity() {
  const [info, setInfo] = useState<AppInfo | null>(null);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    invoke<AppInfo>('lv_app_info').then(setInfo, (e: unknown) => setError(String(e)));
  }, []);

  return (
    <main class="flex h-full flex-col items-center justify-center gap-4 p-8">
      <div class="flex items-center gap-3">
        <span class="inline-block h-10 w-10 rounded-lg bg-lumenvale-brand dark:bg-lumenvale-green" />
        <h1 class="text-3xl font-semibold tracking-tight">{info?.name ?? 'Lumenvale'}</h1>
      </div>
      {info && (
        <dl id="app-info" class="grid grid-cols-2 gap-x-6 gap-y-1 rounded-xl border border-gray-200 bg-white px-6 py-4 text-sm shadow-sm dark:border-neutral-700 dark:bg-neutral-800">
          <dt class="text-gray-500 dark:text-neutral-400">Version</dt>
          <dd data-key="version">{info.version}</dd>
          <dt class="text-gray-500 dark:text-neutral-400">Platform</dt>
          <dd data-key="platform">{info.platform}</dd>
          <dt class="text-gray-500 dark:text-neutral-400">Channel</dt>
          <dd data-key="release_channel">{info.release_channel}</dd>
        </dl>
      )}
      {error && <p class="text-sm text-red-600 dark:text-red-400">{error}</p>}
    </main>
  );
}

render(<Identity />, document.getElementById('root')!);

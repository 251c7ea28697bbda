// Small building blocks shared by the console's cards.
import type { ComponentChildren } from 'preact';

import { Spinner } from './busy';

export function Card({ title, id, busy, actions, children }: {
  title: string; id: string; busy?: boolean; actions?: ComponentChildren; children: ComponentChildren;
}) {
  return (
    <section id={id} aria-labelledby={`${id}-title`} aria-busy={busy ? 'true' : 'false'} class="lv-card flex min-h-0 shrink-0 flex-col rounded-xl border p-3 shadow-sm">
      <header class="mb-2 flex h-7 items-center gap-2">
        <h2 id={`${id}-title`} class="text-sm font-semibold tracking-wide uppercase lv-muted">{title}</h2>
        <span class="w-4">{busy && <Spinner label={`${title}: working`} />}</span>
        <div class="ml-auto flex items-center gap-2">{actions}</div>
      </header>
      {children}
    </section>
  );
}

export function Button({ onClick, disabled, primary, children, id, label }: {
  onClick: () => void; disabled?: boolean; primary?: boolean; children: ComponentChildren; id?: string; label?: string;
}) {
  return (
    <button
      id={id}
      type="button"
      aria-label={label}
      disabled={disabled}
      onClick={onClick}
      class={`lv-button ${primary ? 'lv-button-primary' : ''} h-8 rounded-md border px-3 text-sm font-medium disabled:cursor-not-allowed disabled:opacity-50`}
    >
      {children}
    </button>
  );
}

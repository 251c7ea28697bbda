// Tracks the commands in flight: each card shows its own, the header shows any.
import { type ComponentChildren, createContext } from 'preact';
import { useCallback, useContext, useState } from 'preact/hooks';

import { failureText } from '../native';

type Counter = (delta: number) => void;
export const BusyCount = createContext<Counter>(() => {});

export interface Task {
  busy: boolean;
  error: string | null;
  run<T>(work: () => Promise<T>): Promise<T | undefined>;
  clear(): void;
}

// Runs one piece of work at a time; a failure is kept as the command's own text.
export function useTask(): Task {
  const count = useContext(BusyCount);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const run = useCallback(
    async <T,>(work: () => Promise<T>) => {
      setBusy(true);
      setError(null);
      count(1);
      try {
        return await work();
      } catch (e) {
        setError(failureText(e));
        return undefined;
      } finally {
        count(-1);
        setBusy(false);
      }
    },
    [count],
  );
  return { busy, error, run, clear: () => setError(null) };
}

export function Spinner({ label }: { label: string }) {
  return (
    <span role="status" aria-label={label} class="inline-block h-4 w-4 animate-spin rounded-full border-2 border-current border-r-transparent align-[-2px]" />
  );
}

// A failure: the command's own text exactly as given, then what to do about it.
export function Failure({ text, advice, id }: { text: string | null; advice?: string; id?: string }) {
  if (!text) return null;
  return (
    <div id={id} role="alert" class="lv-failure mt-2 rounded-md border px-3 py-2 text-sm break-words">
      <p data-part="reply" class="font-medium">{text}</p>
      {advice && <p data-part="advice" class="mt-0.5">{advice}</p>}
    </div>
  );
}

// A state that is not a failure but needs the technician's attention.
export function Notice({ id, children }: { id?: string; children: ComponentChildren }) {
  return (
    <div id={id} role="status" class="lv-notice mt-2 rounded-md border px-3 py-2 text-sm break-words">
      {children}
    </div>
  );
}

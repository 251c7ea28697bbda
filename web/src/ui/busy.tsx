// Tracks the commands in flight: each card shows its own, the header shows any.
import { createContext } from 'preact';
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

export function Failure({ text, id }: { text: string | null; id?: string }) {
  if (!text) return null;
  return (
    <p id={id} role="alert" class="lv-failure mt-2 rounded-md border px-3 py-2 text-sm break-words">
      {text}
    </p>
  );
}

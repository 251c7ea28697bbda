// The receipts handed over from this console, each followed live as the shell reports it: waiting,
// held (and why), printing, printed (only once the spooler completed it), failed or canceled with
// what to do. The list scrolls within a fixed few lines, so the receipt keeps its room at any window
// size, and a job's news never moves the print buttons above it under the cashier's pointer.
import { useEffect, useState } from 'preact/hooks';

import { isPrintJobEvent, jobStateLabel, type PrintJobEvent, withJobEvent } from '../lib/print_jobs';
import { listen } from '../native';

// A job that ended without printing reads as a failure; one that waits, as a notice.
function tone(state: PrintJobEvent['state']): string {
  if (state === 'failed' || state === 'canceled') return 'lv-failure';
  if (state === 'queued' || state === 'held') return 'lv-notice';
  return 'lv-inset';
}

export function PrintJobs() {
  const [jobs, setJobs] = useState<PrintJobEvent[]>([]);
  useEffect(() => {
    const stop = listen('print-job', (payload) => {
      if (isPrintJobEvent(payload)) setJobs((old) => withJobEvent(old, payload));
    }).catch(() => null);
    return () => void stop.then((s) => s?.());
  }, []);
  if (jobs.length === 0) return null;
  return (
    <ul id="print-jobs" aria-live="polite" aria-label="Print jobs"
      class="lv-scroll-thin mt-2 flex h-28 shrink-0 flex-col gap-1 overflow-y-auto text-sm">
      {jobs.map((job) => (
        <li key={`${job.printer_id}/${job.job_id}`} data-job-id={job.job_id} data-state={job.state}
          class={`shrink-0 rounded-md border px-3 py-1 ${tone(job.state)}`}>
          <span data-part="label" class="font-semibold">{jobStateLabel(job.state)}</span>
          <span class="lv-muted"> · job {job.job_id} on {job.printer_id}{job.reason && ` (${job.reason})`}: </span>
          <span data-part="message">{job.message}</span>
        </li>
      ))}
    </ul>
  );
}

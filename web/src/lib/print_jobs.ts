// The console's list of followed print jobs: each "print-job" event of the shell replaces what the
// list says of its job. "Printed" is shown only once the spooler says the job completed.

export type JobState = 'queued' | 'held' | 'printing' | 'completed' | 'failed' | 'canceled';

export interface PrintJobEvent {
  job_id: number;
  printer_id: string;
  state: JobState;
  reason: string; // the spooler's own reason words, joined by ", "; empty when none
  message: string; // what happened and what to do
}

const states: readonly JobState[] = ['queued', 'held', 'printing', 'completed', 'failed', 'canceled'];

export function isPrintJobEvent(value: unknown): value is PrintJobEvent {
  if (typeof value !== 'object' || value === null) return false;
  const v = value as Record<string, unknown>;
  return typeof v.job_id === 'number' && typeof v.printer_id === 'string' && typeof v.reason === 'string'
    && typeof v.message === 'string' && states.includes(v.state as JobState);
}

// How a state reads in the list.
export function jobStateLabel(state: JobState): string {
  switch (state) {
    case 'queued': return 'Waiting';
    case 'held': return 'Held';
    case 'printing': return 'Printing';
    case 'completed': return 'Printed';
    case 'failed': return 'Failed';
    case 'canceled': return 'Canceled';
  }
}

// The shortest list kept: older jobs leave it, newest first.
export const jobsShown = 5;

// The list with the event's job updated in place, or added first when it is new.
export function withJobEvent(jobs: readonly PrintJobEvent[], event: PrintJobEvent): PrintJobEvent[] {
  const same = (j: PrintJobEvent) => j.job_id === event.job_id && j.printer_id === event.printer_id;
  if (jobs.some(same)) return jobs.map((j) => (same(j) ? event : j));
  return [event, ...jobs].slice(0, jobsShown);
}

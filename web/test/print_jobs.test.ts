import { describe, expect, it } from 'vitest';

import { isPrintJobEvent, jobStateLabel, jobsShown, type PrintJobEvent, withJobEvent } from '../src/lib/print_jobs';

const event = (job_id: number, state: PrintJobEvent['state'], printer_id = 'Kitchen_Receipt'): PrintJobEvent =>
  ({ job_id, printer_id, state, reason: '', message: `job ${job_id} ${state}` });

describe('print jobs', () => {
  it('says printed only for a completed job', () => {
    const labels = (['queued', 'held', 'printing', 'completed', 'failed', 'canceled'] as const).map(jobStateLabel);
    expect(labels).toEqual(['Waiting', 'Held', 'Printing', 'Printed', 'Failed', 'Canceled']);
  });

  it('updates a job in place and adds a new one first, keeping the newest few', () => {
    let jobs = withJobEvent([], event(1, 'held'));
    jobs = withJobEvent(jobs, event(2, 'queued'));
    jobs = withJobEvent(jobs, event(1, 'completed'));
    expect(jobs).toEqual([event(2, 'queued'), event(1, 'completed')]);
    // The same number on another printer is another job.
    jobs = withJobEvent(jobs, event(1, 'failed', 'Bar_Receipt'));
    expect(jobs.map((j) => `${j.printer_id}/${j.job_id}/${j.state}`))
      .toEqual(['Bar_Receipt/1/failed', 'Kitchen_Receipt/2/queued', 'Kitchen_Receipt/1/completed']);
    for (let id = 10; id < 20; id++) jobs = withJobEvent(jobs, event(id, 'queued'));
    expect(jobs.map((j) => j.job_id)).toEqual([19, 18, 17, 16, 15].slice(0, jobsShown));
  });

  it('takes only well-formed events', () => {
    expect(isPrintJobEvent(event(1, 'printing'))).toBe(true);
    expect(isPrintJobEvent({ ...event(1, 'printing'), state: 'printed' })).toBe(false);
    expect(isPrintJobEvent({ ...event(1, 'printing'), job_id: '1' })).toBe(false);
    expect(isPrintJobEvent(null)).toBe(false);
  });
});

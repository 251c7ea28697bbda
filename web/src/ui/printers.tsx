import { useLayoutEffect, useRef } from 'preact/hooks';

import { emptyListNotice, missingPrinterNotice } from '../lib/advice';
import { scrollTopShowing } from '../lib/keep_in_view';
import { paperWidths } from '../lib/paper';
import { classifyPrinter, type PrinterClass, previewPrinterId } from '../lib/printer_class';
import type { PrinterInfo } from '../native';
import type { Task } from './busy';
import { Failure, Notice } from './busy';
import { Button, Card } from './parts';

const classNames: Record<PrinterClass, string> = {
  preview: 'on screen',
  receipt: 'receipt',
  virtual_document: 'to file',
  standard: 'document',
};

export function PrintersCard({ printers, task, selected, platform, onSelect, widthMm, onWidth, onRefresh }: {
  printers: PrinterInfo[] | null; task: Task; selected: string | null; platform: string | null;
  onSelect: (id: string) => void; widthMm: number; onWidth: (mm: number) => void; onRefresh: () => void;
}) {
  const installed = printers?.filter((p) => p.id !== previewPrinterId) ?? null;
  const missing = printers !== null && selected !== null && !printers.some((p) => p.id === selected) ? selected : null;
  // The chosen printer (or the missing one in its place) stays in view of the short list: after a
  // refresh, a new choice, or a start with a choice saved further down.
  const list = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const element = list.current;
    const row = element?.querySelector<HTMLElement>('input[name=printer]:checked')?.closest('label');
    if (!element || !row) return;
    element.scrollTop = scrollTopShowing({ top: row.offsetTop, height: row.offsetHeight },
      { scrollTop: element.scrollTop, height: element.clientHeight });
  }, [printers, selected]);
  return (
    <Card id="printers" title="Printers" busy={task.busy}
      actions={<Button id="refresh-printers" onClick={onRefresh} disabled={task.busy}>Refresh</Button>}>
      <div ref={list} role="radiogroup" aria-label="Printer" id="printer-list"
        class="lv-scroll-thin relative h-[8.5rem] overflow-y-auto rounded-md border lv-inset">
        {printers === null &&
          [0, 1, 2, 3].map((i) => (
            <div key={i} class="flex h-8 items-center px-3">
              <span class="lv-skeleton inline-block h-3 w-40 rounded" />
            </div>
          ))}
        {missing !== null && (
          <label class="lv-row flex h-8 items-center gap-2.5 px-3 text-sm" data-missing="true">
            <input type="radio" name="printer" value={missing} checked disabled />
            <span class="truncate line-through">{missing}</span>
            <span class="lv-danger-text ml-auto shrink-0 text-xs font-medium">missing</span>
          </label>
        )}
        {printers?.map((p) => (
          <label key={p.id} class="lv-row flex h-8 cursor-pointer items-center gap-2.5 px-3 text-sm">
            <input type="radio" name="printer" value={p.id} checked={selected === p.id} onChange={() => onSelect(p.id)} />
            <span class="truncate">{p.display_name}</span>
            <span class="lv-muted ml-auto shrink-0 text-xs">
              {classNames[classifyPrinter(p.id)]}{p.width_mm !== null ? ` · ${p.width_mm} mm` : ''}
            </span>
          </label>
        ))}
      </div>
      {installed !== null && installed.length === 0 && <Notice id="printers-empty">{emptyListNotice(platform)}</Notice>}
      {missing !== null && <Notice id="printer-missing">{missingPrinterNotice(missing, platform)}</Notice>}
      <div class="mt-3 flex items-center gap-2 text-sm">
        <span id="paper-width-label" class="lv-muted">Paper width</span>
        <div role="radiogroup" aria-labelledby="paper-width-label" id="paper-width" class="lv-segmented flex rounded-md border p-0.5 text-xs">
          {paperWidths.map((mm) => (
            <button key={mm} type="button" role="radio" aria-checked={widthMm === mm} data-width={mm}
              class={`rounded px-2.5 py-1 font-medium ${widthMm === mm ? 'lv-segment-on' : 'lv-muted'}`}
              onClick={() => onWidth(mm)}>
              {mm} mm
            </button>
          ))}
        </div>
      </div>
      <Failure id="printers-error" text={task.error} advice="Press Refresh; if it keeps failing, restart Lumenvale." />
    </Card>
  );
}

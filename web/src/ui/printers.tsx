import { useLayoutEffect, useRef } from 'preact/hooks';

import { emptyListNotice, missingPrinterNotice } from '../lib/advice';
import { scrollTopShowing } from '../lib/keep_in_view';
import { classifyPrinter, type PrinterClass, previewPrinterId } from '../lib/printer_class';
import type { PrinterInfo, PrinterSettings, PrinterSettingsRecord } from '../native';
import type { Task } from './busy';
import { Failure, Notice } from './busy';
import { Button, Card } from './parts';
import { PaperWidthChoice, PrinterSettingsPanel, routeText } from './printer_settings';

const classNames: Record<PrinterClass, string> = {
  preview: 'on screen',
  receipt: 'receipt',
  virtual_document: 'to file',
  standard: 'document',
};

export function PrintersCard({ printers, task, selected, platform, onSelect, records, settingsTask, onSettings,
  widthMm, onWidth, onRefresh }: {
  printers: PrinterInfo[] | null; task: Task; selected: string | null; platform: string | null;
  onSelect: (id: string) => void; records: Map<string, PrinterSettingsRecord> | null; settingsTask: Task;
  onSettings: (id: string, settings: PrinterSettings) => void; widthMm: number; onWidth: (mm: number) => void;
  onRefresh: () => void;
}) {
  const selectedRecord = selected !== null ? records?.get(selected) ?? null : null;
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
        {printers?.map((p) => {
          // The native side's route for the printer, with its settings; the name rule until they are read.
          const record = records?.get(p.id);
          return (
            <label key={p.id} class="lv-row flex h-8 cursor-pointer items-center gap-2.5 px-3 text-sm"
              title={record ? routeText(record) : undefined}>
              <input type="radio" name="printer" value={p.id} checked={selected === p.id} onChange={() => onSelect(p.id)} />
              <span class="truncate">{p.display_name}</span>
              {!p.online && (
                // What keeps the printer from printing now, as the spooler says it.
                <span class="lv-danger-text shrink-0 text-xs font-medium" data-state={p.state}
                  title={p.reasons.length > 0 ? p.reasons.join(', ') : undefined}>{p.state}</span>
              )}
              <span class="lv-muted ml-auto shrink-0 text-xs" data-route={record?.printer_class ?? classifyPrinter(p.id)}>
                {classNames[record?.printer_class ?? classifyPrinter(p.id)]}{p.width_mm !== null ? ` · ${p.width_mm} mm` : ''}
              </span>
            </label>
          );
        })}
      </div>
      {installed !== null && installed.length === 0 && <Notice id="printers-empty">{emptyListNotice(platform)}</Notice>}
      {missing !== null && <Notice id="printer-missing">{missingPrinterNotice(missing, platform)}</Notice>}
      {selectedRecord ? (
        <PrinterSettingsPanel record={selectedRecord} busy={settingsTask.busy}
          onChange={(settings) => onSettings(selectedRecord.printer_id, settings)} />
      ) : (
        <div class="mt-3"><PaperWidthChoice widthMm={widthMm} busy={false} onWidth={onWidth} /></div>
      )}
      <Failure id="printers-error" text={task.error} advice="Press Refresh; if it keeps failing, restart Lumenvale." />
      <Failure id="printer-settings-error" text={settingsTask.error}
        advice="The printer settings were not read or not kept: follow what the message says, then press Refresh." />
    </Card>
  );
}

import { useState } from 'preact/hooks';

import { dotsFor } from '../lib/paper';
import type { PrinterClass } from '../lib/printer_class';
import type { Task } from './busy';
import { Failure } from './busy';
import { Button, Card } from './parts';
import { PrintJobs } from './print_jobs';
import { ReceiptDrawing } from './receipt_drawing';

export interface PrintOutcome {
  ok: boolean;
  text: string; // the success line, or the failure exactly as the command gave it
  advice?: string;
}

type View = 'receipt' | 'document';

export function ReceiptCard({ text, onText, documentHtml, widthMm, task, printerClass, blocked, outcome,
  onPrintReceipt, onPrintDocument, onLoadSample, sampleNote, onUndoSample, drawnText, converted, charsetNotice }: {
  text: string; onText: (text: string) => void; documentHtml: string; widthMm: number; task: Task;
  drawnText: string; converted: boolean; charsetNotice: string | null;
  printerClass: PrinterClass | null; blocked: string | null; outcome: PrintOutcome | null;
  onPrintReceipt: () => void; onPrintDocument: () => void; onLoadSample: () => void;
  sampleNote: boolean; onUndoSample: () => void;
}) {
  const [chosenView, setView] = useState<View | null>(null);
  const view: View = chosenView ?? (printerClass === 'receipt' || printerClass === null ? 'receipt' : 'document');
  const documentBlocked = printerClass === 'receipt' ? 'A receipt printer prints the receipt text only, not documents.' : null;
  const hint = blocked ?? (printerClass === 'receipt' ? documentBlocked
    : printerClass === 'preview' ? 'The preview opens the document version on screen.'
    : printerClass !== null ? 'This printer prints documents: both buttons print the document version.' : null);
  const tab = (value: View, label: string) => (
    <button type="button" role="tab" id={`view-${value}`} aria-selected={view === value} aria-controls="receipt-view"
      class={`rounded px-2.5 py-1 font-medium ${view === value ? 'lv-segment-on' : 'lv-muted'}`} onClick={() => setView(value)}>
      {label}
    </button>
  );
  return (
    <Card id="receipt" title="Test receipt" busy={task.busy}
      actions={<Button id="load-sample" onClick={onLoadSample}>Load sample receipt</Button>}>
      {sampleNote && (
        <p id="sample-note" role="status" class="lv-muted -mt-1 mb-2 flex items-center gap-2 text-xs">
          Your own receipt text was replaced by the sample.
          <button type="button" id="undo-sample" class="lv-link underline" onClick={onUndoSample}>Undo</button>
        </p>
      )}
      <div class="flex min-h-0 flex-1 gap-3">
        <div class="lv-receipt-column flex min-h-0 shrink-0 flex-col">
          <label for="receipt-text" class="lv-muted mb-1 h-7 text-xs leading-7">Receipt text, {dotsFor(widthMm) / 12} characters a line</label>
          <textarea id="receipt-text" spellcheck={false} wrap="off" value={text}
            onInput={(e) => onText((e.target as HTMLTextAreaElement).value)}
            class="lv-input lv-receipt-text lv-scroll-thin min-h-0 flex-1 resize-none rounded-md border font-mono" />
        </div>
        <div class="flex min-h-0 min-w-0 flex-1 flex-col">
          <div role="tablist" aria-label="Receipt view" class="lv-segmented mb-1 flex h-7 self-start rounded-md border p-0.5 text-xs">
            {tab('receipt', 'On a receipt printer')}
            {tab('document', 'On a document printer')}
          </div>
          <div id="receipt-view" role="tabpanel" aria-labelledby={`view-${view}`}
            class="lv-paper lv-paper-view lv-scroll-thin min-h-0 flex-1 overflow-y-auto rounded-md border">
            {view === 'receipt' ? <ReceiptDrawing text={drawnText} widthMm={widthMm} converted={converted} /> : (
              // Our own markup: every piece of the text in it is escaped.
              <div id="receipt-document" aria-label="The receipt as a document printer prints it"
                dangerouslySetInnerHTML={{ __html: documentHtml }}
                class="lv-document p-2 font-mono text-[12px] leading-4" />
            )}
          </div>
        </div>
      </div>
      {charsetNotice && <p id="charset-note" role="status" class="lv-notice mt-2 rounded-md border px-3 py-2 text-xs">{charsetNotice}</p>}
      <div class="mt-3 flex h-8 items-center gap-2">
        <Button id="print-receipt" primary onClick={onPrintReceipt} disabled={blocked !== null || task.busy}>Print receipt</Button>
        <Button id="print-document" onClick={onPrintDocument} disabled={blocked !== null || documentBlocked !== null || task.busy}>
          Print document
        </Button>
        <span id="print-hint" class="lv-muted min-w-0 truncate text-xs">{!outcome && hint}</span>
      </div>
      <p id="print-result" aria-live="polite" class={`mt-2 text-sm ${outcome?.ok ? '' : 'hidden'}`}>{outcome?.ok && outcome.text}</p>
      <Failure id="print-error" text={outcome && !outcome.ok ? outcome.text : null} advice={outcome?.advice} />
      <PrintJobs />
    </Card>
  );
}

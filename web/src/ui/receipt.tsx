import type { PrintHtmlResponse } from '../native';
import type { Task } from './busy';
import { Failure } from './busy';
import { Button, Card } from './parts';

export function ReceiptCard({ text, onText, twin, task, canPrint, result, onPrintReceipt, onPrintDocument, onReset }: {
  text: string; onText: (text: string) => void; twin: string; task: Task; canPrint: boolean;
  result: PrintHtmlResponse | null; onPrintReceipt: () => void; onPrintDocument: () => void; onReset: () => void;
}) {
  return (
    <Card id="receipt" title="Test receipt" busy={task.busy}
      actions={<Button id="reset-receipt" onClick={onReset}>Sample</Button>}>
      <div class="grid min-h-0 flex-1 grid-cols-[3fr_2fr] gap-3">
        <div class="flex min-h-0 flex-col">
          <label for="receipt-text" class="lv-muted mb-1 text-xs">Receipt text</label>
          <textarea id="receipt-text" spellcheck={false} value={text}
            onInput={(e) => onText((e.target as HTMLTextAreaElement).value)}
            class="lv-input lv-scroll-thin min-h-0 flex-1 resize-none rounded-md border p-2 font-mono text-[10px] leading-[14px] whitespace-pre" />
        </div>
        <div class="flex min-h-0 flex-col">
          <span class="lv-muted mb-1 text-xs">Document twin</span>
          {/* Our own markup: every piece of the text in it is escaped. */}
          <div id="receipt-twin" aria-label="Document twin of the receipt" dangerouslySetInnerHTML={{ __html: twin }}
            class="lv-paper lv-twin lv-scroll-thin min-h-0 flex-1 overflow-auto rounded-md border p-2 font-mono text-[9px] leading-3" />
        </div>
      </div>
      <div class="mt-3 flex h-8 items-center gap-2">
        <Button id="print-receipt" primary onClick={onPrintReceipt} disabled={!canPrint || task.busy}>Print receipt</Button>
        <Button id="print-document" onClick={onPrintDocument} disabled={!canPrint || task.busy}>Print document</Button>
        <span id="print-result" class="lv-muted truncate text-xs" aria-live="polite">
          {result?.ok && `Sent${result.native_job_id ? ` as job ${result.native_job_id}` : ''}.`}
          {!canPrint && 'Choose a printer first.'}
        </span>
      </div>
      <Failure id="print-error" text={task.error ?? (result && !result.ok ? result.error_message ?? 'the print failed' : null)} />
    </Card>
  );
}

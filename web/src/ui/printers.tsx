import type { PrinterInfo } from '../native';
import type { Task } from './busy';
import { Failure } from './busy';
import { Button, Card } from './parts';

export function PrintersCard({ printers, task, selected, onSelect, widthMm, onWidth, onRefresh }: {
  printers: PrinterInfo[] | null; task: Task; selected: string | null; onSelect: (id: string) => void;
  widthMm: number; onWidth: (mm: number) => void; onRefresh: () => void;
}) {
  return (
    <Card id="printers" title="Printers" busy={task.busy}
      actions={<Button id="refresh-printers" onClick={onRefresh} disabled={task.busy}>Refresh</Button>}>
      <div role="radiogroup" aria-label="Printer" class="lv-scroll-thin h-[7.25rem] overflow-y-auto rounded-md border lv-inset">
        {printers === null &&
          [0, 1, 2, 3].map((i) => (
            <div key={i} class="flex h-7 items-center px-3">
              <span class="lv-skeleton inline-block h-3 w-40 rounded" />
            </div>
          ))}
        {printers !== null && printers.length === 0 && (
          <p class="lv-muted px-3 py-2 text-sm">No printers are installed.</p>
        )}
        {printers?.map((p) => (
          <label key={p.id} class="lv-row flex h-7 cursor-pointer items-center gap-2.5 px-3 text-sm">
            <input type="radio" name="printer" value={p.id} checked={selected === p.id}
              onChange={() => onSelect(p.id)} class="accent-[var(--lv-primary)]" />
            <span class="truncate">{p.display_name}</span>
            <span class="lv-muted ml-auto shrink-0 text-xs">{p.width_mm !== null ? `${p.width_mm} mm` : ''}</span>
          </label>
        ))}
      </div>
      <div class="mt-3 flex items-center gap-2 text-sm">
        <label for="paper-width" class="lv-muted">Paper width</label>
        <span class="relative">
          <select id="paper-width" value={String(widthMm)} onChange={(e) => onWidth(Number((e.target as HTMLSelectElement).value))}
            class="lv-input h-8 appearance-none rounded-md border pr-7 pl-2">
            <option value="80">80 mm</option>
            <option value="58">58 mm</option>
          </select>
          <span aria-hidden="true" class="lv-muted pointer-events-none absolute top-1.5 right-2 text-xs">▼</span>
        </span>
      </div>
      <Failure id="printers-error" text={task.error} />
    </Card>
  );
}

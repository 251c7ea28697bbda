// The selected printer's settings, kept by the native side for every user of the computer: its
// route (and why it takes it), paper width, and the character set its receipts are sent in.
import { charsets } from '../lib/charsets';
import { paperWidths } from '../lib/paper';
import type { CharsetName, PrinterSettings, PrinterSettingsRecord, RouteChoice } from '../native';

const routeNames: Record<PrinterSettingsRecord['printer_class'], string> = {
  preview: 'on screen',
  receipt: 'receipt',
  virtual_document: 'to file',
  standard: 'document',
};

const routeChoices: { value: RouteChoice; label: string }[] = [
  { value: 'automatic', label: 'Automatic (by its name)' },
  { value: 'receipt', label: 'Receipt printer (raw ESC/POS)' },
  { value: 'document', label: 'Document printer' },
  { value: 'virtual_document', label: 'Prints to a file' },
];

export function routeText(record: PrinterSettingsRecord): string {
  return `${routeNames[record.printer_class]}: ${record.route_reason}`;
}

export function scopeText(record: PrinterSettingsRecord): string {
  if (record.scope === 'user')
    return 'These settings hold for your user only: the settings for every user of this computer could not be written'
      + (record.machine_failure ? ` (${record.machine_failure}).` : '.');
  if (record.scope === 'machine') return 'These settings hold for every user of this computer.';
  return 'Default settings.';
}

export function PrinterSettingsPanel({ record, busy, onChange }: {
  record: PrinterSettingsRecord; busy: boolean; onChange: (settings: PrinterSettings) => void;
}) {
  const isPreview = record.printer_class === 'preview';
  const current: PrinterSettings = {
    route: record.route, width_mm: record.width_mm, charset: record.charset, table_number: record.table_number,
  };
  const codePage = charsets.find((c) => c.name === record.charset)?.commonNumber !== null;
  const change = (patch: Partial<PrinterSettings>) => onChange({ ...current, ...patch });
  return (
    <div id="printer-settings" class="mt-3 flex flex-col gap-2 text-sm">
      <p id="printer-route" class="lv-muted text-xs">Route — {routeText(record)}</p>
      {!isPreview && (
        <label class="flex items-center gap-2">
          <span class="lv-muted w-28 shrink-0">Route</span>
          <select id="route-setting" class="lv-input min-w-0 flex-1 rounded-md border px-2 py-1" disabled={busy}
            value={record.route} onChange={(e) => change({ route: (e.target as HTMLSelectElement).value as RouteChoice })}>
            {routeChoices.map((c) => <option key={c.value} value={c.value}>{c.label}</option>)}
          </select>
        </label>
      )}
      <div class="flex items-center gap-2">
        <span id="paper-width-label" class="lv-muted w-28 shrink-0">Paper width</span>
        <div role="radiogroup" aria-labelledby="paper-width-label" id="paper-width" class="lv-segmented flex rounded-md border p-0.5 text-xs">
          {paperWidths.map((mm) => (
            <button key={mm} type="button" role="radio" aria-checked={record.width_mm === mm} data-width={mm} disabled={busy}
              class={`rounded px-2.5 py-1 font-medium ${record.width_mm === mm ? 'lv-segment-on' : 'lv-muted'}`}
              onClick={() => change({ width_mm: mm })}>
              {mm} mm
            </button>
          ))}
        </div>
      </div>
      {!isPreview && (
        <label class="flex items-center gap-2">
          <span class="lv-muted w-28 shrink-0">Character set</span>
          <select id="charset-setting" class="lv-input min-w-0 flex-1 rounded-md border px-2 py-1" disabled={busy}
            value={record.charset} onChange={(e) => {
              const name = (e.target as HTMLSelectElement).value as CharsetName;
              change({ charset: name, table_number: charsets.find((c) => c.name === name)?.commonNumber ?? null });
            }}>
            {charsets.map((c) => <option key={c.name} value={c.name}>{c.label}</option>)}
          </select>
          {codePage && (
            <input id="table-number" type="number" min={0} max={255} step={1} disabled={busy}
              aria-label="ESC t table number" title="The printer's ESC t number for this code page"
              class="lv-input w-16 rounded-md border px-2 py-1" value={record.table_number ?? 0}
              onChange={(e) => {
                const n = Number((e.target as HTMLInputElement).value);
                if (Number.isInteger(n) && n >= 0 && n <= 255) change({ table_number: n });
              }} />
          )}
        </label>
      )}
      <p id="printer-settings-scope" class="lv-muted text-xs">{scopeText(record)}</p>
    </div>
  );
}

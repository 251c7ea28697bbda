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
  { value: 'automatic', label: 'By its name' },
  { value: 'receipt', label: 'Receipt' },
  { value: 'document', label: 'Document' },
  { value: 'virtual_document', label: 'To file' },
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

// A choice drawn in the page as buttons, never a menu the system draws, so it follows the theme.
function Choice<T extends string | number>({ id, label, options, value, busy, onChoose }: {
  id: string; label: string; options: { value: T; label: string }[]; value: T; busy: boolean; onChoose: (value: T) => void;
}) {
  return (
    <div class="flex items-start gap-2">
      <span id={`${id}-label`} class="lv-muted w-24 shrink-0 pt-1">{label}</span>
      <div role="radiogroup" aria-labelledby={`${id}-label`} id={id} class="lv-segmented flex flex-wrap rounded-md border p-0.5 text-xs">
        {options.map((o) => (
          <button key={String(o.value)} type="button" role="radio" aria-checked={value === o.value} data-value={o.value}
            disabled={busy} class={`rounded px-2 py-1 font-medium ${value === o.value ? 'lv-segment-on' : 'lv-muted'}`}
            onClick={() => onChoose(o.value)}>
            {o.label}
          </button>
        ))}
      </div>
    </div>
  );
}

// The paper width: the printer's setting, or the console's own choice while no printer is chosen.
export function PaperWidthChoice({ widthMm, busy, onWidth }: { widthMm: number; busy: boolean; onWidth: (mm: number) => void }) {
  return (
    <div class="flex items-center gap-2 text-sm">
      <span id="paper-width-label" class="lv-muted w-24 shrink-0">Paper width</span>
      <div role="radiogroup" aria-labelledby="paper-width-label" id="paper-width" class="lv-segmented flex rounded-md border p-0.5 text-xs">
        {paperWidths.map((mm) => (
          <button key={mm} type="button" role="radio" aria-checked={widthMm === mm} data-width={mm} disabled={busy}
            class={`rounded px-2.5 py-1 font-medium ${widthMm === mm ? 'lv-segment-on' : 'lv-muted'}`}
            onClick={() => onWidth(mm)}>
            {mm} mm
          </button>
        ))}
      </div>
    </div>
  );
}

export function PrinterSettingsPanel({ record, busy, onChange }: {
  record: PrinterSettingsRecord; busy: boolean; onChange: (settings: PrinterSettings) => void;
}) {
  const isPreview = record.printer_class === 'preview';
  const current: PrinterSettings = {
    route: record.route, width_mm: record.width_mm, charset: record.charset, table_number: record.table_number,
  };
  const codePage = record.table_number !== null;
  const change = (patch: Partial<PrinterSettings>) => onChange({ ...current, ...patch });
  return (
    <div id="printer-settings" class="mt-3 flex flex-col gap-2 text-sm">
      <p id="printer-route" class="lv-muted text-xs">Route: {routeText(record)}</p>
      {!isPreview && (
        <Choice id="route-setting" label="Route" options={routeChoices} value={record.route} busy={busy}
          onChoose={(route) => change({ route })} />
      )}
      <PaperWidthChoice widthMm={record.width_mm} busy={busy} onWidth={(mm) => change({ width_mm: mm })} />
      {!isPreview && (
        <Choice id="charset-setting" label="Character set" busy={busy} value={record.charset}
          options={charsets.map((c) => ({ value: c.name, label: c.name === 'utf-8' ? 'UTF-8' : c.label }))}
          onChoose={(name: CharsetName) =>
            change({ charset: name, table_number: charsets.find((c) => c.name === name)?.commonNumber ?? null })} />
      )}
      {!isPreview && codePage && (
        <label class="flex items-center gap-2">
          <span class="lv-muted w-24 shrink-0">ESC t number</span>
          <input id="table-number" type="number" min={0} max={255} step={1} disabled={busy}
            title="The number this printer gives the code page; makers number them differently"
            class="lv-input w-16 rounded-md border px-2 py-1" value={record.table_number ?? 0}
            onChange={(e) => {
              const n = Number((e.target as HTMLInputElement).value);
              if (Number.isInteger(n) && n >= 0 && n <= 255) change({ table_number: n });
            }} />
        </label>
      )}
      <p id="printer-settings-scope" class="lv-muted text-xs">{scopeText(record)}</p>
    </div>
  );
}

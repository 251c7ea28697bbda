import { useCallback, useEffect, useMemo, useState } from 'preact/hooks';

import { decodeLogoRaster, type LogoBitmap } from '../lib/raster';
import { receiptHtml, receiptHtmlBody, sampleReceipt, withLogo } from '../lib/receipt';
import { type ConsoleSettings, defaultSettings, loadSettings, saveSetting } from '../lib/settings';
import { type AppInfo, invoke, type PrinterInfo, type PrintHtmlResponse } from '../native';
import { BusyCount, useTask } from './busy';
import { IdentityBar } from './identity';
import { LogoCard } from './logo';
import { PrintersCard } from './printers';
import { ReceiptCard } from './receipt';

let ticketNumber = 1;

export function App() {
  const [inFlight, setInFlight] = useState(0);
  const count = useCallback((delta: number) => setInFlight((n) => n + delta), []);
  return (
    <BusyCount.Provider value={count}>
      <Console busy={inFlight > 0} />
    </BusyCount.Provider>
  );
}

function Console({ busy }: { busy: boolean }) {
  const infoTask = useTask();
  const printersTask = useTask();
  const logoTask = useTask();
  const printTask = useTask();
  const settingsTask = useTask();

  const [info, setInfo] = useState<AppInfo | null>(null);
  const [printers, setPrinters] = useState<PrinterInfo[] | null>(null);
  const [settings, setSettings] = useState<ConsoleSettings>(defaultSettings);
  const [bitmap, setBitmap] = useState<LogoBitmap | null>(null);
  const [logoHex, setLogoHex] = useState<string | null>(null);
  const [logoInserted, setLogoInserted] = useState(false);
  const [text, setText] = useState('');
  const [result, setResult] = useState<PrintHtmlResponse | null>(null);

  const selected = printers?.find((p) => p.id === settings.printerId) ?? null;

  const sample = useCallback(
    (widthMm: number, printer: string, appInfo: AppInfo | null) =>
      sampleReceipt({
        appName: appInfo?.name ?? 'Lumenvale',
        version: appInfo?.version ?? '',
        channel: appInfo?.release_channel ?? '',
        printerName: printer,
        widthMm,
        when: new Date(),
        ticket: `TEST-${String(ticketNumber).padStart(4, '0')}`,
      }),
    [],
  );

  const change = <K extends keyof ConsoleSettings>(key: K, value: ConsoleSettings[K]) => {
    setSettings((s) => ({ ...s, [key]: value }));
    void settingsTask.run(() => saveSetting(key, value));
  };

  const refreshPrinters = () => printersTask.run(() => invoke<PrinterInfo[]>('lv_list_printers')).then((list) => {
    if (list) setPrinters(list);
  });

  useEffect(() => {
    void settingsTask.run(loadSettings).then((loaded) => loaded && setSettings(loaded));
    void infoTask.run(() => invoke<AppInfo>('lv_app_info')).then((value) => value && setInfo(value));
    void refreshPrinters();
  }, []);

  // The sample follows the printer, paper and app until the technician edits it.
  const [edited, setEdited] = useState(false);
  useEffect(() => {
    if (edited) return;
    const base = sample(settings.widthMm, selected?.display_name ?? '(none)', info);
    setText(logoInserted && logoHex ? withLogo(base, logoHex) : base);
  }, [edited, settings.widthMm, selected?.display_name, info, logoHex, logoInserted]);

  const twin = useMemo(() => receiptHtmlBody(text), [text]);

  const loadLogo = () => logoTask.run(async () => {
    setBitmap(null);
    const hex = await invoke<string>('lv_rasterize_receipt_logo', { url: settings.logoUrl.trim() });
    const decoded = decodeLogoRaster(hex);
    if (!decoded.ok) throw decoded.error;
    setBitmap(decoded.value);
    setLogoHex(hex);
  });

  const print = (asReceipt: boolean) => printTask.run(async () => {
    if (!selected) return;
    setResult(null);
    const jobName = asReceipt ? 'Lumenvale test receipt' : 'Lumenvale test document';
    const request = {
      printer_id: selected.id,
      html: receiptHtml(text, jobName),
      job_name: jobName,
      width_mm: settings.widthMm,
      ...(asReceipt ? { text } : {}),
    };
    setResult(await invoke<PrintHtmlResponse>('lv_print_html', { request }));
    ticketNumber += 1;
  });

  return (
    <div class="lv-app flex h-full flex-col">
      <IdentityBar info={info} error={infoTask.error} busy={busy} />
      <main class="grid min-h-0 flex-1 grid-cols-[minmax(18rem,2fr)_3fr] gap-3 p-3">
        <div class="lv-scroll-thin flex min-h-0 flex-col gap-3 overflow-y-auto">
          <PrintersCard printers={printers} task={printersTask} selected={settings.printerId}
            onSelect={(id) => change('printerId', id)} widthMm={settings.widthMm}
            onWidth={(mm) => change('widthMm', mm)} onRefresh={refreshPrinters} />
          <LogoCard url={settings.logoUrl} onUrl={(url) => change('logoUrl', url)} task={logoTask} bitmap={bitmap}
            onLoad={loadLogo} onInsert={() => {
              if (!logoHex) return;
              setLogoInserted(true);
              setText((t) => withLogo(t, logoHex));
            }} />
          {settingsTask.error && <p role="alert" id="settings-error" class="lv-failure rounded-md border px-3 py-2 text-sm">{settingsTask.error}</p>}
        </div>
        <ReceiptCard text={text} onText={(t) => { setEdited(true); setText(t); }} twin={twin} task={printTask}
          canPrint={selected !== null} result={result}
          onPrintReceipt={() => void print(true)} onPrintDocument={() => void print(false)}
          onReset={() => { setEdited(false); setLogoInserted(false); }} />
      </main>
    </div>
  );
}

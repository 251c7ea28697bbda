import { useCallback, useEffect, useMemo, useState } from 'preact/hooks';

import { logoAdvice, printAdvice, printSuccess } from '../lib/advice';
import { classifyPrinter } from '../lib/printer_class';
import { decodeLogoRaster, type LogoBitmap } from '../lib/raster';
import { receiptHtml, receiptHtmlBody, sampleReceipt, withLogo, withoutLogo } from '../lib/receipt';
import { type ConsoleSettings, defaultSettings, loadSettings, saveSetting } from '../lib/settings';
import { charsetNotice } from '../lib/charsets';
import { type AppInfo, failureText, invoke, type PrinterInfo, type PrinterSettings, type PrinterSettingsRecord,
  type PrintHtmlResponse, type ReceiptPreview } from '../native';
import { BusyCount, Failure, useTask } from './busy';
import { DropNote } from './drop_note';
import { IdentityBar } from './identity';
import { LogoCard } from './logo';
import { PrintersCard } from './printers';
import { type PrintOutcome, ReceiptCard } from './receipt';

export function App() {
  const [inFlight, setInFlight] = useState(0);
  const count = useCallback((delta: number) => setInFlight((n) => n + delta), []);
  return (
    <BusyCount.Provider value={count}>
      <Console busy={inFlight > 0} />
      <DropNote />
    </BusyCount.Provider>
  );
}

function Console({ busy }: { busy: boolean }) {
  const infoTask = useTask();
  const printersTask = useTask();
  const logoTask = useTask();
  const printTask = useTask();
  const settingsTask = useTask();
  const printerSettingsTask = useTask();

  const [info, setInfo] = useState<AppInfo | null>(null);
  const [printers, setPrinters] = useState<PrinterInfo[] | null>(null);
  // Each listed printer's settings, route and why, as the native side keeps them.
  const [records, setRecords] = useState<Map<string, PrinterSettingsRecord> | null>(null);
  const [receiptPreview, setReceiptPreview] = useState<ReceiptPreview | null>(null);
  const [settings, setSettings] = useState<ConsoleSettings>(defaultSettings);
  const [bitmap, setBitmap] = useState<LogoBitmap | null>(null);
  const [logoHex, setLogoHex] = useState<string | null>(null);
  const [logoInserted, setLogoInserted] = useState(false);
  const [text, setText] = useState('');
  // The technician's own text: the sample no longer follows printer, paper and ticket.
  const [edited, setEdited] = useState(false);
  // The technician's text that loading the sample replaced, until it is taken back or edited on.
  const [replaced, setReplaced] = useState<string | null>(null);
  const [outcome, setOutcome] = useState<PrintOutcome | null>(null);
  // Only a print that was handed over uses up a ticket number.
  const [ticket, setTicket] = useState(1);

  const platform = info?.platform ?? null;
  const selected = printers?.find((p) => p.id === settings.printerId) ?? null;
  const selectedRecord = selected ? records?.get(selected.id) ?? null : null;
  const printerClass = selected ? selectedRecord?.printer_class ?? classifyPrinter(selected.id) : null;
  const widthMm = selectedRecord?.width_mm ?? selected?.width_mm ?? settings.widthMm;
  const charset = selectedRecord?.charset ?? 'as-sent';

  const sample = (when: Date) => {
    const base = sampleReceipt({
      appName: info?.name ?? 'Lumenvale',
      version: info?.version ?? '',
      channel: info?.release_channel ?? '',
      printerName: selected?.display_name ?? '(none)',
      widthMm,
      when,
      ticket: `TEST-${String(ticket).padStart(4, '0')}`,
    });
    return logoInserted && logoHex ? withLogo(base, logoHex) : base;
  };

  const change = <K extends keyof ConsoleSettings>(key: K, value: ConsoleSettings[K]) => {
    setSettings((s) => ({ ...s, [key]: value }));
    void settingsTask.run(() => saveSetting(key, value));
  };

  // A new list is a new look at the printers: what an earlier print said about them is old.
  const refreshPrinters = () => {
    setOutcome(null);
    return printersTask.run(() => invoke<PrinterInfo[]>('lv_list_printers')).then((list) => {
      if (!list) return;
      setPrinters(list);
      void printerSettingsTask.run(() => invoke<PrinterSettingsRecord[]>('lv_get_printer_settings', { printer_ids: list.map((p) => p.id) }))
        .then((got) => setRecords(got ? new Map(got.map((r) => [r.printer_id, r])) : null));
    });
  };

  const changePrinterSettings = (printerId: string, changed: PrinterSettings) => {
    setOutcome(null);
    void printerSettingsTask.run(async () => {
      const record = await invoke<PrinterSettingsRecord>('lv_set_printer_settings', { printer_id: printerId, settings: changed });
      setRecords((old) => new Map(old ?? []).set(printerId, record));
      // The listing reports the paper width; the entry shown follows the setting at once.
      setPrinters((old) => old?.map((p) => (p.id === printerId ? { ...p, width_mm: record.width_mm } : p)) ?? null);
    });
  };

  useEffect(() => {
    void settingsTask.run(loadSettings).then((loaded) => loaded && setSettings(loaded));
    void infoTask.run(() => invoke<AppInfo>('lv_app_info')).then((value) => value && setInfo(value));
    void refreshPrinters();
  }, []);

  // The sample follows the printer, paper, app, logo and ticket until the technician edits it.
  useEffect(() => {
    if (!edited) setText(sample(new Date()));
  }, [edited, widthMm, selected?.display_name, info, logoHex, logoInserted, ticket]);

  // What the printer will print of the text in its character set, asked of the native side, which
  // converts it: a short pause after typing, and only the latest answer counts.
  useEffect(() => {
    let current = true;
    const timer = setTimeout(() => {
      invoke<ReceiptPreview>('lv_preview_receipt', { text, charset })
        .then((preview) => current && setReceiptPreview(preview))
        .catch(() => current && setReceiptPreview(null));
    }, 120);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [text, charset]);
  const converted = charset !== 'as-sent' && receiptPreview !== null;
  const drawnText = converted ? receiptPreview.printed : text;
  const notice = receiptPreview && printerClass === 'receipt' ? charsetNotice(charset, receiptPreview) : null;

  const documentHtml = useMemo(() => receiptHtmlBody(text), [text]);

  // A new logo replaces the old one everywhere: the old one leaves the preview and the receipt at
  // once, and the new one takes its place in the receipt when the old one was there.
  const loadLogo = () => {
    const wasInserted = logoInserted;
    setBitmap(null);
    setLogoHex(null);
    setLogoInserted(false);
    if (edited) setText((t) => withoutLogo(t));
    return logoTask.run(async () => {
      const hex = await invoke<string>('lv_rasterize_receipt_logo', { url: settings.logoUrl.trim() });
      const decoded = decodeLogoRaster(hex);
      if (!decoded.ok) throw decoded.error;
      setBitmap(decoded.value);
      setLogoHex(hex);
      if (wasInserted) insertLogo(hex);
    });
  };

  const insertLogo = (hex: string) => {
    setLogoInserted(true);
    setText((t) => withLogo(t, hex));
  };

  const print = (asReceipt: boolean) => {
    if (!selected || !printerClass) return;
    setOutcome(null);
    // The sample is dated when it is printed.
    const printed = edited ? text : sample(new Date());
    setText(printed);
    const jobName = asReceipt ? 'Lumenvale test receipt' : 'Lumenvale test document';
    const request = {
      printer_id: selected.id,
      html: receiptHtml(printed, jobName),
      job_name: jobName,
      width_mm: widthMm,
      ...(asReceipt ? { text: printed } : {}),
    };
    return printTask.run(async () => {
      try {
        const response = await invoke<PrintHtmlResponse>('lv_print_html', { request });
        if (response.ok) {
          const replaced = response.replaced_characters ?? 0;
          const replacedNote = replaced > 0
            ? ` ${replaced} character${replaced === 1 ? '' : 's'} the printer's character set cannot hold ${replaced === 1 ? 'was' : 'were'} sent as "?".`
            : '';
          setOutcome({ ok: true, text: printSuccess(response.native_job_id, printerClass, platform) + replacedNote });
          setTicket((n) => n + 1);
        } else {
          const message = response.error_message ?? 'the print failed';
          setOutcome({ ok: false, text: message, advice: printAdvice(message, printerClass, platform) });
        }
      } catch (error) {
        const message = failureText(error);
        setOutcome({ ok: false, text: message, advice: printAdvice(message, printerClass, platform) });
      }
    });
  };

  const loadSample = () => {
    if (edited) setReplaced(text);
    setEdited(false);
    setLogoInserted(false);
  };

  const blocked = printers === null ? 'Looking for printers…'
    : settings.printerId !== null && !selected ? 'The chosen printer is missing: choose another one.'
    : !selected ? 'Choose a printer first.' : null;

  return (
    <div class="lv-app flex h-full flex-col">
      <IdentityBar info={info} error={infoTask.error} busy={busy} />
      <main class="lv-main grid min-h-0 flex-1 gap-3 p-3">
        <div class="lv-scroll-thin flex min-h-0 flex-col gap-3 overflow-y-auto">
          <PrintersCard printers={printers} task={printersTask} selected={settings.printerId} platform={platform}
            onSelect={(id) => { setOutcome(null); change('printerId', id); }} records={records}
            settingsTask={printerSettingsTask} onSettings={changePrinterSettings} widthMm={widthMm}
            onWidth={(mm) => change('widthMm', mm)} onRefresh={() => void refreshPrinters()} />
          <LogoCard url={settings.logoUrl} onUrl={(url) => change('logoUrl', url)} task={logoTask} bitmap={bitmap}
            inserted={logoInserted} onLoad={() => void loadLogo()} onInsert={() => logoHex && insertLogo(logoHex)}
            advice={logoTask.error ? logoAdvice(logoTask.error) : undefined} />
          <Failure id="settings-error" text={settingsTask.error}
            advice="The console's choices were not kept: check the free disk space and that your data folder can be written, then choose again." />
        </div>
        <ReceiptCard text={text} onText={(t) => { setEdited(true); setReplaced(null); setText(t); }}
          documentHtml={documentHtml} widthMm={widthMm} task={printTask} printerClass={printerClass}
          drawnText={drawnText} converted={converted} charsetNotice={notice}
          blocked={blocked} outcome={outcome}
          onPrintReceipt={() => void print(true)} onPrintDocument={() => void print(false)}
          onLoadSample={loadSample} sampleNote={replaced !== null}
          onUndoSample={() => {
            if (replaced === null) return;
            setEdited(true);
            setText(replaced);
            setReplaced(null);
          }} />
      </main>
    </div>
  );
}

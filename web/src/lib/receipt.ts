// The sample receipt of the console: plain text with the receipt markers, and its HTML twin for
// printers that print documents.

export const markers = {
  raw: '[[LV_ESC_POS_BYTES_HEX:',
  qr: '[[LV_ESC_POS_QR:',
  code128: '[[LV_ESC_POS_CODE128:',
} as const;

// Characters a line in the printer's standard font: 48 on 80 mm paper, 32 on 58 mm.
export function columnsFor(widthMm: number): number {
  return widthMm <= 58 ? 32 : 48;
}

export interface SampleReceiptInput {
  appName: string;
  version: string;
  channel: string;
  printerName: string;
  widthMm: number;
  when: Date;
  ticket: string; // also the payload of the barcode and part of the QR address
}

const items: Array<[string, number, number]> = [
  ['Flat white', 2, 3.2],
  ['Rye sourdough', 1, 5.5],
  ['Orange juice 0.33 l', 1, 2.9],
];

// Left label, right value, one line; a value too long for the line is cut, the label keeps
// at least a few characters.
function twoColumns(left: string, value: string, columns: number): string {
  const valueRoom = columns - 1 - Math.min(left.length, 8);
  const right = value.length > valueRoom ? value.slice(0, valueRoom) : value;
  const room = columns - right.length - 1;
  const cut = left.length > room ? left.slice(0, room) : left;
  return cut + ' '.repeat(columns - cut.length - right.length) + right;
}

function centred(text: string, columns: number): string {
  if (text.length >= columns) return text.slice(0, columns);
  return ' '.repeat(Math.floor((columns - text.length) / 2)) + text;
}

const pad2 = (n: number) => String(n).padStart(2, '0');

export function sampleReceipt(input: SampleReceiptInput): string {
  const columns = columnsFor(input.widthMm);
  const rule = '-'.repeat(columns);
  const d = input.when;
  const stamp = `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())} ${pad2(d.getHours())}:${pad2(d.getMinutes())}`;
  const lines = [
    centred(input.appName.toUpperCase() + ' TEST RECEIPT', columns),
    centred(`v${input.version} ${input.channel}`, columns),
    rule,
    twoColumns('Printer', input.printerName, columns),
    twoColumns('Paper', `${input.widthMm} mm`, columns),
    twoColumns('Printed', stamp, columns),
    rule,
  ];
  let total = 0;
  for (const [name, count, price] of items) {
    total += count * price;
    lines.push(twoColumns(`${count} x ${name}`, (count * price).toFixed(2), columns));
  }
  lines.push(rule, twoColumns('TOTAL', total.toFixed(2), columns), '');
  lines.push(`${markers.qr}https://lumenvale.example/r/${input.ticket}]]`);
  lines.push(`${markers.code128}${input.ticket}]]`);
  lines.push(centred('Thank you', columns));
  return lines.join('\n');
}

// A receipt line that is exactly one raw-bytes marker, for the logo raster.
export function rawBytesLine(hex: string): string {
  return `${markers.raw}${hex.trim()}]]`;
}

// The logo goes first: any raw-bytes line already at the top is replaced, so loading a logo
// twice does not print it twice.
export function withLogo(text: string, hex: string): string {
  const lines = text.split('\n');
  if (lines.length > 0 && lines[0].trim().startsWith(markers.raw)) lines.shift();
  return [rawBytesLine(hex), ...lines].join('\n');
}

export function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]!);
}

function markerPayload(line: string, prefix: string): string | null {
  const trimmed = line.trim();
  if (!trimmed.startsWith(prefix) || !trimmed.endsWith(']]') || trimmed.length < prefix.length + 2) return null;
  return trimmed.slice(prefix.length, -2);
}

// The HTML twin: the text lines in a monospaced block; the code markers become labelled lines and
// the raw bytes (the logo) a note, since a document printer cannot use them.
export function receiptHtmlBody(text: string): string {
  const body: string[] = [];
  for (const line of text.split('\n')) {
    const qr = markerPayload(line, markers.qr);
    const code = markerPayload(line, markers.code128);
    if (markerPayload(line, markers.raw) !== null) body.push('<p class="logo">[logo]</p>');
    else if (qr !== null) body.push(`<p class="qr">QR: ${escapeHtml(qr)}</p>`);
    else if (code !== null) body.push(`<p class="barcode">CODE128: ${escapeHtml(code)}</p>`);
    else body.push(`<pre>${escapeHtml(line) || ' '}</pre>`);
  }
  return body.join('');
}

export function receiptHtml(text: string, title: string): string {
  return (
    `<!doctype html><html><head><meta charset="utf-8"><title>${escapeHtml(title)}</title>` +
    '<style>body{font-family:monospace;font-size:11pt}pre,p{margin:0;white-space:pre-wrap}</style></head>' +
    `<body>${receiptHtmlBody(text)}</body></html>`
  );
}

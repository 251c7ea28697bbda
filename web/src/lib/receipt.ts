// The sample receipt of the console: plain text with the receipt markers, and the document
// version of a receipt for printers that print documents.
import { markers, readReceipt } from './markers';
import { columnsFor } from './paper';
import { decodeLogoRaster } from './raster';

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

const isLogoLine = (line: string | undefined) => line !== undefined && line.trim().startsWith(markers.raw);

// The logo goes first: any raw-bytes line already at the top is replaced, so loading a logo
// twice does not print it twice.
export function withLogo(text: string, hex: string): string {
  return [rawBytesLine(hex), ...withoutLogo(text).split('\n')].join('\n');
}

// The receipt without the logo line at its top, when it has one.
export function withoutLogo(text: string): string {
  const lines = text.split('\n');
  return isLogoLine(lines[0]) ? lines.slice(1).join('\n') : text;
}

export function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]!);
}

// Receipt printers print 8 dots a millimetre; the document prints the logo at the same size.
const dotsPerMm = 8;

// A logo raster as an inline SVG (no outside resource for the printer to fetch): each row's runs
// of dots are one rectangle each, at the raster's own left margin. Raw bytes that are not a logo
// raster give nothing, since a document printer cannot use them.
export function logoSvg(hex: string): string {
  const decoded = decodeLogoRaster(hex);
  if (!decoded.ok || decoded.value.rows === 0 || decoded.value.width === 0) return '';
  const { width, rows, dots, marginDots } = decoded.value;
  let path = '';
  for (let y = 0; y < rows; y += 1) {
    for (let x = 0; x < width; ) {
      if (dots[y * width + x] === 0) {
        x += 1;
        continue;
      }
      const start = x;
      while (x < width && dots[y * width + x] === 1) x += 1;
      path += `M${start} ${y}h${x - start}v1h${start - x}z`;
    }
  }
  const mm = (count: number) => `${count / dotsPerMm}mm`;
  return (
    `<svg class="logo" role="img" aria-label="Logo" xmlns="http://www.w3.org/2000/svg" width="${mm(width)}" ` +
    `height="${mm(rows)}" viewBox="0 0 ${width} ${rows}" shape-rendering="crispEdges" ` +
    `style="display:block;margin-left:${mm(marginDots)}"><path d="${path}"/></svg>`
  );
}

// The document version: the text lines in a monospaced block; the code markers become labelled
// lines and a logo raster its picture.
export function receiptHtmlBody(text: string): string {
  return readReceipt(text)
    .map((line) => {
      if (line.kind === 'raw') return logoSvg(line.hex);
      if (line.kind === 'qr') return `<p class="qr">QR: ${escapeHtml(line.payload)}</p>`;
      if (line.kind === 'code128') return `<p class="barcode">CODE128: ${escapeHtml(line.payload)}</p>`;
      return `<pre>${escapeHtml(line.text) || ' '}</pre>`;
    })
    .join('');
}

export function receiptHtml(text: string, title: string): string {
  return (
    `<!doctype html><html><head><meta charset="utf-8"><title>${escapeHtml(title)}</title>` +
    '<style>body{font-family:monospace;font-size:11pt}pre,p{margin:0;white-space:pre-wrap}</style></head>' +
    `<body>${receiptHtmlBody(text)}</body></html>`
  );
}

// The receipt as the receipt printer will print it, in printer dots: text in the standard font's
// 12 x 24 dot cells, QR codes of 6-dot modules centred on the line, CODE128 barcodes of 1-dot
// modules and 100 dots high at the margin the printer is sent, and logo rasters where their own
// margin puts them. What lies beyond the paper's printable width is cut off, as on paper.
import { CODE128B } from 'jsbarcode/bin/barcodes/CODE128/index.js';
import { create as createQr } from 'qrcode';

import { charDots, dotsFor, lineDots } from './paper';
import { decodeLogoRaster } from './raster';
import { readReceipt } from './markers';

export type DrawnItem =
  | { kind: 'text'; y: number; cells: string } // one printed line: a character a 12-dot cell
  | { kind: 'dots'; what: 'logo' | 'qr' | 'barcode'; x: number; y: number; width: number; height: number; dots: Uint8Array }
  | { kind: 'raw'; y: number; bytes: number }; // raw bytes that are not a logo: not drawn, only named

export interface ReceiptDrawing {
  widthDots: number;
  heightDots: number;
  items: DrawnItem[];
  cut: boolean; // a logo, code or barcode reaches past the paper's printable width
}

// A byte that the printer takes from its own code table: drawn as a box, since which glyph it
// prints depends on the printer's settings.
export const codeTableCell = '\u25af';

const qrModuleDots = 6;
const barcodeHeightDots = 100;
// The barcode's margin, as the receipt encoder computes it for its 576-dot print area.
const encoderLineDots = 576;
const tabStop = 8;

// One text line as printed cells: tabs go to the next tab stop, other control bytes print
// nothing; a line longer than the paper wraps. Sent as it is, each byte from 0x80 up prints from the
// printer's own code table; converted into the printer's character set, each character is one cell.
function textRows(line: string, columns: number, converted: boolean): string[] {
  const rows: string[] = [];
  let row: string[] = [];
  const put = (cell: string) => {
    if (row.length === columns) {
      rows.push(row.join(''));
      row = [];
    }
    row.push(cell);
  };
  const cells = converted ? [...line] : [...new TextEncoder().encode(line)].map((byte) => String.fromCharCode(byte));
  for (const cell of cells) {
    const code = cell.codePointAt(0) ?? 0;
    if (code === 0x09) {
      const next = Math.min(columns, (Math.floor(row.length / tabStop) + 1) * tabStop);
      while (row.length < next) put(' ');
    } else if (code >= 0x80) put(converted ? cell : codeTableCell);
    else if (code >= 0x20 && code !== 0x7f) put(cell);
  }
  rows.push(row.join(''));
  return rows;
}

function qrDots(payload: string): { size: number; dots: Uint8Array } {
  const code = createQr([{ data: new TextEncoder().encode(payload), mode: 'byte' }], { errorCorrectionLevel: 'L' });
  const modules = code.modules.size;
  const size = modules * qrModuleDots;
  const dots = new Uint8Array(size * size);
  for (let y = 0; y < size; y += 1)
    for (let x = 0; x < size; x += 1)
      dots[y * size + x] = code.modules.get(Math.floor(y / qrModuleDots), Math.floor(x / qrModuleDots)) ? 1 : 0;
  return { size, dots };
}

export function barcodeMarginDots(payload: string): number {
  const estimate = 2 * (11 * (payload.length + 2) + 35);
  return estimate <= encoderLineDots ? Math.floor((encoderLineDots - estimate) / 2) : 0;
}

function barcodeDots(payload: string): { width: number; dots: Uint8Array } {
  const modules: string = new CODE128B(payload, {}).encode().data;
  const dots = new Uint8Array(modules.length * barcodeHeightDots);
  for (let y = 0; y < barcodeHeightDots; y += 1)
    for (let x = 0; x < modules.length; x += 1) dots[y * modules.length + x] = modules[x] === '1' ? 1 : 0;
  return { width: modules.length, dots };
}

export function drawReceipt(text: string, widthMm: number, converted = false): ReceiptDrawing {
  const widthDots = dotsFor(widthMm);
  const columns = widthDots / charDots;
  const items: DrawnItem[] = [];
  let y = 0;
  for (const line of readReceipt(text)) {
    if (line.kind === 'text') {
      for (const cells of textRows(line.text, columns, converted)) {
        items.push({ kind: 'text', y, cells });
        y += lineDots;
      }
    } else if (line.kind === 'qr') {
      const { size, dots } = qrDots(line.payload);
      items.push({ kind: 'dots', what: 'qr', x: Math.max(0, Math.floor((widthDots - size) / 2)), y, width: size, height: size, dots });
      y += size + lineDots;
    } else if (line.kind === 'code128') {
      const { width, dots } = barcodeDots(line.payload);
      items.push({ kind: 'dots', what: 'barcode', x: barcodeMarginDots(line.payload), y, width, height: barcodeHeightDots, dots });
      y += barcodeHeightDots + lineDots;
    } else if (line.hex.length > 0) {
      const logo = decodeLogoRaster(line.hex);
      if (logo.ok) {
        const { marginDots, width, rows, dots } = logo.value;
        items.push({ kind: 'dots', what: 'logo', x: marginDots, y, width, height: rows, dots });
        // The raster ends with a line feed.
        y += rows + lineDots;
      } else {
        items.push({ kind: 'raw', y, bytes: line.hex.length / 2 });
        y += lineDots;
      }
    }
  }
  const cut = items.some((item) => item.kind === 'dots' && item.x + item.width > widthDots);
  // The trailer feeds three lines before the cut.
  return { widthDots, heightDots: y + 3 * lineDots, items, cut };
}

// The dots of a drawn item as RGBA pixels: black where the printer prints a dot, white elsewhere.
export function itemPixels(item: { width: number; height: number; dots: Uint8Array }): Uint8ClampedArray<ArrayBuffer> {
  const pixels = new Uint8ClampedArray(item.width * item.height * 4).fill(255);
  for (let i = 0; i < item.dots.length; i += 1) if (item.dots[i]) pixels.fill(0, i * 4, i * 4 + 3);
  return pixels;
}

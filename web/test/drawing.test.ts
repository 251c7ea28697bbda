import jsQR from 'jsqr';
import { describe, expect, it } from 'vitest';

import { charDots, dotsFor, lineDots } from '../src/lib/paper';
import { barcodeMarginDots, codeTableCell, drawReceipt, type DrawnItem, itemPixels, type ReceiptDrawing } from '../src/lib/receipt_drawing';
import { sampleReceipt } from '../src/lib/receipt';
import { raster } from './raster_fixture';

type Dots = Extract<DrawnItem, { kind: 'dots' }>;

// The drawing's dots on white paper as RGBA, cut at the paper's edge like the canvas cuts them.
function paper(drawing: ReceiptDrawing): Uint8ClampedArray {
  const { widthDots: width, heightDots: height } = drawing;
  const rgba = new Uint8ClampedArray(width * height * 4).fill(255);
  for (const item of drawing.items) {
    if (item.kind !== 'dots') continue;
    const pixels = itemPixels(item);
    for (let y = 0; y < item.height; y += 1)
      for (let x = 0; x < item.width && item.x + x < width; x += 1)
        rgba.set(pixels.subarray((y * item.width + x) * 4, (y * item.width + x) * 4 + 4), ((item.y + y) * width + item.x + x) * 4);
  }
  return rgba;
}

const dotsOf = (drawing: ReceiptDrawing, what: Dots['what']) =>
  drawing.items.filter((i): i is Dots => i.kind === 'dots' && i.what === what);

const sample = sampleReceipt({
  appName: 'Lumenvale', version: '0.1.1', channel: 'production', printerName: 'Kitchen Receipt',
  widthMm: 80, when: new Date(2026, 11, 16, 9, 5), ticket: 'TEST-0042',
});

describe('drawReceipt', () => {
  it.each([[80, 576], [58, 384]])('draws %i mm paper %i dots wide', (widthMm, dots) => {
    expect(dotsFor(widthMm)).toBe(dots);
    expect(drawReceipt(sample, widthMm).widthDots).toBe(dots);
  });

  it('draws the QR marker as a code that a QR reader reads back as the payload', () => {
    const payload = 'https://lumenvale.example/r/TEST-0042';
    const drawing = drawReceipt(sample, 80);
    const [qr] = dotsOf(drawing, 'qr');
    // Six dots a module, centred on the line.
    expect(qr.width % 6).toBe(0);
    expect(qr.x).toBe(Math.floor((576 - qr.width) / 2));
    const read = jsQR(paper(drawing), drawing.widthDots, drawing.heightDots);
    expect(read?.data).toBe(payload);
  });

  it.each(['A', 'Table 12 / seat 3 ]] & more', '~'.repeat(60)])('reads back the QR payload %s', (payload) => {
    const drawing = drawReceipt(`[[LV_ESC_POS_QR:${payload}]]`, 80);
    expect(jsQR(paper(drawing), drawing.widthDots, drawing.heightDots)?.data).toBe(payload);
  });

  it('draws CODE128 at the margin the printer is sent, one dot a module, 100 dots high', () => {
    const [bars] = dotsOf(drawReceipt('  [[LV_ESC_POS_CODE128:12345]]\t', 80), 'barcode');
    expect([bars.x, bars.height]).toEqual([176, 100]);
    // Start B, five characters, check character: 11 modules each, then the 13-module stop.
    expect(bars.width).toBe(7 * 11 + 13);
    const row = Array.from(bars.dots.slice(0, bars.width)).join('');
    expect(row.slice(0, 11)).toBe('11010010000'); // start B
    expect(row.slice(-13)).toBe('1100011101011'); // stop
    expect(Array.from(bars.dots.slice(99 * bars.width)).join('')).toBe(row);
  });

  it.each([[20, 11], [21, 0], [5, 176]])('gives a %i-character barcode a margin of %i dots', (length, margin) => {
    expect(barcodeMarginDots('x'.repeat(length))).toBe(margin);
  });

  it('draws the logo raster at its own margin with its dots', () => {
    const logo = raster(160, 1, [[0b10000001], [0b01111110]]);
    const drawing = drawReceipt(`[[LV_ESC_POS_BYTES_HEX:${logo}]]\nAfter`, 80);
    const [drawn] = dotsOf(drawing, 'logo');
    expect([drawn.x, drawn.y, drawn.width, drawn.height]).toEqual([160, 0, 8, 2]);
    expect(Array.from(drawn.dots).join('')).toBe('1000000101111110');
    // The raster ends with a line feed; the text follows it.
    expect(drawing.items[1]).toEqual({ kind: 'text', y: 2 + lineDots, cells: 'After' });
  });

  it('says when a logo placed for 80 mm paper is cut off on 58 mm paper', () => {
    const logo = `[[LV_ESC_POS_BYTES_HEX:${raster(160, 32, [new Array(32).fill(0xff)])}]]`;
    expect([drawReceipt(logo, 80).cut, drawReceipt(logo, 58).cut]).toEqual([false, true]);
    expect(drawReceipt(sample, 58).cut).toBe(false);
  });

  it('names raw bytes that are no logo, and leaves an empty raw-bytes line out', () => {
    const drawing = drawReceipt('[[LV_ESC_POS_BYTES_HEX:1b6101]]\n[[LV_ESC_POS_BYTES_HEX:]]\nA', 80);
    expect(drawing.items).toEqual([{ kind: 'raw', y: 0, bytes: 3 }, { kind: 'text', y: lineDots, cells: 'A' }]);
  });

  it('prints broken markers as text, as the printer does', () => {
    const lines = ['[[LV_ESC_POS_QR:]]', '[[LV_ESC_POS_BYTES_HEX:1b6]]', '[[lv_esc_pos_qr:ABC]]', 'Scan [[LV_ESC_POS_QR:x]]'];
    const drawing = drawReceipt(lines.join('\n'), 80);
    expect(drawing.items.map((i) => i.kind === 'text' && i.cells)).toEqual(lines);
  });

  it('wraps a line longer than the paper and sets tabs and bytes of the code table in cells', () => {
    const drawing = drawReceipt(`${'x'.repeat(40)}\tT\ncafé`, 58);
    const cells = drawing.items.map((i) => (i.kind === 'text' ? i.cells : null));
    expect(cells).toEqual(['x'.repeat(32), 'x'.repeat(8) + ' '.repeat(8) + 'T', `caf${codeTableCell}${codeTableCell}`]);
    expect(drawing.items.map((i) => i.kind === 'text' && i.y)).toEqual([0, lineDots, 2 * lineDots]);
    expect(32 * charDots).toBe(384);
  });

  it('ends with the three line feeds before the cut', () => {
    expect(drawReceipt('A\r\nB\rC\n', 80).heightDots).toBe(6 * lineDots);
    expect(drawReceipt('', 80)).toEqual({ widthDots: 576, heightDots: 3 * lineDots, items: [], cut: false });
  });
});

import { describe, expect, it } from 'vitest';

import { columnsFor } from '../src/lib/paper';
import { rawBytesLine, receiptHtml, receiptHtmlBody, sampleReceipt, withLogo, withoutLogo } from '../src/lib/receipt';

const input = {
  appName: 'Lumenvale',
  version: '0.1.1',
  channel: 'production',
  printerName: 'Kitchen Receipt',
  widthMm: 80,
  when: new Date(2026, 11, 16, 9, 5),
  ticket: 'TEST-0007',
};

describe('sampleReceipt', () => {
  it.each([[80, 48], [58, 32]])('fits every text line into the %i mm paper', (widthMm, columns) => {
    expect(columnsFor(widthMm)).toBe(columns);
    const lines = sampleReceipt({ ...input, widthMm, printerName: 'A printer with a very long name indeed, longer than paper' }).split('\n');
    for (const line of lines.filter((l) => !l.startsWith('[['))) expect(line.length).toBeLessThanOrEqual(columns);
    expect(lines.filter((l) => l.startsWith('-')).every((l) => l.length === columns)).toBe(true);
  });

  it('carries the QR and CODE128 markers as whole lines, and the sums', () => {
    const lines = sampleReceipt(input).split('\n');
    expect(lines).toContain('[[LV_ESC_POS_QR:https://lumenvale.example/r/TEST-0007]]');
    expect(lines).toContain('[[LV_ESC_POS_CODE128:TEST-0007]]');
    expect(lines.find((l) => l.startsWith('TOTAL'))).toMatch(/ 14\.80$/);
    expect(lines.find((l) => l.startsWith('Printer'))).toMatch(/ Kitchen Receipt$/);
    expect(lines.find((l) => l.startsWith('Printed'))).toMatch(/ 2026-12-16 09:05$/);
  });

  it('keeps to printable ASCII, which every receipt printer has', () => {
    expect(sampleReceipt(input)).toMatch(/^[\x20-\x7e\n]*$/);
  });
});

describe('withLogo', () => {
  it('puts the raster first as one raw-bytes line, once however often it is inserted', () => {
    const text = sampleReceipt(input);
    const once = withLogo(text, ' 1d4c0000 \n');
    expect(once.split('\n')[0]).toBe('[[LV_ESC_POS_BYTES_HEX:1d4c0000]]');
    const twice = withLogo(once, 'abcd');
    expect(twice.split('\n')[0]).toBe(rawBytesLine('abcd'));
    expect(twice.split('\n').slice(1)).toEqual(text.split('\n'));
  });

  it('comes out again with withoutLogo, which leaves a text without a logo as it is', () => {
    const text = sampleReceipt(input);
    expect(withoutLogo(withLogo(text, 'abcd'))).toBe(text);
    expect(withoutLogo(text)).toBe(text);
  });
});

describe('receiptHtml', () => {
  it('escapes the text and shows the markers as labelled lines', () => {
    const body = receiptHtmlBody('<b>Tea & "cake"</b>\n[[LV_ESC_POS_QR:https://x.example/?a=1&b=2]]\n  [[LV_ESC_POS_CODE128:AB-1]]\n[[LV_ESC_POS_BYTES_HEX:1d4c]]');
    expect(body).toBe(
      '<pre>&lt;b&gt;Tea &amp; &quot;cake&quot;&lt;/b&gt;</pre>' +
        '<p class="qr">QR: https://x.example/?a=1&amp;b=2</p>' +
        '<p class="barcode">CODE128: AB-1</p>',
    );
  });

  it('draws a logo raster as its dots, at its margin, and leaves out other raw bytes', () => {
    // GS L margin 16 dots, GS v 0 with 1 byte a row and 2 rows: 0b11000011, 0b00111100.
    const logo = '1d4c1000' + '1d763000' + '0100' + '0200' + 'c3' + '3c';
    const body = receiptHtmlBody(`[[LV_ESC_POS_BYTES_HEX:${logo}]]\n[[LV_ESC_POS_BYTES_HEX:1b40]]\nafter`);
    expect(body).toBe(
      '<svg class="logo" role="img" aria-label="Logo" xmlns="http://www.w3.org/2000/svg" width="1mm" height="0.25mm" ' +
        'viewBox="0 0 8 2" shape-rendering="crispEdges" style="display:block;margin-left:2mm">' +
        '<path d="M0 0h2v1h-2zM6 0h2v1h-2zM2 1h4v1h-4z"/></svg>' +
        '<pre>after</pre>',
    );
    expect(body).not.toContain('[logo]');
  });

  it('leaves a marker that is not a whole line as text', () => {
    expect(receiptHtmlBody('Scan [[LV_ESC_POS_QR:x]] here')).toBe('<pre>Scan [[LV_ESC_POS_QR:x]] here</pre>');
  });

  it('is a whole document with the escaped job name as title', () => {
    const html = receiptHtml('Hi', 'Job <1>');
    expect(html.startsWith('<!doctype html>')).toBe(true);
    expect(html).toContain('<title>Job &lt;1&gt;</title>');
    expect(html).toContain('<body><pre>Hi</pre></body>');
  });
});

import { describe, expect, it } from 'vitest';

import { decodeLogoRaster } from '../src/lib/raster';
import { itemPixels } from '../src/lib/receipt_drawing';
import { raster } from './raster_fixture';

describe('decodeLogoRaster', () => {
  it('reads the margin and size and the dots high bit first', () => {
    const decoded = decodeLogoRaster(raster(260, 2, [[0b10000001, 0b01000000], [0xff, 0x00]]));
    expect(decoded.ok).toBe(true);
    if (!decoded.ok) return;
    const b = decoded.value;
    expect([b.marginDots, b.bytesPerRow, b.rows, b.width]).toEqual([260, 2, 2, 16]);
    const row = (y: number) => Array.from(b.dots.slice(y * 16, y * 16 + 16)).join('');
    expect(row(0)).toBe('1000000101000000');
    expect(row(1)).toBe('1111111100000000');
  });

  it('reads sizes above 255 as two little-endian bytes', () => {
    const rows = Array.from({ length: 300 }, () => [0x80]);
    const decoded = decodeLogoRaster(raster(0, 1, rows));
    expect(decoded.ok && decoded.value.rows).toBe(300);
  });

  it('accepts upper-case digits and surrounding white space', () => {
    const decoded = decodeLogoRaster(`  ${raster(8, 1, [[0xf0]]).toUpperCase()}\n`);
    expect(decoded.ok && Array.from(decoded.value.dots).join('')).toBe('11110000');
  });

  it.each([
    ['odd length', raster(0, 1, [[0]]) + '0', 'odd number'],
    ['not hex', raster(0, 1, [[0]]).replace(/^1d/, 'zz'), 'not a hex digit'],
    ['no margin', '1b40' + raster(0, 1, [[0]]).slice(4), 'left margin'],
    ['no header', raster(0, 1, [[0]]).replace('1d7630', '1d7631'), 'raster image header'],
    ['cut short', raster(0, 4, [[1, 2, 3, 4], [5, 6, 7, 8]]).slice(0, 24 + 8), 'cut short'],
    ['empty', '', 'left margin'],
  ])('refuses %s', (_, text, message) => {
    const decoded = decodeLogoRaster(text);
    expect(decoded.ok).toBe(false);
    if (!decoded.ok) expect(decoded.error).toContain(message);
  });
});

describe('itemPixels', () => {
  it('paints dots black and the rest white, opaque', () => {
    const decoded = decodeLogoRaster(raster(0, 1, [[0b10100000]]));
    if (!decoded.ok) throw new Error(decoded.error);
    const pixels = itemPixels({ ...decoded.value, height: decoded.value.rows });
    expect(pixels.length).toBe(8 * 4);
    expect(Array.from(pixels.slice(0, 12))).toEqual([0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255]);
  });
});

// The logo raster text of lv_rasterize_receipt_logo, decoded for drawing: hex digits of
// GS L (left margin), GS v 0 (bytes a row, rows) and the dot rows, one bit a dot, high bit first.

export interface LogoBitmap {
  marginDots: number;
  bytesPerRow: number;
  rows: number;
  width: number; // dots across: bytesPerRow * 8
  dots: Uint8Array; // width * rows entries, 1 where the printer prints a dot
}

export type Decoded<T> = { ok: true; value: T } | { ok: false; error: string };

export function hexToBytes(hex: string): Decoded<Uint8Array> {
  const text = hex.trim();
  if (text.length % 2 !== 0) return { ok: false, error: 'the raster text has an odd number of hex digits' };
  if (!/^[0-9a-fA-F]*$/.test(text)) return { ok: false, error: 'the raster text holds a character that is not a hex digit' };
  const bytes = new Uint8Array(text.length / 2);
  for (let i = 0; i < bytes.length; i += 1) bytes[i] = parseInt(text.slice(2 * i, 2 * i + 2), 16);
  return { ok: true, value: bytes };
}

const u16 = (bytes: Uint8Array, at: number) => bytes[at] | (bytes[at + 1] << 8);

export function decodeLogoRaster(hex: string): Decoded<LogoBitmap> {
  const parsed = hexToBytes(hex);
  if (!parsed.ok) return parsed;
  const bytes = parsed.value;
  if (bytes.length < 12 || bytes[0] !== 0x1d || bytes[1] !== 0x4c)
    return { ok: false, error: 'the raster does not start with a left margin (GS L)' };
  if (bytes[4] !== 0x1d || bytes[5] !== 0x76 || bytes[6] !== 0x30)
    return { ok: false, error: 'the raster has no raster image header (GS v 0)' };
  const marginDots = u16(bytes, 2);
  const bytesPerRow = u16(bytes, 8);
  const rows = u16(bytes, 10);
  const start = 12;
  if (bytes.length < start + bytesPerRow * rows)
    return { ok: false, error: `the raster is cut short: ${rows} rows of ${bytesPerRow} bytes announced` };
  const width = bytesPerRow * 8;
  const dots = new Uint8Array(width * rows);
  for (let y = 0; y < rows; y += 1) {
    for (let x = 0; x < width; x += 1) {
      const byte = bytes[start + y * bytesPerRow + (x >> 3)];
      dots[y * width + x] = (byte >> (7 - (x & 7))) & 1;
    }
  }
  return { ok: true, value: { marginDots, bytesPerRow, rows, width, dots } };
}

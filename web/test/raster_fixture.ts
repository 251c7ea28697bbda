export const hex = (bytes: number[]) => bytes.map((b) => b.toString(16).padStart(2, '0')).join('');

// GS L margin, GS v 0 with bytes a row and rows, the rows, then the margin reset and line feed
// that the logo command ends with.
export function raster(margin: number, bytesPerRow: number, rows: number[][]): string {
  return hex([
    0x1d, 0x4c, margin & 0xff, margin >> 8,
    0x1d, 0x76, 0x30, 0x00, bytesPerRow & 0xff, bytesPerRow >> 8, rows.length & 0xff, rows.length >> 8,
    ...rows.flat(),
    0x1d, 0x4c, 0x00, 0x00, 0x0a,
  ]);
}

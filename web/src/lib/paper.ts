// Receipt paper: the printed line is 8 dots a millimetre across the printable width, 72 mm of
// 80 mm paper (576 dots) and 48 mm of 58 mm paper (384 dots). The printer's standard font is
// 12 dots wide and 24 tall, so a line holds 48 or 32 characters.

export const paperWidths = [80, 58] as const;
export type PaperWidth = (typeof paperWidths)[number];

export const charDots = 12;
export const fontDots = 24;
// The feed of one text line with the printer's default line spacing.
export const lineDots = 30;

export function dotsFor(widthMm: number): number {
  return widthMm <= 58 ? 384 : 576;
}

export function columnsFor(widthMm: number): number {
  return dotsFor(widthMm) / charDots;
}

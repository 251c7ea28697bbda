// The character sets a receipt printer can be sent its text in, as the console names them.
import type { CharsetName, ReceiptPreview } from '../native';

export const charsets: { name: CharsetName; label: string; commonNumber: number | null }[] = [
  { name: 'as-sent', label: 'As sent', commonNumber: null },
  { name: 'cp437', label: 'CP437', commonNumber: 0 },
  { name: 'cp850', label: 'CP850', commonNumber: 2 },
  { name: 'cp852', label: 'CP852', commonNumber: 18 },
  { name: 'cp858', label: 'CP858', commonNumber: 19 },
  { name: 'cp866', label: 'CP866', commonNumber: 17 },
  { name: 'cp1252', label: 'WPC1252', commonNumber: 16 },
  { name: 'utf-8', label: 'UTF-8 on the printer', commonNumber: null },
];

export function charsetLabel(name: CharsetName): string {
  return charsets.find((c) => c.name === name)?.label ?? name;
}

const listed = (names: CharsetName[]) => names.map(charsetLabel).join(', ');

// What the technician should know before printing this text in this set; null when it prints as typed.
export function charsetNotice(charset: CharsetName, preview: ReceiptPreview): string | null {
  if (charset === 'as-sent') {
    if (!preview.non_ascii) return null;
    const holding = preview.sets_holding_all.filter((s) => s !== 'utf-8');
    return 'This text has characters beyond plain ASCII and the printer is set to "As sent": it will print them from its own '
      + 'character table, as other characters. Choose the printer\'s character set'
      + (holding.length > 0 ? ` (${listed(holding)} can print all of this text).` : '.');
  }
  if (preview.unprintable.length === 0) return null;
  const chars = preview.unprintable
    .map((u) => `"${u.character}" (${u.code_point}${u.sets.length > 0 ? `, in ${listed(u.sets)}` : ', in no set'})`)
    .join('; ');
  return `${preview.replaced} character${preview.replaced === 1 ? '' : 's'} cannot print in ${charsetLabel(charset)} and will print as "?": ${chars}.`;
}

import { describe, expect, it } from 'vitest';

import { charsetNotice } from '../src/lib/charsets';
import { codeTableCell, drawReceipt } from '../src/lib/receipt_drawing';
import type { ReceiptPreview } from '../src/native';

const preview = (p: Partial<ReceiptPreview>): ReceiptPreview =>
  ({ printed: '', replaced: 0, non_ascii: false, unprintable: [], sets_holding_all: ['utf-8'], ...p });

describe('charsetNotice', () => {
  it('warns of text beyond ASCII sent as it is, and names the sets that hold it all', () => {
    const notice = charsetNotice('as-sent', preview({ non_ascii: true, sets_holding_all: ['cp858', 'cp1252', 'utf-8'] }));
    expect(notice).toContain('its own character table');
    expect(notice).toContain('(CP858, WPC1252 can print all of this text)');
    expect(charsetNotice('as-sent', preview({ non_ascii: false }))).toBeNull();
  });

  it('names each character that cannot print and the sets that could', () => {
    const notice = charsetNotice('cp850', preview({
      replaced: 3,
      unprintable: [
        { character: '€', code_point: 'U+20AC', count: 2, sets: ['cp858', 'cp1252', 'utf-8'] },
        { character: '\u2603', code_point: 'U+2603', count: 1, sets: ['utf-8'] },
      ],
    }));
    expect(notice).toBe('3 characters cannot print in CP850 and will print as "?": "€" (U+20AC, in CP858, WPC1252, UTF-8 on the printer); '
      + '"\u2603" (U+2603, in UTF-8 on the printer).');
    expect(charsetNotice('utf-8', preview({}))).toBeNull();
  });
});

describe('drawReceipt in a character set', () => {
  const cells = (text: string, converted: boolean) =>
    drawReceipt(text, 80, converted).items.flatMap((i) => (i.kind === 'text' ? [i.cells] : []));

  it('draws a converted character as itself in one cell, and bytes sent as they are from the code table', () => {
    expect(cells('M\u00fcller ?', true)).toEqual(['M\u00fcller ?']);
    expect(cells('M\u00fcller', false)).toEqual([`M${codeTableCell}${codeTableCell}ller`]);
  });

  it('wraps converted text by characters, not by bytes', () => {
    const line = '\u00e9'.repeat(50);
    expect(cells(line, true)).toEqual(['\u00e9'.repeat(48), '\u00e9'.repeat(2)]);
  });
});

import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

import { describe, expect, it } from 'vitest';

import { classifyPrinter, receiptKeywords, virtualDocumentWords } from '../src/lib/printer_class';

// The native rule's word lists, read from its source: the console must route as the native side does.
function nativeList(name: string): string[] {
  const source = readFileSync(fileURLToPath(new URL('../../src/printing/printer_class.cpp', import.meta.url)), 'utf8');
  const list = new RegExp(`${name}\\{([^}]*)\\}`).exec(source);
  if (!list) throw new Error(`no list ${name} in the native source`);
  return [...list[1].matchAll(/"([^"]*)"/g)].map((m) => m[1]);
}

describe('classifyPrinter', () => {
  it('uses the native word lists, in their order', () => {
    expect(receiptKeywords).toEqual(nativeList('receipt_keywords'));
    expect(virtualDocumentWords).toEqual(nativeList('virtual_document_words'));
  });

  it.each([
    ['preview-pdf', 'preview'],
    ['Preview-PDF', 'virtual_document'],
    ['Kitchen_Receipt', 'receipt'],
    ['EPSON TM-T20III', 'receipt'],
    ['POS 80', 'receipt'],
    ['POS80', 'standard'],
    ['Microsoft Print to PDF', 'virtual_document'],
    ['Star PDF writer', 'receipt'],
    ['Office_Laser', 'standard'],
    ['', 'standard'],
  ])('%s is %s', (id, expected) => {
    expect(classifyPrinter(id)).toBe(expected);
  });
});

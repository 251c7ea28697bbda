// The route a print job takes, decided from the printer's id alone. The native side decides the
// route when it prints; the console needs the same answer beforehand to offer only what can work,
// so this is the same rule, word for word (a test compares the word lists with the native ones).

export type PrinterClass = 'preview' | 'receipt' | 'virtual_document' | 'standard';

export const previewPrinterId = 'preview-pdf';

// Substrings of the ASCII lower-case name, no word boundaries: "pos-" and "pos " end in a
// hyphen and a blank on purpose.
export const receiptKeywords = [
  'receipt', 'thermal', 'esc/pos', 'escpos', 'pos-', 'pos ', 'tm-', 'epson',
  'star', 'bixolon', 'xprinter', 'citizen', 'rongta', 'sewoo', 'tsp',
];

export const virtualDocumentWords = ['print to pdf', 'pdf', 'xps document', 'xps', 'document writer', 'onenote', 'one note'];

const asciiLower = (text: string) => text.replace(/[A-Z]/g, (c) => c.toLowerCase());
const containsAny = (name: string, words: string[]) => words.some((w) => asciiLower(name).includes(w));

export function classifyPrinter(printerId: string): PrinterClass {
  if (printerId === previewPrinterId) return 'preview';
  if (containsAny(printerId, receiptKeywords)) return 'receipt';
  if (containsAny(printerId, virtualDocumentWords)) return 'virtual_document';
  return 'standard';
}

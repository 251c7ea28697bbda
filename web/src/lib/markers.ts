// The receipt text as the receipt printer reads it: lines, and whole-line markers that stand for
// raw bytes, a QR code or a CODE128 barcode. A line that breaks a marker's rules prints as text.

export const markers = {
  raw: '[[LV_ESC_POS_BYTES_HEX:',
  qr: '[[LV_ESC_POS_QR:',
  code128: '[[LV_ESC_POS_CODE128:',
} as const;

export type ReceiptLine =
  | { kind: 'text'; text: string }
  | { kind: 'raw'; hex: string }
  | { kind: 'qr'; payload: string }
  | { kind: 'code128'; payload: string };

// Characters with the Unicode White_Space property, which a marker line may carry around it.
const whiteSpace = '\\t\\n\\v\\f\\r \\u0085\\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000';
const edges = new RegExp(`^[${whiteSpace}]+|[${whiteSpace}]+$`, 'g');

// CR LF and lone CR end lines like LF; text after the last line end is a line only when not empty.
export function receiptLines(text: string): string[] {
  const lines = text.replace(/\r\n?/g, '\n').split('\n');
  if (lines[lines.length - 1] === '') lines.pop();
  return lines;
}

function payloadOf(trimmed: string, prefix: string): string | null {
  if (!trimmed.startsWith(prefix) || !trimmed.endsWith(']]') || trimmed.length < prefix.length + 2) return null;
  return trimmed.slice(prefix.length, -2);
}

export function readLine(line: string): ReceiptLine {
  const trimmed = line.replace(edges, '');
  const raw = payloadOf(trimmed, markers.raw);
  if (raw !== null && /^(?:[0-9a-fA-F]{2})*$/.test(raw)) return { kind: 'raw', hex: raw };
  const qr = payloadOf(trimmed, markers.qr);
  if (qr !== null && /^[\x20-\x7e]+$/.test(qr)) return { kind: 'qr', payload: qr };
  const code = payloadOf(trimmed, markers.code128);
  if (code !== null && /^[\x20-\x7e]+$/.test(code)) return { kind: 'code128', payload: code };
  return { kind: 'text', text: line };
}

export function readReceipt(text: string): ReceiptLine[] {
  return receiptLines(text).map(readLine);
}

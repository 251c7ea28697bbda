import { describe, expect, it } from 'vitest';

import { describeDrop, fileName, isDragPayload } from '../src/lib/drops';

describe('describeDrop', () => {
  it.each([
    [['/home/till/logo.png'], 'Dropped a file on the window: logo.png. The console does not open dropped files.'],
    [['C:\\Users\\till\\Desktop\\a b.pdf', '/tmp/x/'], 'Dropped 2 files on the window: a b.pdf, x. The console does not open dropped files.'],
    [['/a', '/b', '/c', '/d', '/e'], 'Dropped 5 files on the window: a, b, c and 2 more. The console does not open dropped files.'],
    [[], 'Something was dropped on the window that is not a file; the console does not use it.'],
  ])('%j', (paths, text) => {
    expect(describeDrop(paths)).toBe(text);
  });

  it('takes the name after the last folder separator of either kind', () => {
    expect(fileName('C:\\shop/receipts\\r1.txt')).toBe('r1.txt');
  });

  it('accepts only a payload with paths and a position', () => {
    expect(isDragPayload({ paths: ['/a'], position: { x: 1, y: 2 } })).toBe(true);
    expect(isDragPayload({ paths: [1], position: { x: 1, y: 2 } })).toBe(false);
    expect(isDragPayload({ paths: ['/a'] })).toBe(false);
    expect(isDragPayload(null)).toBe(false);
  });
});

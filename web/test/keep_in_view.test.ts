import { describe, expect, it } from 'vitest';

import { scrollTopShowing } from '../src/lib/keep_in_view';

describe('scrollTopShowing', () => {
  // A list 136 px high of 32-px rows.
  const list = (scrollTop: number) => ({ scrollTop, height: 136 });
  it.each([
    ['a row in view stays where it is', 64, 0, 0],
    ['a row below the view comes in at the bottom', 224, 0, 224 + 32 - 136],
    ['a row cut at the bottom edge comes wholly in', 128, 0, 24],
    ['a row above the view comes in at the top', 32, 96, 32],
    ['a row cut at the top edge comes wholly in', 80, 96, 80],
    ['the first row brings the list back to its start', 0, 200, 0],
  ])('%s', (_, top, scrollTop, expected) => {
    expect(scrollTopShowing({ top, height: 32 }, list(scrollTop))).toBe(expected);
  });

  it('shows the top of a row taller than the list', () => {
    expect(scrollTopShowing({ top: 40, height: 200 }, list(0))).toBe(40);
  });
});

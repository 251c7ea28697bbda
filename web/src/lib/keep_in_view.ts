// Where a scrolled list must stand so that one of its rows is wholly in view: unchanged when it
// is, else moved by the least amount (the row at the top or at the bottom edge). A row taller than
// the list shows its top.
export function scrollTopShowing(row: { top: number; height: number }, list: { scrollTop: number; height: number }): number {
  if (row.top < list.scrollTop || row.height >= list.height) return row.top;
  const bottom = row.top + row.height;
  if (bottom > list.scrollTop + list.height) return bottom - list.height;
  return list.scrollTop;
}

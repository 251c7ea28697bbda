// Files dropped on the window: the shell reports the drag as events with the files' absolute
// paths; the console only says what was dropped.

export const dragEvents = ['drag-enter', 'drag-over', 'drag-drop', 'drag-leave'] as const;
export type DragEvent = (typeof dragEvents)[number];

export interface DragPayload {
  paths: string[];
  position: { x: number; y: number };
}

export function isDragPayload(value: unknown): value is DragPayload {
  if (typeof value !== 'object' || value === null) return false;
  const { paths, position } = value as Record<string, unknown>;
  return Array.isArray(paths) && paths.every((p) => typeof p === 'string') &&
    typeof position === 'object' && position !== null;
}

// The last part of a path, whether its folders are split by / or by \.
export function fileName(path: string): string {
  const parts = path.split(/[\\/]/).filter((p) => p !== '');
  return parts.length > 0 ? parts[parts.length - 1] : path;
}

const shownNames = 3;

export function describeDrop(paths: string[]): string {
  if (paths.length === 0) return 'Something was dropped on the window that is not a file; the console does not use it.';
  const names = paths.slice(0, shownNames).map(fileName);
  const more = paths.length > shownNames ? ` and ${paths.length - shownNames} more` : '';
  const files = paths.length === 1 ? 'a file' : `${paths.length} files`;
  return `Dropped ${files} on the window: ${names.join(', ')}${more}. The console does not open dropped files.`;
}

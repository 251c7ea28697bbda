// Says what was dropped on the window; while files are dragged over it, that they will not be
// opened. The shell keeps the window where it is either way.
import { useEffect, useState } from 'preact/hooks';

import { describeDrop, dragEvents, isDragPayload } from '../lib/drops';
import { listen } from '../native';

type Note = { kind: 'dragging' } | { kind: 'dropped'; text: string } | null;

export function DropNote() {
  const [note, setNote] = useState<Note>(null);
  useEffect(() => {
    const stops: Array<Promise<(() => Promise<unknown>) | null>> = dragEvents.map((event) =>
      listen(event, (payload) => {
        if (event === 'drag-leave') setNote((n) => (n?.kind === 'dragging' ? null : n));
        else if (event === 'drag-drop') setNote({ kind: 'dropped', text: describeDrop(isDragPayload(payload) ? payload.paths : []) });
        else setNote({ kind: 'dragging' });
      }).catch(() => null),
    );
    return () => stops.forEach((stop) => void stop.then((s) => s?.()));
  }, []);
  if (!note) return null;
  return (
    <div id="drop-note" role="status" class="lv-toast fixed bottom-4 left-1/2 z-20 flex max-w-[40rem] -translate-x-1/2 items-center gap-3 rounded-lg border px-4 py-2 text-sm shadow-lg">
      <span>{note.kind === 'dragging' ? 'Files dropped here are not opened.' : note.text}</span>
      {note.kind === 'dropped' && (
        <button type="button" id="drop-note-close" class="lv-button h-7 rounded-md border px-2 text-xs" onClick={() => setNote(null)}>
          Dismiss
        </button>
      )}
    </div>
  );
}

import { useEffect, useRef } from 'preact/hooks';

import type { LogoBitmap } from '../lib/raster';
import { itemPixels } from '../lib/receipt_drawing';
import type { Task } from './busy';
import { Failure } from './busy';
import { Button, Card } from './parts';

// The print line is 576 dots across; the preview shows the logo where the margin puts it.
const lineDots = 576;

function LogoCanvas({ bitmap }: { bitmap: LogoBitmap | null }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const element = canvas.current;
    if (!element) return;
    if (!bitmap) {
      element.width = lineDots;
      element.height = 1;
      return;
    }
    element.width = Math.max(lineDots, bitmap.marginDots + bitmap.width);
    element.height = bitmap.rows;
    const context = element.getContext('2d');
    if (!context) return;
    context.fillStyle = '#fff';
    context.fillRect(0, 0, element.width, element.height);
    context.putImageData(new ImageData(itemPixels({ ...bitmap, height: bitmap.rows }), bitmap.width, bitmap.rows), bitmap.marginDots, 0);
  }, [bitmap]);
  return (
    <div class="lv-paper flex h-20 items-center justify-center overflow-hidden rounded-md border">
      <canvas id="logo-canvas" ref={canvas} aria-label={bitmap ? `Logo raster, ${bitmap.width} by ${bitmap.rows} dots` : 'No logo loaded'}
        class={`max-h-full max-w-full [image-rendering:pixelated] ${bitmap ? '' : 'invisible'}`} />
      {!bitmap && <span class="lv-muted absolute text-xs">The logo appears here as the printer will print it</span>}
    </div>
  );
}

export function LogoCard({ url, onUrl, task, bitmap, inserted, onLoad, onInsert, advice }: {
  url: string; onUrl: (url: string) => void; task: Task; bitmap: LogoBitmap | null; inserted: boolean;
  onLoad: () => void; onInsert: () => void; advice: string | undefined;
}) {
  return (
    <Card id="logo" title="Receipt logo" busy={task.busy}>
      <form class="flex gap-2" onSubmit={(e) => { e.preventDefault(); onLoad(); }}>
        <label for="logo-url" class="sr-only">Logo address</label>
        <input id="logo-url" type="url" placeholder="https://shop.example/logo.png" value={url}
          onInput={(e) => onUrl((e.target as HTMLInputElement).value)}
          class="lv-input h-8 min-w-0 flex-1 rounded-md border px-2 text-sm" />
        <button id="load-logo" type="submit" disabled={task.busy || url.trim() === ''}
          class="lv-button h-8 rounded-md border px-3 text-sm font-medium disabled:cursor-not-allowed disabled:opacity-50">Load</button>
      </form>
      <div class="relative mt-3"><LogoCanvas bitmap={bitmap} /></div>
      <div class="mt-3 flex items-center gap-2">
        <Button id="insert-logo" onClick={onInsert} disabled={!bitmap || inserted}>{inserted ? 'In the receipt' : 'Insert into receipt'}</Button>
        <span class="lv-muted text-xs">{bitmap ? `${bitmap.width} × ${bitmap.rows} dots, margin ${bitmap.marginDots}` : ''}</span>
      </div>
      <Failure id="logo-error" text={task.error} advice={advice} />
    </Card>
  );
}

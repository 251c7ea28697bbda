// The receipt drawn as the receipt printer prints it, a canvas pixel a printer dot, shown scaled
// to the room there is.
import { useEffect, useMemo, useRef } from 'preact/hooks';

import { charDots, fontDots } from '../lib/paper';
import { codeTableCell, drawReceipt, itemPixels } from '../lib/receipt_drawing';

const ink = '#111111';
const noteInk = '#6b7280';

// `converted`: the text is already what the printer's character set prints, a character a cell.
export function ReceiptDrawing({ text, widthMm, converted }: { text: string; widthMm: number; converted: boolean }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const drawing = useMemo(() => drawReceipt(text, widthMm, converted), [text, widthMm, converted]);
  useEffect(() => {
    const element = canvas.current;
    const context = element?.getContext('2d');
    if (!element || !context) return;
    element.width = drawing.widthDots;
    element.height = drawing.heightDots;
    context.fillStyle = '#ffffff';
    context.fillRect(0, 0, element.width, element.height);
    context.textBaseline = 'top';
    for (const item of drawing.items) {
      if (item.kind === 'dots') {
        context.putImageData(new ImageData(itemPixels(item), item.width, item.height), item.x, item.y);
      } else if (item.kind === 'text') {
        context.font = `${fontDots - 2}px monospace`;
        context.fillStyle = ink;
        // One character a 12-dot cell, as the printer's font sets them.
        [...item.cells].forEach((cell, column) => {
          if (cell === ' ') return;
          if (cell === codeTableCell) context.fillRect(column * charDots + 2, item.y + 4, charDots - 4, fontDots - 8);
          else context.fillText(cell, column * charDots, item.y + 2, charDots);
        });
      } else {
        context.font = `italic ${fontDots - 6}px sans-serif`;
        context.fillStyle = noteInk;
        context.fillText(`(${item.bytes} raw bytes for the printer, not drawn)`, 0, item.y + 4);
      }
    }
  }, [drawing]);
  return (
    <>
      {drawing.cut && (
        <p id="receipt-drawing-cut" class="lv-notice border-b px-2 py-1 text-xs">
          Logos and barcodes are placed for 80 mm paper: on this paper their right part is cut off.
        </p>
      )}
      <canvas id="receipt-drawing" ref={canvas} data-width-dots={drawing.widthDots}
        aria-label={`The receipt as the receipt printer prints it, ${drawing.widthDots} dots wide`}
        class="block h-auto w-full" />
    </>
  );
}

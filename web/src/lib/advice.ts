// What the console tells the technician: each failure keeps the command's own text and gets one
// plain sentence of what to do; the print service named is the one of the platform the app runs on.
import type { PrinterClass } from './printer_class';

export interface PrintService {
  name: string; // as a sentence names it
  check: string; // how to see that it runs and lists the printers
  queue: string; // where the jobs of a printer can be looked at
}

export function printService(platform: string | null): PrintService {
  if (platform === 'windows')
    return {
      name: 'the Windows print spooler',
      check: 'check that the Print Spooler service is running (services.msc) and that the printer is listed under Settings > Printers & scanners',
      queue: 'the printer\'s queue under Settings > Printers & scanners',
    };
  if (platform === 'linux')
    return {
      name: 'CUPS',
      check: 'check that CUPS is running (systemctl status cups) and that lpstat -e lists the printer',
      queue: 'the queue with lpstat -o and lpstat -p',
    };
  return { name: 'the print service', check: 'check that the system\'s print service is running and lists the printer', queue: 'the printer\'s queue' };
}

const capitalised = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);

export function emptyListNotice(platform: string | null): string {
  const service = printService(platform);
  return `No printers were found, only the on-screen preview. Either no printer is installed or ${service.name} is not answering: ${service.check}, then press Refresh.`;
}

export function missingPrinterNotice(printerId: string, platform: string | null): string {
  const service = printService(platform);
  return `The saved printer "${printerId}" is missing: it was removed or renamed, or ${service.name} is not listing it. Reconnect it and press Refresh, or choose another printer.`;
}

// The program that hands a document of this class to the printer, on this platform.
function handoffProgram(printerClass: PrinterClass, platform: string | null): string {
  if (platform === 'windows') return printerClass === 'preview' ? 'cmd' : 'PowerShell';
  return printerClass === 'preview' ? 'xdg-open' : 'lp';
}

export function printAdvice(message: string, printerClass: PrinterClass, platform: string | null): string {
  const service = printService(platform);
  if (message.includes('Receipt printer requires a plain-text print payload'))
    return 'Type the receipt text, then print again.';
  if (message.startsWith('Could not create print preview:'))
    return 'The temporary folder cannot be written: check the free disk space and the folder\'s permissions, then print again.';
  if (message.startsWith('Print handoff failed:')) {
    if (printerClass === 'receipt')
      return `The receipt did not reach ${service.name}: ${service.check}, then print again.`;
    const program = handoffProgram(printerClass, platform);
    if (printerClass === 'preview')
      return `The preview could not be opened with ${program}: check that a program for HTML files (a web browser) is installed.`;
    return `The document could not be handed to ${service.name} with ${program}: ${service.check}, then print again.`;
  }
  if (message.startsWith('Print command exited with status')) {
    const program = handoffProgram(printerClass, platform);
    return `${capitalised(program)} refused the job: ${service.check} and that it accepts jobs, then print again.`;
  }
  return 'Print again; if it keeps failing, restart Lumenvale and note this message for support.';
}

export function logoAdvice(message: string): string {
  const status = /^Logo fetch failed with status (\d{3})/.exec(message);
  if (status) {
    const code = Number(status[1]);
    if (code === 404 || code === 410) return 'The server has no image at this address: check the address.';
    if (code >= 400 && code < 500) return 'The server refused the request: check the address and that the image is public.';
    return 'The server could not deliver the image: try again later or use another address.';
  }
  if (message.startsWith('builder error')) return 'Enter the whole address, starting with https://.';
  if (message.startsWith('error sending request'))
    return 'The logo\'s server did not answer: check the address, the network connection and that the server is up, then load again.';
  if (message.startsWith('error following redirect'))
    return 'The address redirects too often or to a place that cannot be reached: use the image\'s own address.';
  if (message.startsWith('request or response body error') || message.startsWith('error decoding response body'))
    return 'The download broke off: check the network connection, then load again.';
  if (message === 'The image format could not be determined')
    return 'The address does not give an image: use the address of a PNG, JPEG, GIF or WebP file.';
  if (message === 'Memory limit exceeded') return 'The image is too large: use a smaller one (the logo prints at most 256 x 128 dots).';
  return 'The image could not be read: save it again as PNG or JPEG and use that address.';
}

export function printSuccess(jobId: string | null, printerClass: PrinterClass, platform: string | null): string {
  if (printerClass === 'preview') return 'The preview was handed to the system\'s viewer.';
  const service = printService(platform);
  const job = jobId ? ` as ${jobId}` : '';
  return `Handed to ${service.name}${job}; that is not yet printed. If no paper comes out, look at ${service.queue}.`;
}

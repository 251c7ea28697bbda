import { describe, expect, it } from 'vitest';

import { emptyListNotice, logoAdvice, missingPrinterNotice, printAdvice, printSuccess } from '../src/lib/advice';

describe('the print service named', () => {
  it.each([
    ['linux', 'CUPS'],
    ['windows', 'the Windows print spooler'],
    [null, 'the print service'],
  ])('on %s is %s', (platform, service) => {
    expect(emptyListNotice(platform)).toContain(service);
    expect(missingPrinterNotice('Kitchen_Receipt', platform)).toContain(service);
    expect(printSuccess('lp:Kitchen_Receipt', 'receipt', platform)).toContain(`Handed to ${service} as lp:Kitchen_Receipt`);
  });

  it('tells how to check the service on its platform', () => {
    expect(emptyListNotice('linux')).toContain('lpstat -e');
    expect(emptyListNotice('windows')).toContain('Print Spooler service');
    expect(missingPrinterNotice('Kitchen_Receipt', 'linux')).toContain('"Kitchen_Receipt" is missing');
  });

  it('never claims that a job was printed', () => {
    expect(printSuccess('lp:R', 'receipt', 'linux')).toMatch(/not yet printed/);
    expect(printSuccess('lp:Office', 'standard', 'windows')).toMatch(/not yet printed/);
    expect(printSuccess('preview:preview-pdf', 'preview', 'linux')).toMatch(/viewer/);
  });
});

describe('printAdvice', () => {
  it.each([
    ['Print handoff failed: Receipt printer requires a plain-text print payload.', 'receipt', 'linux', /^Type the receipt text/],
    ['Print handoff failed: client-error-not-found', 'receipt', 'linux', /did not reach CUPS: check that CUPS is running/],
    ['Print handoff failed: Access is denied. (os error 5)', 'receipt', 'windows', /did not reach the Windows print spooler/],
    ['Print handoff failed: No such file or directory (os error 2)', 'standard', 'linux', /handed to CUPS with lp:/],
    ['Print handoff failed: No such file or directory (os error 2)', 'preview', 'linux', /opened with xdg-open/],
    ['Print handoff failed: The system cannot find the file specified. (os error 2)', 'virtual_document', 'windows', /with PowerShell/],
    ['Print command exited with status exit code: 1', 'standard', 'linux', /^Lp refused the job/],
    ['Could not create print preview: Permission denied (os error 13)', 'receipt', 'linux', /temporary folder/],
    ['not running inside the Lumenvale shell', 'receipt', 'linux', /^Print again/],
  ] as const)('%s (%s on %s)', (message, printerClass, platform, advice) => {
    expect(printAdvice(message, printerClass, platform)).toMatch(advice);
  });
});

describe('logoAdvice', () => {
  it.each([
    ['Logo fetch failed with status 404 Not Found', /no image at this address/],
    ['Logo fetch failed with status 403 Forbidden', /refused the request/],
    ['Logo fetch failed with status 503 Service Unavailable', /could not deliver/],
    ['builder error for url (shop.example/logo.png)', /whole address/],
    ['builder error', /whole address/],
    ['error sending request for url (http://127.0.0.1:9/none.png)', /did not answer/],
    ['error following redirect for url (https://a.example/)', /redirects/],
    ['error decoding response body', /broke off/],
    ['The image format could not be determined', /PNG, JPEG, GIF or WebP/],
    ['Memory limit exceeded', /too large/],
    ['PNG decoder: invalid signature', /could not be read/],
  ])('%s', (message, advice) => {
    expect(logoAdvice(message)).toMatch(advice);
  });
});

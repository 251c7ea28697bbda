// The CODE128 encoder of jsbarcode, used alone (the package's main module would bring every
// symbology and its renderers).
declare module 'jsbarcode/bin/barcodes/CODE128/index.js' {
  export class CODE128B {
    constructor(data: string, options: object);
    valid(): boolean;
    encode(): { text: string; data: string };
  }
}

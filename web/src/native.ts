// The native side's command bridge, defined by the shell before any page script runs.
declare global {
  interface Window {
    lumenvale?: { invoke<T>(command: string, args?: Record<string, unknown>): Promise<T> };
    lumenvaleEvents?: {
      listen(event: string, callback: (message: { event: string; id: number; payload: unknown }) => void): Promise<() => Promise<unknown>>;
    };
  }
}

export interface AppInfo {
  name: string;
  version: string;
  platform: string;
  release_channel: string;
}

export interface PrinterInfo {
  id: string;
  display_name: string;
  native_id: string;
  online: boolean; // false when the spooler knows the printer cannot print now
  width_mm: number | null;
  state: PrinterState;
  reasons: string[]; // the spooler's own words for the state
}

export type PrinterState = "ready" | "paused" | "stopped" | "rejecting" | "offline" | "error";

export interface PrintHtmlRequest {
  printer_id: string;
  html: string;
  text?: string;
  width_mm?: number;
  job_name: string;
}

export interface PrintHtmlResponse {
  ok: boolean;
  error_message: string | null;
  native_job_id: string | null;
  job_id: number | null; // the spooler's own number of a handed-over raw receipt
  replaced_characters?: number; // only when the receipt was converted into a character set
}

export function invoke<T>(command: string, args?: Record<string, unknown>): Promise<T> {
  if (!window.lumenvale) return Promise.reject('not running inside the Lumenvale shell');
  return window.lumenvale.invoke<T>(command, args);
}

// A rejection as text, exactly as the command gave it.
export function failureText(error: unknown): string {
  return typeof error === 'string' ? error : error instanceof Error ? error.message : String(error);
}

// Listens to an event of the shell; the promise gives the function that stops listening.
export function listen(event: string, callback: (payload: unknown) => void): Promise<() => Promise<unknown>> {
  if (!window.lumenvaleEvents) return Promise.reject('not running inside the Lumenvale shell');
  return window.lumenvaleEvents.listen(event, (message) => callback(message.payload));
}

// A printer's settings as the native side keeps them for every user, with its route and why.
export type RouteChoice = 'automatic' | 'receipt' | 'document' | 'virtual_document';
export type CharsetName = 'as-sent' | 'cp437' | 'cp850' | 'cp852' | 'cp858' | 'cp866' | 'cp1252' | 'utf-8';

export interface PrinterSettings {
  route: RouteChoice;
  width_mm: number;
  charset: CharsetName;
  table_number: number | null;
}

export interface PrinterSettingsRecord extends PrinterSettings {
  printer_id: string;
  scope: 'default' | 'machine' | 'user';
  printer_class: 'preview' | 'receipt' | 'virtual_document' | 'standard';
  route_reason: string;
  saved_to?: 'machine' | 'user';
  machine_failure?: string | null;
}

export interface ReceiptPreview {
  printed: string;
  replaced: number;
  non_ascii: boolean;
  unprintable: { character: string; code_point: string; count: number; sets: CharsetName[] }[];
  sets_holding_all: CharsetName[];
}

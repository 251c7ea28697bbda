// The native side's command bridge, defined by the shell before any page script runs.
declare global {
  interface Window {
    lumenvale?: { invoke<T>(command: string, args?: Record<string, unknown>): Promise<T> };
  }
}

export interface AppInfo {
  name: string;
  version: string;
  platform: string;
  release_channel: string;
}

export function invoke<T>(command: string, args?: Record<string, unknown>): Promise<T> {
  if (!window.lumenvale) return Promise.reject('not running inside the Lumenvale shell');
  return window.lumenvale.invoke<T>(command, args);
}

// The console's settings, kept in a store of the store plugin.
import { invoke } from '../native';

export interface ConsoleSettings {
  printerId: string | null;
  widthMm: number;
  logoUrl: string;
}

export const defaultSettings: ConsoleSettings = { printerId: null, widthMm: 80, logoUrl: '' };
const path = 'console.json';

export async function loadSettings(): Promise<ConsoleSettings> {
  await invoke('plugin:store|load', { path, defaults: defaultSettings });
  const entries = await invoke<Array<[string, unknown]>>('plugin:store|entries', { path });
  const values = Object.fromEntries(entries);
  return {
    printerId: typeof values.printerId === 'string' ? values.printerId : null,
    widthMm: values.widthMm === 58 ? 58 : 80,
    logoUrl: typeof values.logoUrl === 'string' ? values.logoUrl : '',
  };
}

export async function saveSetting<K extends keyof ConsoleSettings>(key: K, value: ConsoleSettings[K]): Promise<void> {
  await invoke('plugin:store|set', { path, key, value });
  await invoke('plugin:store|save', { path });
}

import { describe, expect, it } from 'vitest';

import { storedMode, switchTheme, type ThemeMode, type ThemeTarget, themeKey } from '../src/lib/theme';

function target(options: { stored?: string | null; systemDark?: boolean; storageThrows?: boolean; noStorage?: boolean } = {}) {
  const classes = new Set<string>();
  const dataset: Record<string, string | undefined> = {};
  const stored = new Map<string, string>();
  if (options.stored != null) stored.set(themeKey, options.stored);
  const storage = {
    getItem: (key: string) => {
      if (options.storageThrows) throw new DOMException('refused', 'SecurityError');
      return stored.get(key) ?? null;
    },
    setItem: (key: string, value: string) => {
      if (options.storageThrows) throw new DOMException('refused', 'SecurityError');
      stored.set(key, value);
    },
  };
  const t: ThemeTarget = {
    root: { classList: { toggle: (name: string, on: boolean) => (on ? classes.add(name) : classes.delete(name)) }, dataset },
    storage: options.noStorage ? null : storage,
    systemDark: () => options.systemDark ?? false,
  };
  return { t, classes, dataset, stored };
}

describe('switchTheme', () => {
  it.each<[ThemeMode, boolean, string]>([
    ['light', true, 'light'],
    ['dark', false, 'dark'],
    ['system', true, 'dark'],
    ['system', false, 'light'],
  ])('%s with the system dark=%s shows %s and stores the choice', (mode, systemDark, shown) => {
    const { t, classes, dataset, stored } = target({ systemDark });
    classes.add('dark');
    expect(switchTheme(t, mode)).toBe(shown);
    expect(classes.has('dark')).toBe(shown === 'dark');
    expect(dataset).toEqual({ theme: shown, themeMode: mode });
    expect(stored.get(themeKey)).toBe(mode);
  });

  it('still switches when the storage refuses', () => {
    const { t, classes, dataset } = target({ storageThrows: true });
    expect(switchTheme(t, 'dark')).toBe('dark');
    expect(classes.has('dark')).toBe(true);
    expect(dataset.themeMode).toBe('dark');
  });
});

describe('storedMode', () => {
  it.each<[string | null, ThemeMode]>([
    ['light', 'light'],
    ['dark', 'dark'],
    ['system', 'system'],
    ['Dark', 'system'],
    ['', 'system'],
    [null, 'system'],
  ])('reads %j as %s, like the page bootstrap', (stored, mode) => {
    expect(storedMode(target({ stored }).t)).toBe(mode);
  });

  it('falls back to the system when storage refuses or is missing', () => {
    expect(storedMode(target({ stored: 'dark', storageThrows: true }).t)).toBe('system');
    expect(storedMode(target({ noStorage: true }).t)).toBe('system');
  });

  it('reads back what was switched to', () => {
    const { t } = target();
    switchTheme(t, 'dark');
    expect(storedMode(t)).toBe('dark');
  });
});

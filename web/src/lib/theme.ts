// The light / dark / system switch: the choice is kept in local storage under the key the
// theme bootstrap reads before the first paint, and applied to the root element the same way.

export type ThemeMode = 'light' | 'dark' | 'system';
export const themeKey = 'lumenvale.theme';

export interface ThemeTarget {
  root: { classList: { toggle(name: string, on: boolean): unknown }; dataset: Record<string, string | undefined> };
  storage: Pick<Storage, 'getItem' | 'setItem'> | null;
  systemDark(): boolean;
}

export function storedMode(target: ThemeTarget): ThemeMode {
  try {
    const stored = target.storage?.getItem(themeKey);
    return stored === 'light' || stored === 'dark' ? stored : 'system';
  } catch {
    return 'system';
  }
}

// Applies the mode; returns the theme shown. Storage that refuses the write does not stop the
// switch, the choice just does not outlive the page.
export function switchTheme(target: ThemeTarget, mode: ThemeMode): 'light' | 'dark' {
  try {
    target.storage?.setItem(themeKey, mode);
  } catch {
    // kept for this page only
  }
  return applyTheme(target, mode);
}

export function applyTheme(target: ThemeTarget, mode: ThemeMode): 'light' | 'dark' {
  const theme = mode === 'system' ? (target.systemDark() ? 'dark' : 'light') : mode;
  target.root.classList.toggle('dark', theme === 'dark');
  target.root.dataset.theme = theme;
  target.root.dataset.themeMode = mode;
  return theme;
}

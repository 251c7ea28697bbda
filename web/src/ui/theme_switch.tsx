import { useEffect, useState } from 'preact/hooks';

import { applyTheme, storedMode, switchTheme, type ThemeMode, type ThemeTarget } from '../lib/theme';

const query = '(prefers-color-scheme: dark)';

function pageTarget(): ThemeTarget {
  let storage: ThemeTarget['storage'] = null;
  try {
    storage = window.localStorage;
  } catch {
    // storage refused: the switch still works for this page
  }
  return { root: document.documentElement, storage, systemDark: () => window.matchMedia(query).matches };
}

const modes: Array<[ThemeMode, string]> = [['light', 'Light'], ['dark', 'Dark'], ['system', 'System']];

export function ThemeSwitch() {
  const [mode, setMode] = useState<ThemeMode>(() => storedMode(pageTarget()));

  // Following the system: its changes apply at once.
  useEffect(() => {
    if (mode !== 'system') return;
    const media = window.matchMedia(query);
    const follow = () => applyTheme(pageTarget(), 'system');
    media.addEventListener('change', follow);
    return () => media.removeEventListener('change', follow);
  }, [mode]);

  return (
    <div role="radiogroup" aria-label="Theme" id="theme-switch" class="lv-segmented flex rounded-md border p-0.5 text-xs">
      {modes.map(([value, label]) => (
        <button
          key={value}
          type="button"
          role="radio"
          aria-checked={mode === value}
          data-mode={value}
          class={`rounded px-2.5 py-1 font-medium ${mode === value ? 'lv-segment-on' : 'lv-muted'}`}
          onClick={() => {
            switchTheme(pageTarget(), value);
            setMode(value);
          }}
        >
          {label}
        </button>
      ))}
    </div>
  );
}

// The colour theme: an explicit choice sets data-theme on the document
// element; following the system leaves it off and the style sheet answers
// the system's colour scheme by itself.
import { useEffect, useState } from 'react';

import { isDesktopShell } from './host';
import { readStorage, writeStorage } from './storage';

export type ThemeChoice = 'light' | 'dark' | 'system';
export const THEME_KEY = 'korvale.theme';
export const THEME_EVENT = 'korvale-theme';

export function storedTheme(): ThemeChoice {
  const v = readStorage('local', THEME_KEY);
  return v === 'light' || v === 'dark' ? v : 'system';
}

export function applyTheme(choice: ThemeChoice): void {
  const root = document.documentElement;
  if (choice === 'system') root.removeAttribute('data-theme');
  else root.setAttribute('data-theme', choice);
  writeStorage('local', THEME_KEY, choice === 'system' ? null : choice);
  window.dispatchEvent(new Event(THEME_EVENT));
  if (isDesktopShell()) {
    import('./bridge/window')
      .then((m) => m.setWindowTheme(choice === 'system' ? null : choice))
      .catch(() => {
        // the page's own colours still follow data-theme
      });
  }
}

function systemDark(): boolean {
  return typeof window.matchMedia === 'function' && window.matchMedia('(prefers-color-scheme: dark)').matches;
}

export function isDarkTheme(): boolean {
  const attr = document.documentElement.getAttribute('data-theme');
  if (attr === 'dark') return true;
  if (attr === 'light') return false;
  return systemDark();
}

export function useDarkTheme(): boolean {
  const [dark, setDark] = useState(isDarkTheme);
  useEffect(() => {
    const update = () => setDark(isDarkTheme());
    const media = typeof window.matchMedia === 'function' ? window.matchMedia('(prefers-color-scheme: dark)') : null;
    media?.addEventListener('change', update);
    window.addEventListener(THEME_EVENT, update);
    return () => {
      media?.removeEventListener('change', update);
      window.removeEventListener(THEME_EVENT, update);
    };
  }, []);
  return dark;
}

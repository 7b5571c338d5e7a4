import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { installFakeShell } from './test-host';
import { applyTheme, isDarkTheme, storedTheme, useDarkTheme } from './theme';

function systemScheme(dark: boolean) {
  window.matchMedia = vi.fn().mockReturnValue({ matches: dark, addEventListener() {}, removeEventListener() {} });
}

afterEach(() => {
  localStorage.clear();
  document.documentElement.removeAttribute('data-theme');
  delete window.__KORVALE_HOST__;
});

describe('theme', () => {
  it.each([
    ['dark', false, 'dark', true],
    ['light', true, 'light', false],
    ['system', true, null, true],
    ['system', false, null, false],
  ] as const)('%s on a system that is dark: %s', (choice, dark, attribute, effective) => {
    systemScheme(dark);
    const seen = vi.fn();
    window.addEventListener('korvale-theme', seen);
    applyTheme(choice);
    window.removeEventListener('korvale-theme', seen);
    expect(document.documentElement.getAttribute('data-theme')).toBe(attribute);
    expect(localStorage.getItem('korvale.theme')).toBe(attribute);
    expect(seen).toHaveBeenCalledOnce();
    expect(isDarkTheme()).toBe(effective);
    expect(storedTheme()).toBe(choice);
  });

  it('counts an unknown stored value as following the system', () => {
    localStorage.setItem('korvale.theme', 'sepia');
    expect(storedTheme()).toBe('system');
  });

  it('sets the window theme inside the shell and ignores its failure', async () => {
    systemScheme(false);
    const values: unknown[] = [];
    const shell = installFakeShell({
      'plugin:window|set_theme': (args) => {
        values.push(args);
        if (args.value === 'dark') throw 'no window';
        return null;
      },
    });
    applyTheme('dark');
    applyTheme('system');
    await vi.waitFor(() => expect(values).toHaveLength(2));
    expect(values).toEqual([
      { label: 'main', value: 'dark' },
      { label: 'main', value: null },
    ]);
    shell.remove();
  });
});

describe('useDarkTheme', () => {
  it('follows the choice and the system, and stops when its view goes', () => {
    let listener: (() => void) | undefined;
    let dark = false;
    const media = {
      get matches() {
        return dark;
      },
      addEventListener: vi.fn((_: string, l: () => void) => (listener = l)),
      removeEventListener: vi.fn(),
    };
    window.matchMedia = vi.fn().mockReturnValue(media);
    const { result, unmount } = renderHook(() => useDarkTheme());
    expect(result.current).toBe(false);
    act(() => applyTheme('dark'));
    expect(result.current).toBe(true);
    act(() => applyTheme('system'));
    expect(result.current).toBe(false);
    dark = true;
    act(() => listener?.());
    expect(result.current).toBe(true);
    unmount();
    expect(media.removeEventListener).toHaveBeenCalledWith('change', listener);
  });
});

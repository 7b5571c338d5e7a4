import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { ERROR_TEXTS } from '../bridge/errors';
import { OUTSIDE_SHELL_TEXT } from '../bridge';
import { formatNumber, interfaceLanguage, plural, reloadLanguageForTest, resolveLanguage, setLanguage, takeReopenScreen, translate } from '.';
import { interfaceTexts, textTables } from './texts';

function pickLanguage(language: 'pl' | 'en') {
  localStorage.setItem('korvale.language', language);
  reloadLanguageForTest();
}

afterEach(() => {
  localStorage.clear();
  sessionStorage.clear();
  vi.restoreAllMocks();
  reloadLanguageForTest();
});

describe('plural', () => {
  const polishCases: Array<[number, string]> = [
    [1, '1 spot'],
    ...[2, 3, 4, 22, 23, 24, 102].map((n): [number, string] => [n, `${n} spoty`]),
    ...[0, 5, 11, 12, 13, 14, 21, 25, 112].map((n): [number, string] => [n, `${n} spotów`]),
    [1.5, '1,5 spotów'],
  ];
  it.each(polishCases)('Polish %s', (n, expected) => {
    pickLanguage('pl');
    expect(plural(n, 'spot', 'spoty', 'spotów')).toBe(expected);
  });

  it('English takes the dictionary pair, and the Polish one/many forms without it', () => {
    pickLanguage('en');
    expect([1, 0, 2].map((n) => plural(n, 'spot', 'spoty', 'spotów'))).toEqual(['1 spot', '0 spots', '2 spots']);
    expect([1, 3].map((n) => plural(n, 'łączność', 'łączności', 'łączności'))).toEqual(['1 contact', '3 contacts']);
    expect([1, 3].map((n) => plural(n, 'kot', 'koty', 'kotów'))).toEqual(['1 kot', '3 kotów']);
  });

  it('formats the number in the interface locale', () => {
    pickLanguage('pl');
    expect(formatNumber(1234)).toBe('1234');
    expect(formatNumber(12345)).toBe('12\u00a0345');
    expect(plural(12345, 'wpis', 'wpisy', 'wpisów')).toBe('12\u00a0345 wpisów');
    pickLanguage('en');
    expect(formatNumber(1234.56789)).toBe('1,234.568');
  });
});

describe('translate', () => {
  it('replaces only the placeholders the values name', () => {
    pickLanguage('en');
    expect(translate('{0} km', { 0: 12 })).toBe('12 km');
    expect(translate('Uzupełniono {0}.')).toBe('Filled in {0}.');
    expect(translate('a {0} b {1} {x_1}', { 0: 'A', x_1: 'X' })).toBe('a A b {1} X');
  });

  it('looks up the exact Polish text only in English', () => {
    pickLanguage('en');
    expect(translate('Nie ma aktywnego dziennika.')).toBe('There is no active logbook.');
    expect(translate('Nie ma aktywnego dziennika')).toBe('Nie ma aktywnego dziennika');
    pickLanguage('pl');
    expect(translate('Nie ma aktywnego dziennika.')).toBe('Nie ma aktywnego dziennika.');
  });

  const sources = (() => {
    const root = join(__dirname, '..');
    const files: string[] = [];
    const walk = (dir: string) => {
      for (const name of readdirSync(dir)) {
        const path = join(dir, name);
        if (statSync(path).isDirectory()) walk(path);
        else if (/\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name)) files.push(path);
      }
    };
    walk(root);
    return files.map((file) => ({ file, source: readFileSync(file, 'utf8') }));
  })();

  // Every text a source file passes to translate or plural has an entry, so
  // an English interface never shows a Polish text by accident.
  it('has an entry for every literal text of the sources', () => {
    const literal = `'((?:[^'\\\\]|\\\\.)*)'`;
    const missing: string[] = [];
    for (const { source } of sources) {
      for (const m of source.matchAll(new RegExp(`translate\\(\\s*${literal}`, 'g'))) {
        if (!(m[1] in interfaceTexts)) missing.push(m[1]);
      }
      for (const m of source.matchAll(new RegExp(`plural\\([^,]+,\\s*${literal},\\s*${literal},\\s*${literal}`, 'g'))) {
        if (!(`${m[1]}|${m[2]}|${m[3]}` in interfaceTexts)) missing.push(`${m[1]}|${m[2]}|${m[3]}`);
      }
    }
    for (const [, text] of ERROR_TEXTS) if (!(text in interfaceTexts)) missing.push(text);
    if (!(OUTSIDE_SHELL_TEXT in interfaceTexts)) missing.push(OUTSIDE_SHELL_TEXT);
    expect(missing).toEqual([]);
  });

  // Texts reach translate from tables and conditions as often as directly, so
  // an entry counts as used when some source writes its Polish text (each
  // form of a plural) as a string literal, or lists it among the back end's
  // error texts.
  it('has no entry that no source uses', () => {
    const all = sources
      .filter(({ file }) => !file.endsWith(join('i18n', 'texts.ts')) && !file.includes(join('i18n', 'texts', '')))
      .map(({ source }) => source)
      .join('\n');
    const listed = new Set([...ERROR_TEXTS.map(([, text]) => text), OUTSIDE_SHELL_TEXT]);
    const written = (text: string) =>
      listed.has(text) || [`'${text.replace(/[\\']/g, '\\$&')}'`, `"${text.replace(/[\\"]/g, '\\$&')}"`, `\`${text}\``].some((q) => all.includes(q));
    const unused = Object.keys(interfaceTexts).filter((key) => !written(key) && !(key.includes('|') && key.split('|').every(written)));
    expect(unused).toEqual([]);
  });

  // The screens' tables are merged into one: a text in two of them would
  // take the English of whichever comes last.
  it('keeps each text in one table', () => {
    const seen = new Map<string, string>();
    const twice: string[] = [];
    for (const [table, texts] of Object.entries(textTables)) {
      for (const key of Object.keys(texts)) {
        if (seen.has(key)) twice.push(`${key} (${seen.get(key)}, ${table})`);
        else seen.set(key, table);
      }
    }
    expect(twice).toEqual([]);
  });

  it('keeps the placeholders of each key in its English text', () => {
    const names = (s: string) => [...s.matchAll(/\{([A-Za-z0-9_]+)\}/g)].map((m) => m[1]).sort();
    for (const [key, value] of Object.entries(interfaceTexts)) expect(names(value), key).toEqual(names(key));
  });
});

describe('language', () => {
  it.each([
    ['auto', 'pl-PL', 'pl'],
    ['auto', 'PL', 'pl'],
    ['auto', 'en-US', 'en'],
    ['auto', 'cs-CZ', 'en'],
    ['auto', undefined, 'pl'],
    ['en', 'pl-PL', 'en'],
    ['pl', 'en-US', 'pl'],
  ] as const)('choice %s with browser %s gives %s', (choice, browser, expected) => {
    expect(resolveLanguage(choice, browser)).toBe(expected);
  });

  it('counts an unknown stored choice as automatic and marks the document', () => {
    vi.spyOn(navigator, 'language', 'get').mockReturnValue('en-US');
    localStorage.setItem('korvale.language', 'de');
    expect(reloadLanguageForTest()).toBe('en');
    expect(document.documentElement.lang).toBe('en');
  });

  it('stores the choice, remembers the screen and reloads', () => {
    const reload = vi.fn();
    setLanguage('en', 'settings', reload);
    expect(localStorage.getItem('korvale.language')).toBe('en');
    expect(sessionStorage.getItem('korvale.language.reopen')).toBe('settings');
    expect(reload).toHaveBeenCalledOnce();
    expect(interfaceLanguage()).toBe('en');
    setLanguage('auto', '', reload);
    expect(localStorage.getItem('korvale.language')).toBeNull();
  });

  it('reads the screen to reopen once per page load', () => {
    sessionStorage.setItem('korvale.language.reopen', 'settings');
    expect(takeReopenScreen()).toBe('settings');
    expect(sessionStorage.getItem('korvale.language.reopen')).toBeNull();
    sessionStorage.setItem('korvale.language.reopen', 'log');
    expect(takeReopenScreen()).toBe('settings');
  });

  it('starts when storage throws', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('denied');
    });
    vi.spyOn(navigator, 'language', 'get').mockReturnValue('pl-PL');
    expect(reloadLanguageForTest()).toBe('pl');
    expect(takeReopenScreen()).toBeNull();
    expect(() => setLanguage('en', 'settings', () => {})).not.toThrow();
  });
});

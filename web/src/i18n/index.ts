// Interface language, texts, plurals and numbers. The language is settled
// once per page load; changing it reloads the page, so no view ever mixes
// the two languages and the back end's messages follow along.
import { readStorage, writeStorage } from '../storage';
import { interfaceTexts } from './texts';

export type Language = 'pl' | 'en';
export type LanguageChoice = Language | 'auto';

export const LANGUAGE_KEY = 'korvale.language';
export const REOPEN_KEY = 'korvale.language.reopen';

export function storedLanguageChoice(): LanguageChoice {
  const v = readStorage('local', LANGUAGE_KEY);
  return v === 'pl' || v === 'en' ? v : 'auto';
}

export function resolveLanguage(choice: LanguageChoice, browserLanguage: string | undefined): Language {
  if (choice !== 'auto') return choice;
  if (!browserLanguage) return 'pl';
  return browserLanguage.toLowerCase().startsWith('pl') ? 'pl' : 'en';
}

function browserLanguage(): string | undefined {
  return typeof navigator === 'undefined' ? undefined : navigator.language || undefined;
}

let language: Language = resolveLanguage(storedLanguageChoice(), browserLanguage());

// Resolves the language again and marks the document with it.
export function initLanguage(): Language {
  language = resolveLanguage(storedLanguageChoice(), browserLanguage());
  document.documentElement.lang = language;
  return language;
}

export function interfaceLanguage(): Language {
  return language;
}

export function numberLocale(): string {
  return language === 'en' ? 'en-GB' : 'pl-PL';
}

export function setLanguage(choice: LanguageChoice, screen = '', reload: () => void = () => window.location.reload()): void {
  writeStorage('local', LANGUAGE_KEY, choice === 'auto' ? null : choice);
  language = resolveLanguage(storedLanguageChoice(), browserLanguage());
  if (screen) writeStorage('session', REOPEN_KEY, screen);
  reload();
}

let reopen: { value: string | null } | undefined;

export function takeReopenScreen(): string | null {
  if (!reopen) {
    const value = readStorage('session', REOPEN_KEY);
    writeStorage('session', REOPEN_KEY, null);
    reopen = { value };
  }
  return reopen.value;
}

const PLACEHOLDER = /\{([A-Za-z0-9_]+)\}/g;

export function translate(text: string, values?: Record<string, unknown>): string {
  const base = language === 'en' ? (interfaceTexts[text] ?? text) : text;
  if (!values) return base;
  return base.replace(PLACEHOLDER, (whole, name: string) => (Object.prototype.hasOwnProperty.call(values, name) ? String(values[name]) : whole));
}

// Making a formatter costs a thousand times more than using one, and a
// large log's map and lists format tens of thousands of numbers at once.
let numbers: { locale: string; format: Intl.NumberFormat } | undefined;

export function formatNumber(n: number): string {
  const locale = numberLocale();
  if (numbers?.locale !== locale) numbers = { locale, format: new Intl.NumberFormat(locale, { maximumFractionDigits: 3 }) };
  return numbers.format.format(n);
}

// Written by hand: the platform's Polish rules put fractions in another
// class than the interface wants.
export function polishForm(n: number): 'one' | 'few' | 'many' {
  if (n === 1) return 'one';
  if (Number.isInteger(n)) {
    const tens = n % 10;
    const hundreds = n % 100;
    if (tens >= 2 && tens <= 4 && (hundreds < 12 || hundreds > 14)) return 'few';
  }
  return 'many';
}

export function plural(n: number, one: string, few: string, many: string): string {
  const number = formatNumber(n);
  if (language === 'en') {
    const entry = interfaceTexts[`${one}|${few}|${many}`];
    if (entry !== undefined) {
      const [singular, other] = entry.split('|');
      return `${number} ${n === 1 ? singular : other}`;
    }
    return `${number} ${n === 1 ? one : many}`;
  }
  const form = polishForm(n);
  return `${number} ${form === 'one' ? one : form === 'few' ? few : many}`;
}

// A count of contacts: "1 QSO", "2 QSOs"; the Polish word does not change.
export const qsoCount = (n: number): string => plural(n, 'QSO', 'QSO', 'QSO');

// For tests: the language of a page load that starts now.
export function reloadLanguageForTest(): Language {
  reopen = undefined;
  return initLanguage();
}

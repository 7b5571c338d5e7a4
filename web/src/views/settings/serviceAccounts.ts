// What the confirmation-service sections of the settings decide without
// rendering: the user a new account form starts with, the state shown per
// account, and the TQSL program's lines.
import { translate } from '../../i18n';

// Nothing open, a new account (''), or the key of the account being changed.
export type Editing = null | string;

// A new account starts with the station callsign in use, unless that
// callsign already has one.
export function newAccountUser(stationCall: string | null | undefined, keys: readonly string[]): string {
  const call = (stationCall ?? '').trim().toUpperCase();
  return keys.includes(call) ? '' : call;
}

// The user typed names an account that exists (its form saves changes).
export const isKnown = (typed: string, keys: readonly string[]): boolean => keys.includes(typed.trim().toUpperCase());

export const canSave = (user: string, secret: string): boolean => user.trim() !== '' && secret !== '';

export const eqslState = (nickname: string): string => (nickname ? `QTH: ${nickname}` : translate('Zapisane'));

export const lotwState = (since: string): string => (since ? translate('potwierdzenia do {0}', { 0: since.slice(0, 10) }) : translate('Zapisane'));

export interface TqslState {
  found: string | null;
  chosen: string;
}

export function tqslLine(found: string | null): string {
  return found
    ? translate('Do wysyłania łączności do LoTW korvale używa TQSL: {0}', { 0: found })
    : translate(
        'Nie znaleziono TQSL — programu ARRL, który podpisuje i wysyła łączności do LoTW. Zainstaluj go ze strony ARRL albo wskaż, gdzie jest.',
      );
}

// An empty path means automatic search; the saved one is not sent again.
export const canSaveTqsl = (text: string, chosen: string): boolean => text.trim() !== chosen;

export const tqslNotice = (found: string | null): string => (found ? translate('TQSL: {0}', { 0: found }) : translate('Nie ma TQSL pod tą ścieżką.'));

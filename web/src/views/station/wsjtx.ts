// What the WSJT-X section shows of the listener and which port and group
// it may send.
import type { Snapshot } from '../../bridge/snapshot';
import { defaultWsjtxPreferences } from '../../bridge/contacts';
import { numberLocale, translate } from '../../i18n';

export type WsjtxView = NonNullable<Snapshot['wsjtx']>;
export type WsjtxPreferences = WsjtxView['preferences'];
export type WsjtxStatus = WsjtxView['status'];

export const preferencesOf = (view: WsjtxView | null | undefined): WsjtxPreferences => ({
  ...defaultWsjtxPreferences,
  ...(view?.preferences ?? {}),
});

// A whole number 1024…65535 typed as digits only.
export function validPort(text: string): number | null {
  if (!/^\d{1,5}$/.test(text)) return null;
  const port = Number(text);
  return port >= 1024 && port <= 65535 ? port : null;
}

// In the interface's language, not the browser's.
export function localTime(seconds: number): string {
  return new Date(seconds * 1000).toLocaleString(numberLocale());
}

// The line under the switch: the error, else who was heard and what was
// received.
export function statusLine(status: WsjtxStatus | null | undefined): { text: string; warning: boolean } | null {
  if (!status) return null;
  if (status.error) return { text: status.error, warning: true };
  const parts: string[] = [];
  if (status.heard_at !== undefined && status.heard_at !== null) {
    const client = [status.client ?? '', status.version ?? ''].filter((p) => p !== '').join(' ');
    parts.push(translate('Połączono: {0} · ostatni sygnał {1}', { 0: client, 1: localTime(status.heard_at) }));
  } else {
    parts.push(translate('Nasłuch włączony. Czekam na sygnał z programu cyfrowego.'));
  }
  if ((status.logged ?? 0) > 0) parts.push(translate('Odebrano: {0}, ostatnia {1}', { 0: status.logged, 1: status.last ?? '' }));
  if ((status.duplicates ?? 0) > 0) parts.push(translate('pominięte duplikaty: {0}', { 0: status.duplicates }));
  return { text: parts.join(' · '), warning: false };
}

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

// Who was heard, and whether it is still there: connected while its
// datagrams come, closed once it said so, silent after three missed
// heartbeats (killed, or its computer left the network).
function heardLine(status: WsjtxStatus): string {
  if (status.heard_at === undefined || status.heard_at === null) {
    return translate('Nasłuch włączony. Czekam na sygnał z programu cyfrowego.');
  }
  const when = localTime(status.heard_at);
  const client = [status.client ?? '', status.version ?? ''].filter((p) => p !== '').join(' ');
  const name = status.client ?? '';
  switch (status.connection) {
    case 'closed':
      return name !== ''
        ? translate('{0} zamknięty · ostatni sygnał {1}', { 0: name, 1: when })
        : translate('Program zamknięty · ostatni sygnał {0}', { 0: when });
    case 'silent':
      return name !== '' ? translate('Brak sygnału z {0} od {1}', { 0: name, 1: when }) : translate('Brak sygnału od {0}', { 0: when });
    default:
      return client !== ''
        ? translate('Połączono: {0} · ostatni sygnał {1}', { 0: client, 1: when })
        : translate('Połączono · ostatni sygnał {0}', { 0: when });
  }
}

// The line under the switch: the error, else who was heard and what was
// received.
export function statusLine(status: WsjtxStatus | null | undefined): { text: string; warning: boolean } | null {
  if (!status) return null;
  if (status.error) return { text: status.error, warning: true };
  const parts: string[] = [heardLine(status)];
  if ((status.logged ?? 0) > 0) parts.push(translate('Odebrano: {0}, ostatnia {1}', { 0: status.logged, 1: status.last ?? '' }));
  if ((status.duplicates ?? 0) > 0) parts.push(translate('pominięte duplikaty: {0}', { 0: status.duplicates }));
  return { text: parts.join(' · '), warning: false };
}

// Datagrams that came from another computer to this one's own address are
// not taken (only the group is heard from the network): what to set on
// that computer so that its contacts arrive. A program on this computer
// that sent to its own network address is told as this computer's.
export function refusedLine(status: WsjtxStatus | null | undefined, group: string): string | null {
  if (!status?.refused || !status.refused_from) return null;
  if (status.refused_local) {
    return translate(
      'Odrzucono dane z tego komputera ({0}): przyszły na jego adres w sieci, a z sieci odbierana jest tylko grupa multicast. Na tym komputerze ustaw w WSJT-X lub JTDX (Settings → Reporting) UDP Server {1} albo 127.0.0.1.',
      { 0: status.refused_from, 1: group.trim() },
    );
  }
  return translate(
    'Odrzucono dane z {0}: przyszły na adres tego komputera, a z sieci odbierana jest tylko grupa multicast. Na komputerze {0} ustaw w WSJT-X lub JTDX (Settings → Reporting) UDP Server {1} i zaznacz w „Outgoing interfaces” jego kartę sieciową.',
    { 0: status.refused_from, 1: group.trim() },
  );
}

// What the LoTW tab reads from its answers and how it words them.
import type { ReviewAnswers } from '../../bridge';
import type { LotwAccount, LotwLooseRow as LotwLooseItem, LotwSendingView, LotwSendRow, UnpairedRow, WaitingCall } from '../../generated/records';
import { formatNumber, translate } from '../../i18n';
import { contactLine, list, looseLine, storedAnswer } from './forms';
import { ambiguousLine, type AmbiguousItem } from './ServiceCard';

export type { LotwAccount, LotwReceiveResult, LotwSendingView, LotwSendRow, StationLocation, WaitingCall } from '../../generated/records';

export type { LotwLooseItem };

// A stored answer of an older shape may lack the station.
export type UnpairedItem = Omit<UnpairedRow, 'station'> & Partial<Pick<UnpairedRow, 'station'>>;

// The review lists, each item already a line.
export type ReviewLines = {
  ambiguous: string[];
  unpaired: string[];
  loose: string[];
  unreadable: string[];
};

export const hasTqsl = (view: LotwSendingView | null): boolean => !!view?.tqsl;

// The location each own callsign starts with: the one TQSL proposes, or none.
export function initialChoices(view: LotwSendingView): Record<string, string> {
  return Object.fromEntries(view.calls.map((c) => [c.call, c.location ?? '']));
}

// The callsigns that get a location choice: all of them when TQSL knows more
// than one location, else those it proposes none for.
export function callsToChoose(view: LotwSendingView): WaitingCall[] {
  if (view.locations.length > 1) return view.calls;
  return view.calls.filter((c) => !c.location);
}

// A callsign left at "not now" neither counts nor goes to TQSL.
export function chosenLocations(choices: Readonly<Record<string, string>>): Record<string, string> {
  return Object.fromEntries(Object.entries(choices).filter(([, location]) => location !== ''));
}

export function waitingToSend(view: LotwSendingView | null, choices: Readonly<Record<string, string>>): number {
  if (!view) return 0;
  return view.calls.reduce((n, c) => n + ((choices[c.call] ?? '') !== '' ? c.waiting : 0), 0);
}

// Every contact that waits for LoTW, whatever its location choice.
export const waitingTotal = (view: LotwSendingView | null): number => (view ? view.calls.reduce((n, c) => n + c.waiting, 0) : 0);

export const hasSince = (accounts: readonly LotwAccount[]): boolean => accounts.some((a) => !!a.since);

// The line reads neither row's location.
export function sendLine(rows: readonly Omit<LotwSendRow, 'location'>[]): string {
  if (rows.length === 0) return translate('Nic do wysłania.');
  return rows
    .map((r) => {
      if (r.error) return translate('{0}: nie wysłano — {1}', { 0: r.call, 1: r.error });
      const sent = formatNumber(r.sent);
      return r.skipped
        ? translate('{0}: wysłano {1}, część LoTW już miał', { 0: r.call, 1: sent })
        : translate('{0}: wysłano {1}', { 0: r.call, 1: sent });
    })
    .join(' · ');
}

// The lists of a receive answer, fresh or stored; a stored answer of another
// shape gives empty lists.
export function lotwReviewLines(answer: unknown): ReviewLines {
  const a = storedAnswer<ReviewAnswers['lotw']>(answer);
  return {
    ambiguous: list<AmbiguousItem>(a.ambiguous).map(ambiguousLine),
    unpaired: list<UnpairedItem>(a.unpaired).map((u) => `${u.station ?? ''} ↔ ${contactLine(u)}`),
    loose: list<LotwLooseItem>(a.loose).map((l) => looseLine(l.logged_call, l.lotw_call, l)),
    unreadable: list<unknown>(a.unreadable).map(String),
  };
}

// What the eQSL tab reads from its answers and how it words them.
import type { EqslAccount, EqslReceiveResult, EqslUploadResult, RejectedRow } from '../../generated/records';
import { contactLine, list, looseLine } from './forms';
import { ambiguousLine, type AmbiguousItem } from './ServiceCard';

export type { EqslAccount, EqslReceiveResult, EqslUploadResult, RejectedRow } from '../../generated/records';

export interface EqslCardRow {
  card_call?: string;
  logged_call?: string;
  call?: string;
  start_utc: string;
  band: string;
  mode: string;
}

export function accountLine(accounts: readonly EqslAccount[]): string {
  return accounts.map((a) => (a.nickname ? `${a.user} · QTH ${a.nickname}` : a.user)).join(', ');
}

// A count; a list of the set-aside contacts is counted too.
export const otherStation = (result: Omit<EqslUploadResult, 'other_station'> & { other_station: number | unknown[] }): number =>
  Array.isArray(result.other_station) ? result.other_station.length : (result.other_station ?? 0);

export type EqslReviewLines = {
  refused: string[];
  ambiguous: string[];
  unpaired: string[];
  loose: string[];
};

// The refused records of the last send, then the lists of a receive answer
// (fresh or stored; another shape gives empty lists).
export function eqslReviewLines(sent: EqslUploadResult | null, answer: unknown): EqslReviewLines {
  const a = (answer && typeof answer === 'object' ? answer : {}) as Partial<Record<keyof EqslReceiveResult, unknown>>;
  const cardCall = (r: EqslCardRow) => r.call ?? r.card_call ?? '';
  return {
    refused: list<RejectedRow>(sent?.rejected).map((r) => `${r.call} — ${r.reason}`),
    ambiguous: list<AmbiguousItem>(a.ambiguous).map(ambiguousLine),
    unpaired: list<EqslCardRow>(a.unpaired).map((r) => contactLine({ ...r, call: cardCall(r) })),
    loose: list<EqslCardRow>(a.loose).map((r) => looseLine(r.logged_call ?? '', r.card_call ?? '', r)),
  };
}

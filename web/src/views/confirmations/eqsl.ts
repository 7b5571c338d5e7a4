// What the eQSL tab reads from its answers and how it words them.
import { contactLine, list, looseLine } from './forms';
import { ambiguousLine, type AmbiguousItem } from './ServiceCard';

export interface EqslAccount {
  user: string;
  nickname: string;
}

export interface RejectedRow {
  id?: string;
  call: string;
  reason: string;
}

export interface EqslUploadResult {
  added: number;
  duplicates: number;
  // A count; a list of the set-aside contacts is counted too.
  other_station: number | unknown[];
  rejected: RejectedRow[];
}

export interface EqslCardRow {
  card_call?: string;
  logged_call?: string;
  call?: string;
  start_utc: string;
  band: string;
  mode: string;
}

export interface EqslReceiveResult {
  cards: number;
  confirmed: number;
  already: number;
  unpaired: EqslCardRow[];
  loose: EqslCardRow[];
  ambiguous: AmbiguousItem[];
}

export function accountLine(accounts: readonly EqslAccount[]): string {
  return accounts.map((a) => (a.nickname ? `${a.user} · QTH ${a.nickname}` : a.user)).join(', ');
}

export const otherStation = (result: EqslUploadResult): number =>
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

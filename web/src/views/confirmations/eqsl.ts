// What the eQSL tab reads from its answers and how it words them.
import type { ReviewAnswers } from '../../bridge';
import type { EqslAccount, EqslLooseRow, EqslUploadResult, RejectedRow, UnpairedRow } from '../../generated/records';
import { contactLine, list, looseLine, storedAnswer } from './forms';
import { ambiguousLine, type AmbiguousItem } from './ServiceCard';

export type { EqslAccount, EqslReceiveResult, EqslUploadResult, RejectedRow } from '../../generated/records';

// A card of a receive answer: an unpaired one names the call in `call`, a
// loose one in `card_call`, and a stored answer of an older shape may name an
// unpaired one's in `card_call` too.
export type EqslCardRow = Pick<EqslLooseRow, 'start_utc' | 'band' | 'mode'> &
  Partial<Pick<EqslLooseRow, 'card_call' | 'logged_call'> & Pick<UnpairedRow, 'call'>>;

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
  const a = storedAnswer<ReviewAnswers['eqsl']>(answer);
  const cardCall = (r: EqslCardRow) => r.call ?? r.card_call ?? '';
  return {
    refused: list<RejectedRow>(sent?.rejected).map((r) => `${r.call} — ${r.reason}`),
    ambiguous: list<AmbiguousItem>(a.ambiguous).map(ambiguousLine),
    unpaired: list<EqslCardRow>(a.unpaired).map((r) => contactLine({ ...r, call: cardCall(r) })),
    loose: list<EqslCardRow>(a.loose).map((r) => looseLine(r.logged_call ?? '', r.card_call ?? '', r)),
  };
}

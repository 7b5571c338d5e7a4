// QSL files exchanged with the other station: which entries of a received
// file's preview pair with which contact of this log, and the words of the
// tab.
import { currentContact, variantHeads, type QsoView } from '../../bridge';
import type { QslPreviewEntry, QsoClaim, SelectionForm } from '../../generated/records';
import { formatNumber, plural, translate } from '../../i18n';
import { distinct, secondTime } from './forms';

// The back end reads at most this much of a received file.
export const MAX_QSL_BYTES = 2 * 1024 * 1024;

// The contact chosen for each entry, by digest; '' or absent: none.
export type QslChoices = Readonly<Record<string, string>>;

// Contacts of this log that confirmed together, the reply to one station.
export interface ReplyGroup {
  call: string;
  ids: string[];
}

// Each entry with one candidate is paired with it, unless that contact is
// also the sole candidate of another entry: then the operator chooses.
export function preChoices(entries: readonly QslPreviewEntry[]): Record<string, string> {
  const sole = entries.filter((e) => e.candidates.length === 1).map((e) => e.candidates[0]!.id);
  const choices: Record<string, string> = {};
  for (const entry of entries) {
    if (entry.candidates.length !== 1) continue;
    const id = entry.candidates[0]!.id;
    if (sole.filter((s) => s === id).length === 1) choices[entry.digest] = id;
  }
  return choices;
}

// The pairs to accept, in the file's order; a choice that is not among the
// entry's candidates counts as none.
export function selectedPairs(entries: readonly QslPreviewEntry[], choices: QslChoices): SelectionForm[] {
  const pairs: SelectionForm[] = [];
  for (const entry of entries) {
    const id = choices[entry.digest];
    const view = id ? entry.candidates.find((c) => c.id === id) : undefined;
    if (view) pairs.push({ digest: entry.digest, qso: view.id, expected_heads: variantHeads(view) });
  }
  return pairs;
}

// One contact chosen for two entries.
export function repeatedChoice(pairs: readonly SelectionForm[]): boolean {
  return new Set(pairs.map((p) => p.qso)).size !== pairs.length;
}

// The confirmed contacts grouped by the callsign of the other station, in
// the order they came; an id the preview does not hold has no callsign.
export function replyGroups(confirmed: readonly string[], entries: readonly QslPreviewEntry[]): ReplyGroup[] {
  const views = new Map(entries.flatMap((e) => e.candidates.map((c) => [c.id, c] as const)));
  const groups: ReplyGroup[] = [];
  for (const id of confirmed) {
    const view = views.get(id);
    const call = (view && currentContact(view)?.call) ?? '';
    const group = groups.find((g) => g.call === call);
    if (group) group.ids.push(id);
    else groups.push({ call, ids: [id] });
  }
  return groups;
}

// The other stations of the ticked rows, as the folder save groups them.
export const rowStations = (rows: readonly QsoView[]) =>
  distinct(rows.map((r) => (currentContact(r)?.call ?? '').trim().toUpperCase()).filter(Boolean));

export function claimLine(claim: QsoClaim): string {
  return `${claim.issuer_callsign} ↔ ${claim.counterparty_callsign} · ${secondTime(claim.start_utc)} UTC · ${claim.band} ${claim.mode}`;
}

export const saveFilesLabel = (stations: number) =>
  translate('Zapisz pliki QSL… ({0})', { 0: plural(stations, 'korespondent', 'korespondentów', 'korespondentów') });

export const savedFilesNotice = (files: number) =>
  translate('Zapisano {0}. Przekaż każdy plik jego korespondentowi.', { 0: plural(files, 'plik', 'pliki', 'plików') });

export const savedFileNotice = (name: string) => translate('Zapisano {0}. Przekaż plik korespondentowi.', { 0: name });

export const acceptLabel = (pairs: number) => translate('Przyjmij potwierdzenia ({0})', { 0: formatNumber(pairs) });

export const acceptedNotice = (ids: number) =>
  translate('Potwierdzono QSO: {0}. Jeśli nie wysłałeś jeszcze własnego pliku, zapisz odpowiedź.', { 0: formatNumber(ids) });

export const replyLabel = (groups: readonly ReplyGroup[], group: ReplyGroup) =>
  groups.length === 1 ? translate('Zapisz plik odpowiedzi…') : translate('Zapisz odpowiedź dla {0}…', { 0: group.call });

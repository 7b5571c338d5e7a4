// The log screen's rules that hold no state: paging and the offset after
// deletions, the sort toggle, facet labels, the filter in force, the
// selection sent with actions, and what each table cell shows.
// Cases: logLogic.test.ts.
import { currentContact, withContactDefaults, type Contact, type QsoView } from '../../bridge';
import type { ContactSelection, Facet, LogFilter, LogPage, RowsReply, SortKey } from '../../bridge/log';
import { formatNumber, translate } from '../../i18n';

export const PAGE_SIZES = [25, 50, 100, 250, 500, 1000] as const;

// Where a page reply sends the offset: the start of the last page when the
// offset lies at or past the total (contacts were removed meanwhile), else
// null (the reply applies).
export function correctedOffset(offset: number, total: number, pageSize: number): number | null {
  if (offset <= 0 || offset < total) return null;
  return Math.max(0, Math.ceil(total / pageSize) - 1) * pageSize;
}

export const pageCount = (total: number, pageSize: number) => Math.max(1, Math.ceil(total / pageSize));

export function shownRange(offset: number, rows: number, total: number): string {
  return translate('{0}–{1} z {2}', {
    0: formatNumber(total === 0 ? 0 : offset + 1),
    1: formatNumber(offset + rows),
    2: formatNumber(total),
  });
}

export interface SortState {
  sort: SortKey;
  descending: boolean;
}

export function nextSort(current: SortState, column: SortKey): SortState {
  if (current.sort === column) return { sort: column, descending: !current.descending };
  return { sort: column, descending: column === 'time' };
}

export interface FilterState {
  query: string;
  onlyNew: boolean;
  confirmation: '' | 'confirmed' | 'unconfirmed';
  bands: string[];
  modes: string[];
  activities: string[];
  focusIds?: string[] | null;
  day?: string | null;
}

export function filterInForce(f: FilterState): LogFilter {
  const filter: LogFilter = {
    query: f.query,
    only_new: f.onlyNew,
    unconfirmed: f.confirmation === 'unconfirmed',
    confirmed: f.confirmation === 'confirmed',
    bands: f.bands,
    modes: f.modes,
    activities: f.activities,
  };
  if (f.focusIds) filter.ids = f.focusIds;
  if (f.day) filter.day = f.day;
  return filter;
}

// A search or any filter other than the focus is set.
export const narrowed = (f: FilterState) =>
  f.query.trim() !== '' || f.onlyNew || f.confirmation !== '' || f.bands.length + f.modes.length + f.activities.length > 0 || !!f.day;

export const utcDay = (now: Date = new Date()) => now.toISOString().slice(0, 10);

export interface Selection {
  ids: string[];
  all: boolean;
}

export const selectedCount = (s: Selection, total: number) => (s.all ? total : s.ids.length);

export const selectionToSend = (s: Selection, filter: LogFilter): ContactSelection => (s.all ? { filter } : { ids: s.ids });

// Unticking one row of the all-in-filter mode leaves the page's other rows.
export function toggleRow(s: Selection, id: string, pageIds: readonly string[]): Selection {
  if (s.all) return { all: false, ids: pageIds.filter((x) => x !== id) };
  return s.ids.includes(id) ? { all: false, ids: s.ids.filter((x) => x !== id) } : { all: false, ids: [...s.ids, id] };
}

// After a reply: the ids still on the page when the load key is the same,
// nothing when it changed.
export function keptSelection(s: Selection, sameKey: boolean, rows: readonly QsoView[]): Selection {
  if (!sameKey) return { ids: [], all: false };
  const present = new Set(rows.map((r) => r.id));
  return { all: s.all, ids: s.ids.filter((id) => present.has(id)) };
}

// ---- facets ----------------------------------------------------------------

export const facetLabel = (f: Facet) => f.label || f.name || translate('bez profilu');
const same = (a: string, b: string) => a.toLowerCase() === b.toLowerCase();
export const facetChosen = (chosen: readonly string[], name: string) => chosen.some((c) => same(c, name));
export const toggleFacet = (chosen: readonly string[], name: string) =>
  facetChosen(chosen, name) ? chosen.filter((c) => !same(c, name)) : [...chosen, name];

export function facetButtonText(label: string, chosen: readonly string[], facets: readonly Facet[]): string {
  if (chosen.length === 0) return label;
  if (chosen.length > 3) return `${label}: ${chosen.length}`;
  const names = chosen.map((c) => {
    const f = facets.find((x) => same(x.name, c));
    return f ? facetLabel(f) : c || translate('bez profilu');
  });
  return `${label}: ${names.join(', ')}`;
}

// ---- cells -------------------------------------------------------------------

// The contact a row shows: the current one, or for a contact in the trash
// the last one it had.
export function rowContact(row: QsoView, remembered?: RowsReply['remembered']): Contact | undefined {
  const current = currentContact(row);
  if (current) return current;
  const last = remembered?.[row.id];
  return last ? withContactDefaults(last) : undefined;
}

const field = (c: Contact, name: string) => (c.fields ?? {})[name] ?? '';
const dash = (v: string | undefined | null) => (v && v.trim() ? v : '—');

export function reportsText(c: Contact): string {
  if (field(c, 'SWL') === 'Y') return dash(c.rst_sent);
  return `${dash(c.rst_sent)}/${dash(c.rst_rcvd)}`;
}

export function referencesText(c: Contact): string {
  const parts = c.references.map((r) => (r.side === 'local' ? translate('Moja {0}: {1}', { 0: r.program, 1: r.code }) : `${r.program}: ${r.code}`));
  return parts.length ? parts.join(' · ') : '—';
}

export function programReferenceText(c: Contact, program: string, side: 'local' | 'remote'): string {
  const codes = c.references.filter((r) => r.program === program && r.side === side).map((r) => r.code);
  return codes.length ? codes.join(' · ') : '—';
}

export const cellField = (c: Contact, name: string) => dash(field(c, name));

// ---- confirmation marks ---------------------------------------------------------

export type MarkState = 'confirmed' | 'stale' | 'sent' | 'none';
export interface Mark {
  letter: string;
  name: string;
  longName: string;
  state: MarkState;
}

const received = (v: string) => v === 'Y' || v === 'V';

export function confirmationMarks(row: QsoView, c: Contact | undefined, labels: readonly string[], page: LogPage): Mark[] {
  const stale = new Set(row.stale ?? []);
  const f = (n: string) => (c ? field(c, n).trim().toUpperCase() : '');
  const state = (confirmed: boolean, staleKey: string | null, sent = false): MarkState =>
    confirmed ? (staleKey && stale.has(staleKey) ? 'stale' : 'confirmed') : sent ? 'sent' : 'none';
  const marks: Mark[] = [
    { letter: 'Q', name: 'QSL', longName: translate('karta QSL'), state: state(received(f('QSL_RCVD')), null, f('QSL_SENT') === 'Y') },
    { letter: 'L', name: 'LoTW', longName: 'LoTW', state: state(received(f('LOTW_QSL_RCVD')), 'lotw_rcvd') },
    { letter: 'e', name: 'eQSL', longName: 'eQSL', state: state(received(f('EQSL_QSL_RCVD')), 'eqsl_rcvd') },
  ];
  if (page === 'active') {
    marks.push({ letter: 'R', name: 'QRZ', longName: 'QRZ Logbook', state: state(labels.includes('QRZ'), 'qrz_rcvd') });
    marks.push({ letter: 'P', name: translate('Plik'), longName: translate('plik QSL z korvalea'), state: state(labels.includes('Plik'), null) });
  }
  return marks;
}

export function markStateText(s: MarkState): string {
  switch (s) {
    case 'confirmed':
      return translate('potwierdzone');
    case 'stale':
      return translate('potwierdzone przed poprawką — do wysłania jeszcze raz');
    case 'sent':
      return translate('moja wysłana, czeka');
    case 'none':
      return translate('brak');
  }
}

export const markLines = (marks: readonly Mark[]) => marks.map((m) => `${m.letter} · ${m.longName}: ${markStateText(m.state)}`).join('\n');

export const confirmedNames = (marks: readonly Mark[]) => marks.filter((m) => m.state === 'confirmed' || m.state === 'stale').map((m) => m.name);

// The file name of a saved path: after its last slash or backslash.
export const fileName = (path: string) => path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);

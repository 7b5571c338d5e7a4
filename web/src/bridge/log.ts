// The log screen's requests: pages of rows, the actions on a selection, the
// trash, a contact's history and its edits. Shapes: the `rows`, selection and
// contact requests of the back end (core/src/requests/request.hpp).
import type { Qso, QsoView } from '../generated/records';
import { desktopRequest } from '.';

export type LogPage = 'active' | 'trash' | 'conflicts';
export type SortKey = 'time' | 'call' | 'band' | 'mode';

export interface LogFilter {
  query: string;
  only_new: boolean;
  unconfirmed: boolean;
  confirmed?: boolean;
  bands?: string[];
  modes?: string[];
  activities?: string[];
  ids?: string[];
  day?: string;
}

// The filter that sets no condition.
export const NEUTRAL_FILTER: LogFilter = Object.freeze({ query: '', only_new: false, unconfirmed: false }) as LogFilter;

export type ContactSelection = { ids: string[] } | { filter: LogFilter };

export interface Facet {
  name: string;
  count: number;
  label?: string;
}

export interface RowsReply {
  total: number;
  rows: QsoView[];
  confirmations: Record<string, string[]>;
  news?: Record<string, string[]>;
  remembered?: Record<string, Qso>;
  bands: Facet[];
  modes: Facet[];
  activities: Facet[];
}

export interface RowsQuery {
  page: LogPage;
  filter: LogFilter;
  sort: SortKey;
  descending: boolean;
  offset: number;
  limit: number;
  grid?: string;
}

export function rowsRequest(q: RowsQuery) {
  return {
    command: 'rows',
    page: q.page,
    sort: q.sort,
    descending: q.descending,
    offset: q.offset,
    limit: q.limit,
    ...q.filter,
    ...(q.grid ? { grid: q.grid } : {}),
  };
}

export const loadRows = (q: RowsQuery) => desktopRequest<RowsReply>(rowsRequest(q));

export interface SelectionOutcome {
  changed: number;
  unchanged: number;
  dry_run: boolean;
  ids?: string[];
}

export const trashContactsRequest = (selection: ContactSelection) => ({ command: 'trash_contacts', selection });
export const assignActivityRequest = (selection: ContactSelection, activity: string | null) => ({
  command: 'assign_activity',
  selection,
  dry_run: false,
  activity,
});
export const restoreContactsRequest = (ids: string[]) => ({ command: 'restore_contacts', ids });
export const purgeContactsRequest = (ids: string[]) => ({ command: 'purge_contacts', ids });
export const emptyTrashRequest = () => ({ command: 'empty_trash' });

// The count an action's reply reports: changed, else restored, else erased.
export function actionCount(reply: unknown): number {
  const r = (reply ?? {}) as Record<string, unknown>;
  for (const key of ['changed', 'restored', 'erased']) if (typeof r[key] === 'number') return r[key] as number;
  return 0;
}

// ---- one contact ----------------------------------------------------------

export interface HistoryEvent {
  event_id?: string;
  device_id?: string;
  recorded_at?: string;
  change?: { kind: string; qso?: Qso };
  [key: string]: unknown;
}

export const loadHistory = (id: string) => desktopRequest<HistoryEvent[]>({ command: 'history', id });

export const saveRequest = (id: string | null, qso: Qso, expectedHeads: string[], restore: boolean) => ({
  command: 'save',
  ...(id ? { id } : {}),
  qso,
  expected_heads: expectedHeads,
  restore,
});
export const deleteRequest = (id: string, expectedHeads: string[]) => ({ command: 'delete', id, expected_heads: expectedHeads });
export const purgeRequest = (id: string, expectedHeads: string[]) => ({ command: 'purge', id, expected_heads: expectedHeads });

// One contest of the log, grouped by the back end, with the categories it
// suggests from the contacts.
export interface ContestSession {
  contest: string;
  start: string;
  count: number;
  suggested?: Partial<Record<'category_operator' | 'category_band' | 'category_mode' | 'category_power' | 'location', string>>;
}

export const loadContestSessions = () => desktopRequest<ContestSession[]>({ command: 'contest_sessions' });

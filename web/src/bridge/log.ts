// The log screen's requests: pages of rows, the actions on a selection, the
// trash, a contact's history and its edits. Shapes: the `rows`, selection and
// contact requests of the back end (core/src/requests/request.hpp).
import type { ContactSelection, FilterFacet, LogFilterForm, QsoForm, RowsPage, RowsSort } from '../generated/records';
import { desktopRequest } from '.';
import type { Request } from './requests';

export type { ContactSelection, ContestSession, MapRowsReply, RowsReply, SelectionOutcome } from '../generated/records';
export type LogPage = RowsPage;
export type SortKey = RowsSort;
export type LogFilter = LogFilterForm;
export type Facet = FilterFacet;

// The filter that sets no condition.
export const NEUTRAL_FILTER: LogFilter = Object.freeze({ query: '', only_new: false, unconfirmed: false }) as LogFilter;

export interface RowsQuery {
  page: LogPage;
  filter: LogFilter;
  sort: SortKey;
  descending: boolean;
  offset: number;
  limit: number;
  grid?: string;
}

export function rowsRequest(q: RowsQuery): Request<'rows'> {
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

// A pending page (the log not yet read) is asked for again, which waits for
// the whole log: the log screen shows its counts and marks with its rows.
export const loadRows = (q: RowsQuery) => desktopRequest(rowsRequest(q)).then((r) => (r.pending ? desktopRequest(rowsRequest(q)) : r));

// The stations of the whole filter, for the map.
export const loadMapRows = (filter: LogFilter) => desktopRequest({ command: 'map_rows', filter });

export const trashContactsRequest = (selection: ContactSelection): Request<'trash_contacts'> => ({ command: 'trash_contacts', selection });
export const assignActivityRequest = (selection: ContactSelection, activity: string | null): Request<'assign_activity'> => ({
  command: 'assign_activity',
  selection,
  dry_run: false,
  activity,
});
export const restoreContactsRequest = (ids: string[]): Request<'restore_contacts'> => ({ command: 'restore_contacts', ids });
export const purgeContactsRequest = (ids: string[]): Request<'purge_contacts'> => ({ command: 'purge_contacts', ids });
export const emptyTrashRequest = (): Request<'empty_trash'> => ({ command: 'empty_trash' });

// The count an action's reply reports: changed, else restored, else erased.
export function actionCount(reply: unknown): number {
  const r = (reply ?? {}) as Record<string, unknown>;
  for (const key of ['changed', 'restored', 'erased']) if (typeof r[key] === 'number') return r[key] as number;
  return 0;
}

// ---- one contact ----------------------------------------------------------

export const loadHistory = (id: string) => desktopRequest({ command: 'history', id });

export const saveRequest = (id: string | null, qso: QsoForm, expectedHeads: string[], restore: boolean): Request<'save'> => ({
  command: 'save',
  ...(id ? { id } : {}),
  qso,
  expected_heads: expectedHeads,
  restore,
});
export const deleteRequest = (id: string, expectedHeads: string[]): Request<'delete'> => ({ command: 'delete', id, expected_heads: expectedHeads });
export const purgeRequest = (id: string, expectedHeads: string[]): Request<'purge'> => ({ command: 'purge', id, expected_heads: expectedHeads });

export const loadContestSessions = () => desktopRequest({ command: 'contest_sessions' });

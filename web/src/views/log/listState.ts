// The state of one contact list on the log screen, kept in one reducer
// because it moves together: every change of search, filter, sort or page
// size starts again at the first page, a new list drops what belonged to the
// old one, and a loaded page brings its rows, total, kept selection and the
// refreshed open row at once. Cases: listState.test.ts.
import type { QsoView } from '../../bridge';
import type { LogPage, RowsReply, SortKey } from '../../bridge/log';
import type { PresetView } from '../../bridge/snapshot';
import { keptSelection, nextSort, utcDay, type FilterState, type Selection, type SortState } from './logLogic';

// An action waiting for the operator's yes.
export type Pending = { kind: 'trash' } | { kind: 'assign'; preset: PresetView | null } | { kind: 'erase' } | { kind: 'empty' };

// The narrowing choices that start again at the first page when changed.
export type Narrowing = Pick<FilterState, 'bands' | 'modes' | 'activities' | 'confirmation' | 'onlyNew'>;

export interface ListState extends Narrowing {
  shownPage: LogPage;
  // What the search box holds, and the search in force after the pause.
  typed: string;
  query: string;
  sort: SortState;
  offset: number;
  pageSize: number;
  today: boolean;
  day: string;
  selection: Selection;
  pending: Pending | null;
  reply: RowsReply | null;
  total: number;
  loaded: boolean;
  loading: boolean;
  error: string;
  // Bumped to load the same page again.
  reload: number;
  opened: QsoView | null;
  acting: boolean;
  feedback: string;
}

export type ListAction =
  | { type: 'page'; page: LogPage }
  | { type: 'type'; text: string }
  | { type: 'search'; query: string }
  | { type: 'sort'; column: SortKey }
  | { type: 'offset'; offset: number }
  | { type: 'page-size'; size: number }
  | { type: 'today' }
  | { type: 'day'; day: string }
  | { type: 'narrow'; patch: Partial<Narrowing> }
  | { type: 'focus-cleared' }
  | { type: 'select'; selection: Selection }
  | { type: 'ask'; pending: Pending | null }
  | { type: 'loading' }
  | { type: 'loaded'; reply: RowsReply; same: boolean }
  | { type: 'load-failed'; error: string }
  | { type: 'reload' }
  | { type: 'open'; row: QsoView | null }
  | { type: 'act' }
  | { type: 'acted'; feedback: string }
  | { type: 'act-failed'; feedback: string }
  | { type: 'feedback'; text: string };

const NO_SELECTION: Selection = { ids: [], all: false };

export function initialList(page: LogPage, search: string): ListState {
  return {
    shownPage: page,
    typed: search,
    query: search,
    sort: { sort: 'time', descending: true },
    offset: 0,
    pageSize: 25,
    today: false,
    day: utcDay(),
    bands: [],
    modes: [],
    activities: [],
    confirmation: '',
    onlyNew: false,
    selection: NO_SELECTION,
    pending: null,
    reply: null,
    total: 0,
    loaded: false,
    loading: true,
    error: '',
    reload: 0,
    opened: null,
    acting: false,
    feedback: '',
  };
}

export function listReducer(state: ListState, action: ListAction): ListState {
  switch (action.type) {
    case 'page':
      return {
        ...state,
        shownPage: action.page,
        offset: 0,
        selection: { ...state.selection, all: false },
        pending: null,
        opened: null,
      };
    case 'type':
      return { ...state, typed: action.text };
    case 'search':
      return { ...state, query: action.query, offset: 0 };
    case 'sort':
      return { ...state, sort: nextSort(state.sort, action.column), offset: 0 };
    case 'offset':
      return { ...state, offset: action.offset };
    case 'page-size':
      return { ...state, pageSize: action.size, offset: 0 };
    case 'today':
      return { ...state, today: !state.today, offset: 0 };
    case 'day':
      return { ...state, day: action.day };
    case 'narrow':
      return { ...state, ...action.patch, offset: 0 };
    case 'focus-cleared':
      return { ...state, offset: 0 };
    case 'select':
      return { ...state, selection: action.selection, pending: null };
    case 'ask':
      return { ...state, pending: action.pending };
    case 'loading':
      return { ...state, loading: true, error: '' };
    case 'loaded': {
      const { reply } = action;
      const opened = state.opened ? (reply.rows.find((x) => x.id === state.opened!.id) ?? state.opened) : state.opened;
      return {
        ...state,
        reply,
        selection: keptSelection(state.selection, action.same, reply.rows),
        error: '',
        total: reply.total,
        loading: false,
        loaded: true,
        opened,
      };
    }
    case 'load-failed':
      return { ...state, error: action.error, loading: false };
    case 'reload':
      return { ...state, reload: state.reload + 1 };
    case 'open':
      return { ...state, opened: action.row };
    case 'act':
      return { ...state, acting: true, feedback: '' };
    case 'acted':
      return { ...state, acting: false, feedback: action.feedback, selection: NO_SELECTION, pending: null, reload: state.reload + 1 };
    case 'act-failed':
      return { ...state, acting: false, feedback: action.feedback, pending: null };
    case 'feedback':
      return { ...state, feedback: action.text };
  }
}

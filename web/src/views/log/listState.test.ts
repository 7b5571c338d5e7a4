import { describe, expect, it } from 'vitest';

import type { RowsReply } from '../../bridge/log';
import { viewOf } from '../shared/fixtures';
import { initialList, listReducer, type ListAction, type ListState } from './listState';

const row = (id: string, note = '') => viewOf(id, {}, { call: 'SP1AA', comment: note });
const reply = (ids: string[], total = ids.length): RowsReply => ({
  total,
  rows: ids.map((id) => row(id)),
  confirmations: {},
  bands: [],
  modes: [],
  activities: [],
});

// On page three, with two rows chosen and an action waiting.
const busyList = (): ListState => ({
  ...initialList('active', ''),
  offset: 50,
  selection: { ids: ['a', 'b'], all: true },
  pending: { kind: 'trash' },
  opened: row('a'),
});

describe('the log list state', () => {
  it.each<[string, ListAction]>([
    ['search', { type: 'search', query: 'SP' }],
    ['sort', { type: 'sort', column: 'call' }],
    ['page size', { type: 'page-size', size: 100 }],
    ['today', { type: 'today' }],
    ['band facet', { type: 'narrow', patch: { bands: ['20m'] } }],
    ['confirmation', { type: 'narrow', patch: { confirmation: 'confirmed' } }],
    ['new ones', { type: 'narrow', patch: { onlyNew: true } }],
    ['focus cleared', { type: 'focus-cleared' }],
  ])('a change of %s starts again at the first page and keeps the selection', (_, action) => {
    const next = listReducer(busyList(), action);
    expect(next.offset).toBe(0);
    expect(next.selection).toEqual({ ids: ['a', 'b'], all: true });
  });

  it('typing alone does not move the page; the search after the pause does', () => {
    const typed = listReducer(busyList(), { type: 'type', text: 'SP5' });
    expect([typed.typed, typed.query, typed.offset]).toEqual(['SP5', '', 50]);
  });

  it('a sort on the same column turns it; another column starts in its own order', () => {
    const turned = listReducer(initialList('active', ''), { type: 'sort', column: 'time' });
    expect(turned.sort).toEqual({ sort: 'time', descending: false });
    expect(listReducer(turned, { type: 'sort', column: 'call' }).sort).toEqual({ sort: 'call', descending: false });
  });

  it('another list drops the whole-filter choice, the question and the open row, but keeps chosen ids', () => {
    const next = listReducer(busyList(), { type: 'page', page: 'trash' });
    expect(next).toMatchObject({ shownPage: 'trash', offset: 0, selection: { ids: ['a', 'b'], all: false }, pending: null, opened: null });
  });

  it('a new selection withdraws the waiting question', () => {
    expect(listReducer(busyList(), { type: 'select', selection: { ids: [], all: false } }).pending).toBeNull();
  });

  it('a loaded page brings its rows and total, refreshes the open row and keeps it when it is not on the page', () => {
    const start = { ...busyList(), loading: true, error: 'old' };
    const fresh = { ...reply(['a', 'c'], 120), rows: [row('a', 'corrected'), row('c')] };
    const next = listReducer(start, { type: 'loaded', reply: fresh, same: true });
    expect(next).toMatchObject({ total: 120, loading: false, loaded: true, error: '' });
    expect(next.opened).toBe(fresh.rows[0]);
    const away = listReducer({ ...start, opened: row('z') }, { type: 'loaded', reply: fresh, same: true });
    expect(away.opened?.id).toBe('z');
  });

  it('a failed load keeps the rows it had and says why', () => {
    const loaded = listReducer(initialList('active', ''), { type: 'loaded', reply: reply(['a']), same: false });
    const failed = listReducer(listReducer(loaded, { type: 'loading' }), { type: 'load-failed', error: 'gone' });
    expect(failed).toMatchObject({ loading: false, loaded: true, error: 'gone', total: 1 });
    expect(failed.reply?.rows.map((r) => r.id)).toEqual(['a']);
  });

  it('a done action clears the selection and loads again; a refused one keeps the selection', () => {
    const acting = listReducer(busyList(), { type: 'act' });
    expect(acting).toMatchObject({ acting: true, feedback: '' });
    const done = listReducer(acting, { type: 'acted', feedback: 'ok' });
    expect(done).toMatchObject({ acting: false, feedback: 'ok', selection: { ids: [], all: false }, pending: null, reload: 1 });
    const refused = listReducer(acting, { type: 'act-failed', feedback: 'no' });
    expect(refused).toMatchObject({ acting: false, feedback: 'no', selection: { ids: ['a', 'b'], all: true }, pending: null, reload: 0 });
  });
});

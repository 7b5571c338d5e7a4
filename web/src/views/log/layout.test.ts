import { afterEach, describe, expect, it } from 'vitest';

import {
  columnGeometry,
  defaultLayout,
  layoutToSave,
  loadTableLayout,
  programColumns,
  repairLayout,
  shownColumns,
  type ProgramInfo,
  type TableColumn,
} from './layout';

const ids = (columns: readonly TableColumn[]) => columns.map((c) => c.id);
const DEFAULT_IDS = ids(defaultLayout(false).columns);

afterEach(() => localStorage.clear());

describe('stored layouts are repaired', () => {
  it('drops unknown and duplicate ids, restores time and call, clamps widths and places new columns by their neighbour', () => {
    const stored = {
      version: 3,
      density: 'comfortable',
      columns: [
        { id: 'call', visible: false, width: 5 },
        { id: 'time', visible: false, width: 2000, pinned: true },
        { id: 'bogus', visible: true, width: 100 },
        { id: 'call', visible: true, width: 300 },
        { id: 'confirmations', visible: true, width: 70 },
        { id: 'news', visible: true, width: 96 },
        { id: 'note', visible: false, width: 'wide' },
        { id: 7 },
      ],
    };
    const layout = repairLayout(stored, false);
    const byId = Object.fromEntries(layout.columns.map((c) => [c.id, c]));
    expect(byId.call).toMatchObject({ visible: true, width: 64 });
    expect(byId.time).toMatchObject({ visible: true, width: 800, pinned: true });
    expect(byId.confirmations.width).toBe(110);
    expect(byId.news.width).toBe(84);
    expect(byId.note).toMatchObject({ visible: false, width: 200 });
    expect(layout.density).toBe('comfortable');
    // Stored order first; each missing default after its nearest stored predecessor.
    expect(ids(layout.columns)).toEqual([
      'call',
      'with',
      'country',
      'band',
      'mode',
      'reports',
      'grid',
      'distance',
      'state',
      'county',
      'references',
      'time',
      'confirmations',
      'news',
      'note',
    ]);
    expect(new Set(ids(layout.columns))).toEqual(new Set(DEFAULT_IDS));
  });

  it.each([
    ['nothing stored', null],
    ['columns not a list', { columns: {} }],
    ['not an object', 'text'],
  ])('falls back to the default layout: %s', (_, stored) => {
    expect(repairLayout(stored, false)).toEqual(defaultLayout(false));
  });

  it('a distance width of 64 falls back only in layouts older than version 3; unknown density reads compact', () => {
    const columns = [{ id: 'distance', visible: true, width: 64 }];
    expect(repairLayout({ version: 2, columns }, false).columns.find((c) => c.id === 'distance')!.width).toBe(96);
    expect(repairLayout({ version: 3, columns, density: 'tiny' }, false)).toMatchObject({ density: 'compact' });
    expect(repairLayout({ version: 3, columns }, false).columns.find((c) => c.id === 'distance')!.width).toBe(64);
  });

  it('unreadable storage gives the default; a listener logbook starts with `with` visible', () => {
    localStorage.setItem('korvale.table.v2:col', '{not json');
    expect(loadTableLayout('col', false)).toEqual(defaultLayout(false));
    expect(loadTableLayout('col', true).columns.find((c) => c.id === 'with')!.visible).toBe(true);
    expect(loadTableLayout('other', false).columns.find((c) => c.id === 'with')!.visible).toBe(false);
  });
});

describe('program columns', () => {
  const pota: ProgramInfo = { id: 'a', active: true, signed: true, role: 'hunter', reference_program: 'POTA' };
  const pota2: ProgramInfo = { id: 'b', active: true, signed: true, role: 'chaser', reference_program: 'POTA' };
  const sota: ProgramInfo = { id: 'c', active: true, signed: true, role: 'activator', reference_program: 'SOTA' };
  const counted: ProgramInfo = { id: 'd', active: true, signed: true, counted_field: { name: 'CNTY', label: 'County' } };

  it('one column per reference program and side, the later program in the earlier place; only active signed programs', () => {
    const columns = programColumns([
      pota,
      sota,
      pota2,
      counted,
      { ...counted, counted_field: { name: 'CNTY', label: 'Later' } },
      { id: 'x', active: false, signed: true, reference_program: 'WWFF' },
    ]);
    expect(ids(columns)).toEqual(['program:reference:remote:POTA', 'program:reference:local:SOTA', 'program:field:CNTY']);
    expect(columns[2].label).toBe('County');
    expect(ids(defaultLayout(false, [pota]).columns).indexOf('program:reference:remote:POTA')).toBe(DEFAULT_IDS.indexOf('references'));
  });

  it('a column of a switched-off program stays stored, hidden from the table, and comes back in its place on save', () => {
    const withProgram = defaultLayout(false, [pota]);
    const stored = JSON.parse(JSON.stringify(withProgram));
    const without = repairLayout(stored, false, []);
    expect(ids(without.columns)).toContain('program:reference:remote:POTA');
    const listed = shownColumns(without, []);
    expect(ids(listed)).not.toContain('program:reference:remote:POTA');
    const saved = layoutToSave(without, listed.reverse(), 'normal');
    // Its old predecessor (county) is still there: it goes right after it.
    const order = ids(saved.columns);
    expect(order[order.indexOf('county') + 1]).toBe('program:reference:remote:POTA');
  });

  it('saving clamps widths, reading 0 as 64', () => {
    const layout = defaultLayout(false);
    const listed = layout.columns.map((c) => (c.id === 'band' ? { ...c, width: 0 } : c.id === 'note' ? { ...c, width: 5000 } : c));
    const saved = layoutToSave(layout, listed, 'compact');
    expect(saved.columns.find((c) => c.id === 'band')!.width).toBe(64);
    expect(saved.columns.find((c) => c.id === 'note')!.width).toBe(800);
  });
});

describe('geometry', () => {
  it('pinned columns stick after the pinned ones before them; a last note column fills and shrinks to 110', () => {
    const columns = defaultLayout(false).columns.map((c) => ({
      ...c,
      pinned: c.id === 'time' || c.id === 'country',
      width: c.id === 'note' ? 300 : c.width,
    }));
    const { cells, total } = columnGeometry(columns);
    expect(cells.find((c) => c.column.id === 'time')!.left).toBe(0);
    expect(cells.find((c) => c.column.id === 'country')!.left).toBe(140);
    expect(cells.find((c) => c.column.id === 'call')!.left).toBeUndefined();
    const note = cells[cells.length - 1];
    expect(note).toMatchObject({ fill: true, least: 110 });
    expect(total).toBe(cells.reduce((n, c) => n + c.least, 0));
  });
});

import { describe, expect, it } from 'vitest';

import { inPolish, qsoRecord, viewOf } from '../shared/fixtures';
import { distanceText, gridDisplay } from './locator';
import {
  confirmationMarks,
  correctedOffset,
  facetButtonText,
  fileName,
  filterInForce,
  keptSelection,
  markLines,
  nextSort,
  referencesText,
  reportsText,
  rowContact,
  selectionToSend,
  shownRange,
  toggleFacet,
  toggleRow,
  type FilterState,
} from './logLogic';

inPolish();

const qso = qsoRecord;
const view = viewOf;

describe('paging', () => {
  it.each([
    // offset, total, page size -> corrected offset (null: the reply applies)
    [0, 0, 25, null],
    [25, 30, 25, null],
    [50, 50, 25, 25],
    [50, 26, 25, 25],
    [75, 3, 25, 0],
    [100, 0, 25, 0],
    [1000, 1000, 1000, 0],
  ])('offset %i with total %i (page %i) -> %s', (offset, total, size, expected) => {
    expect(correctedOffset(offset, total, size)).toBe(expected);
  });

  it('shows the range, 0 at the start of an empty list', () => {
    expect(shownRange(0, 0, 0)).toBe('0–0 z 0');
    expect(shownRange(25, 25, 60)).toBe('26–50 z 60');
  });

  it('sort: the same column flips, time starts descending, the others ascending', () => {
    expect(nextSort({ sort: 'time', descending: true }, 'time')).toEqual({ sort: 'time', descending: false });
    expect(nextSort({ sort: 'time', descending: true }, 'call')).toEqual({ sort: 'call', descending: false });
    expect(nextSort({ sort: 'call', descending: false }, 'time')).toEqual({ sort: 'time', descending: true });
  });
});

describe('filter and selection', () => {
  const state: FilterState = { query: 'sp', onlyNew: false, confirmation: 'confirmed', bands: ['20m'], modes: [], activities: [] };

  it('the filter carries ids only with a focus and day only with Today', () => {
    expect(filterInForce(state)).toEqual({
      query: 'sp',
      only_new: false,
      unconfirmed: false,
      confirmed: true,
      bands: ['20m'],
      modes: [],
      activities: [],
    });
    expect(filterInForce({ ...state, focusIds: ['a'], day: '2026-03-01' })).toMatchObject({ ids: ['a'], day: '2026-03-01' });
  });

  it('the all-in-filter mode sends the filter, never the page ids', () => {
    const filter = filterInForce(state);
    expect(selectionToSend({ all: true, ids: ['a'] }, filter)).toEqual({ filter });
    expect(selectionToSend({ all: false, ids: ['a'] }, filter)).toEqual({ ids: ['a'] });
  });

  it('unticking a row in the all-in-filter mode leaves the rest of the page', () => {
    expect(toggleRow({ all: true, ids: [] }, 'b', ['a', 'b', 'c'])).toEqual({ all: false, ids: ['a', 'c'] });
    expect(toggleRow({ all: false, ids: ['a'] }, 'a', ['a'])).toEqual({ all: false, ids: [] });
    expect(toggleRow({ all: false, ids: ['a'] }, 'b', ['a', 'b'])).toEqual({ all: false, ids: ['a', 'b'] });
  });

  it('a reply of the same load keeps the ids still on the page; a new load key empties the selection', () => {
    const rows = [view('a'), view('c')];
    expect(keptSelection({ all: false, ids: ['a', 'b'] }, true, rows)).toEqual({ all: false, ids: ['a'] });
    expect(keptSelection({ all: true, ids: ['a'] }, false, rows)).toEqual({ all: false, ids: [] });
  });

  it('facets compare without letter case; the button names up to three choices', () => {
    expect(toggleFacet(['SSB'], 'ssb')).toEqual([]);
    expect(toggleFacet(['SSB'], 'CW')).toEqual(['SSB', 'CW']);
    const facets = [
      { name: '', count: 2 },
      { name: 'p1', count: 1, label: 'Park' },
    ];
    expect(facetButtonText('Profil', ['', 'P1'], facets)).toBe('Profil: bez profilu, Park');
    expect(facetButtonText('Pasmo', ['a', 'b', 'c', 'd'], [])).toBe('Pasmo: 4');
    expect(facetButtonText('Pasmo', [], [])).toBe('Pasmo');
  });
});

describe('cells', () => {
  it('a trashed contact without a current one is drawn from the remembered record', () => {
    const gone = view('g', { deleted: true, variants: [{ head: 'h', author: 'd', change: { kind: 'delete' } }] });
    expect(rowContact(gone)).toBeUndefined();
    expect(rowContact(gone, { g: qso({ call: 'OK1XY' }) as never })?.call).toBe('OK1XY');
  });

  it('reports: a listener report shows the sent report alone', () => {
    const c = rowContact(view('a', {}, { rst_sent: '599', rst_rcvd: '' }))!;
    expect(reportsText(c)).toBe('599/—');
    expect(reportsText({ ...c, fields: { SWL: 'Y' } })).toBe('599');
  });

  it('references name the own side', () => {
    const c = rowContact(
      view(
        'a',
        {},
        {
          references: [
            { program: 'POTA', code: 'SP-0001', side: 'local' },
            { program: 'SOTA', code: 'SP/BZ-001', side: 'remote' },
          ],
        },
      ),
    )!;
    expect(referencesText(c)).toBe('Moja POTA: SP-0001 · SOTA: SP/BZ-001');
  });

  it('marks: confirmed, stale after a correction, sent; R and P only on the active list', () => {
    const row = view('a', { stale: ['lotw_rcvd'] }, { fields: { QSL_SENT: 'Y', LOTW_QSL_RCVD: 'Y', EQSL_QSL_RCVD: 'v' } });
    const marks = confirmationMarks(row, rowContact(row), ['QRZ'], 'active');
    expect(marks.map((m) => `${m.letter}:${m.state}`)).toEqual(['Q:sent', 'L:stale', 'e:confirmed', 'R:confirmed', 'P:none']);
    expect(confirmationMarks(row, rowContact(row), ['QRZ'], 'trash').map((m) => m.letter)).toEqual(['Q', 'L', 'e']);
    expect(markLines(marks).split('\n')[0]).toBe('Q · karta QSL: moja wysłana, czeka');
  });

  it('locators: display form and distance, marked when taken from the current station', () => {
    expect(gridDisplay('jo91RT')).toBe('JO91rt');
    expect(gridDisplay('JO9')).toBe('');
    expect(gridDisplay(' jo ')).toBe('JO');
    expect(distanceText('JO91', 'JO91', '').text).toBe('0');
    expect(distanceText('', 'KO03', 'KO02')).toMatchObject({ text: '≈ 111' });
    expect(distanceText('KO02', 'KO03', '').text).toBe('111');
    expect(distanceText('', 'KO03', '').text).toBe('—');
    // A field alone has no centre: no distance from it or to it, and an own
    // field is still the contact's own square, not a reason to take the
    // current station's.
    expect(distanceText('KO', 'KO03', 'KO02').text).toBe('—');
    expect(distanceText('KO02', 'KO', '').text).toBe('—');
    expect(distanceText('', 'KO', 'KO02').text).toBe('—');
  });

  it('the saved file is named after the last slash or backslash', () => {
    expect(fileName('/home/op/log.adi')).toBe('log.adi');
    expect(fileName('C:\\logs\\x.adi')).toBe('x.adi');
  });
});

import { describe, expect, it } from 'vitest';

import {
  arrangeSpots,
  bandMapLayout,
  DEFAULT_SPOT_FILTER,
  gainScore,
  keptSpots,
  mapBands,
  parseSpotFilter,
  spotKey,
  spotKind,
  spotProgram,
  spotSources,
  type Spot,
  type SpotFilter,
  type SpotKind,
} from './spotLogic';

const NOW = 1_777_636_800;

function spot(call: string, hz: number, band: string, mode = 'CW', refs: [string, string][] = [['POTA', 'SP-0001']], at = NOW - 60): Spot {
  return { call, frequency_hz: hz, band, mode, at, references: refs.map(([program, code]) => ({ program, code, name: '' })), place: '', comment: '' };
}

describe('sources and program names', () => {
  it.each([
    [['POTA'], ['pota']],
    [
      ['pota', 'SPFF'],
      ['pota', 'wwff'],
    ],
    [['wwff'], ['wwff']],
    [['DLFF', 'SOTA'], ['wwff']],
    [['ABCDEFF'], []], // five characters before FF
    [['FF'], []],
    [[], []],
  ])('%j gives %j', (programs, sources) => {
    expect(spotSources(programs)).toEqual(sources);
  });

  it.each([
    [{ program: 'POTA', code: 'SP-0001' }, ['pota'], 'pota'],
    [{ program: 'WWFF', code: 'SPFF-0001' }, ['SPFF', 'WWFF'], 'WWFF'],
    [{ program: 'WWFF', code: 'spff-0001' }, ['spff'], 'spff'],
    [{ program: 'WWFF', code: 'DLFF-0001' }, ['SPFF'], null],
    [{ program: 'WWFF', code: 'SPFF0001' }, ['SPFF'], null],
    [{ program: 'POTA', code: 'SP-0001' }, ['SPFF'], null],
  ])('%j among %j is %s', (reference, programs, name) => {
    expect(spotProgram(reference, programs)).toBe(name);
  });

  it('keeps only spots with a reference the logbook holds, with those alone', () => {
    const both = spot('SP9XYZ', 14_062_000, '20m', 'CW', [
      ['POTA', 'SP-0123'],
      ['WWFF', 'SPFF-0001'],
    ]);
    const foreign = spot('DL1ABC', 14_070_000, '20m', 'CW', [['WWFF', 'DLFF-0002']]);
    expect(keptSpots([both, foreign], ['SPFF']).map((s) => [s.call, s.references.map((r) => r.code)])).toEqual([['SP9XYZ', ['SPFF-0001']]]);
    expect(keptSpots([both, foreign], ['POTA', 'WWFF'])).toEqual([both, foreign]);
  });
});

describe('spotKind', () => {
  const s = spot(
    'A1B',
    14_000_000,
    '20m',
    'CW',
    [
      ['POTA', 'SP-0001'],
      ['POTA', 'SP-0002'],
    ],
    NOW - 16 * 60 - 20,
  );
  it.each([
    ['no mark yet', undefined, { fresh: [], news: [], hot: false, dupe: false }, 1],
    [
      'a new reference',
      {
        marks: [
          { program: 'POTA', code: 'SP-0001', count: 0 },
          { program: 'POTA', code: 'SP-0002', count: 3 },
        ],
        new_in: [],
        b4: true,
      },
      { fresh: ['SP-0001'], news: [], hot: true, dupe: false },
      2.1,
    ],
    [
      'progress in two programs',
      { marks: [], new_in: ['POTA', 'SPFF'], b4: false },
      { fresh: [], news: ['POTA', 'SPFF'], hot: true, dupe: false },
      4,
    ],
    [
      'worked before on this band and mode',
      { marks: [{ program: 'POTA', code: 'SP-0001', count: 1 }], new_in: [], b4: true },
      { fresh: [], news: [], hot: false, dupe: true },
      0,
    ],
  ])('%s', (_, mark, kind, score) => {
    const k = spotKind(s, mark, NOW);
    expect(k).toMatchObject({ ...kind, minutes: 16, old: true });
    expect(gainScore(k)).toBeCloseTo(score);
  });

  it('rounds the age, never below zero, old only past 15 minutes', () => {
    expect(spotKind({ ...s, at: NOW + 100 }, undefined, NOW)).toMatchObject({ minutes: 0, old: false });
    expect(spotKind({ ...s, at: NOW - 15 * 60 - 29 }, undefined, NOW)).toMatchObject({ minutes: 15, old: false });
  });
});

describe('the stored filter', () => {
  it.each([
    ['nothing stored', null, {}],
    ['not JSON', '{', {}],
    ['an array', '[]', {}],
    ['the older single band', '{"band":"40m"}', { bands: ['40m'] }],
    ['the older show: new', '{"show":"new"}', { gain: true }],
    ['a stored gain wins over show', '{"show":"new","gain":false}', { gain: false }],
    [
      'lists lose what is no text, modes lose empties',
      '{"bands":["20m",7],"modes":["CW","",null],"off":["wwff","sota",1]}',
      { bands: ['20m'], modes: ['CW'], off: ['wwff'] },
    ],
    ['view and sort only as stored', '{"view":"map","sort":"frequency","allBands":true}', { view: 'map', sort: 'frequency', allBands: true }],
    ['other values fall back', '{"view":"grid","sort":"call","allBands":"yes"}', {}],
  ])('%s', (_, text, expected) => {
    expect(parseSpotFilter(text)).toEqual({ ...DEFAULT_SPOT_FILTER, ...expected });
  });
});

describe('arrangeSpots', () => {
  const a = spot('A1A', 14_062_000, '20m', 'CW', [['POTA', 'SP-0001']], NOW - 300);
  const b = spot('B1B', 14_250_000, '20m', 'USB', [['WWFF', 'SPFF-0001']], NOW - 100);
  const c = spot(
    'C1C',
    7_030_000,
    '40m',
    'CW',
    [
      ['POTA', 'SP-0002'],
      ['WWFF', 'SPFF-0002'],
    ],
    NOW - 200,
  );
  const d = spot('D1D', 144_300_000, '2m', 'FT8', [['POTA', 'SP-0003']], NOW - 50);
  const spots = [a, b, c, d];
  const hot: SpotKind = { fresh: ['SP-0001'], news: [], hot: true, dupe: false, minutes: 5, old: false };
  const kinds = new Map([[spotKey(a), hot]]);
  const filter = (f: Partial<SpotFilter>): SpotFilter => ({ ...DEFAULT_SPOT_FILTER, ...f });
  const calls = (f: Partial<SpotFilter>, radio = '') => arrangeSpots(spots, kinds, filter(f), radio).shown.map((s) => s.call);

  it.each([
    ['the radio band when nothing is pinned', {}, '20m', ['A1A', 'B1B']],
    ['every band without a radio band', {}, '', ['A1A', 'D1D', 'B1B', 'C1C']],
    ['every band with allBands', { allBands: true }, '20m', ['A1A', 'D1D', 'B1B', 'C1C']],
    ['pinned bands over the radio', { bands: ['40m', '2m'] }, '20m', ['D1D', 'C1C']],
    ['USB counts as SSB', { modes: ['SSB'] }, '', ['B1B']],
    ['a source switched off', { off: ['wwff'] }, '', ['A1A', 'D1D', 'C1C']],
    ['both sources off', { off: ['wwff', 'pota'] }, '', []],
    ['only hot spots', { gain: true }, '', ['A1A']],
    ['by frequency', { sort: 'frequency' }, '', ['C1C', 'A1A', 'B1B', 'D1D']],
  ] as [string, Partial<SpotFilter>, string, string[]][])('%s', (_, f, radio, expected) => {
    expect(calls(f, radio)).toEqual(expected);
  });

  it('counts the choices of the filter bar', () => {
    const r = arrangeSpots(spots, kinds, filter({ bands: ['20m', '6m'], modes: ['AM'], off: ['pota'] }), '');
    // bands: candidates passing the mode test plus the bands in force
    expect(r.bands).toEqual([
      { band: '20m', count: 0 },
      { band: '6m', count: 0 },
    ]);
    // modes: candidates passing the band test plus the chosen modes, CW SSB AM FM first
    expect(r.modes).toEqual([
      { mode: 'SSB', count: 1 },
      { mode: 'AM', count: 0 },
    ]);
    const all = arrangeSpots(spots, kinds, filter({ off: ['pota'] }), '');
    expect(all.bands).toEqual([
      { band: '40m', count: 1 },
      { band: '20m', count: 1 },
    ]);
    expect(all.modes).toEqual([
      { mode: 'CW', count: 1 },
      { mode: 'SSB', count: 1 },
    ]);
    // source counts are taken before the source test
    expect(all.sources).toEqual({ pota: 3, wwff: 2 });
  });
});

describe('bandMapLayout', () => {
  const on = (hz: number, call = `K${hz}`) => spot(call, hz, '20m');

  it('pads the range and keeps at least 20 kHz', () => {
    const one = bandMapLayout([on(14_062_000)], null, null);
    expect([one.low, one.high, one.height]).toEqual([14_052_000, 14_072_000, 400]);
    const wide = bandMapLayout([on(14_000_000), on(14_100_000)], null, 100);
    expect([wide.low, wide.high]).toEqual([13_992_000, 14_108_000]);
    // measured below 160 px: drawn on 160, then grown to hold the last row
    expect(wide.rows[1].top).toBeCloseTo(12 + (108_000 / 116_000) * 136 - 12);
    expect(wide.height).toBeCloseTo(wide.rows[1].top + 36);
    // ticks every 20 kHz over 116 kHz, labels 7 px above their place
    expect(wide.ticks.map((t) => t.hz)).toEqual([14_000_000, 14_020_000, 14_040_000, 14_060_000, 14_080_000, 14_100_000]);
    expect(wide.ticks[0].top).toBeCloseTo(12 + (8_000 / 116_000) * 136 - 7);
  });

  it('stacks crowded rows 24 px apart and grows the drawing to hold them', () => {
    const crowd = [0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200, 1300, 1400, 1500, 1600].map((d) => on(14_062_000 + d));
    const l = bandMapLayout(crowd, null, 200);
    const tops = l.rows.map((r) => r.top);
    for (let i = 1; i < tops.length; i += 1) expect(tops[i] - tops[i - 1]).toBeGreaterThanOrEqual(24);
    expect(l.height).toBe(tops[tops.length - 1] + 36);
  });

  it('never covers the radio mark', () => {
    const radio = 14_062_000;
    const crowd = [-900, -500, -100, 0, 100, 400, 800].map((d) => on(radio + d));
    const l = bandMapLayout(crowd, radio, 300);
    const mark = l.mark!;
    for (const r of l.rows) expect(r.top + 22 <= mark - 3 || r.top >= mark + 3).toBe(true);
    // ticks near the mark are left out
    for (const t of l.ticks) expect(Math.abs(t.top + 7 - mark)).toBeGreaterThanOrEqual(16);
  });

  it('offers a band switch only among pinned bands that have spots', () => {
    const shown = [on(14_062_000), spot('X1X', 7_030_000, '40m')];
    expect(mapBands(shown.slice(0, 1), ['20m', '40m'])).toEqual(['20m']);
    expect(mapBands(shown, [])).toEqual(['40m', '20m']);
  });
});

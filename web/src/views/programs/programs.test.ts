import { describe, expect, it } from 'vitest';

import { inPolish } from '../shared/fixtures';
import { installed, program, result } from './fixtures';
import {
  catalogProgram,
  compareBands,
  creditCounts,
  isUnsignedTemplate,
  mergeInstalled,
  nextToEvaluate,
  withHeldResults,
  periodText,
  programKey,
  programKind,
  programShown,
  rowState,
} from './programs';

inPolish();

describe('program rules', () => {
  it('sorts bands by wavelength, longest first, names without one last', () => {
    expect(['SAT', '23cm', '2m', '160m', '70cm', '6mm', 'x'].sort(compareBands)).toEqual(['160m', '2m', '70cm', '23cm', '6mm', 'SAT', 'x']);
  });

  it.each([
    ['2026-01-01T00:00:00Z', null, 'od 2026-01-01'],
    [null, '2026-02-01T12:30:00Z', 'do 2026-02-01 12:30 UTC'],
    ['2026-11-28T00:00:00Z', '2026-11-30T00:00:00Z', '2026-11-28 – 2026-11-30'],
    ['2026-11-28T06:00:00Z', '2026-11-28T18:30:00Z', '2026-11-28 06:00 – 18:30 UTC'],
    ['2026-11-28T06:00:00Z', '2026-11-29T00:00:00Z', '2026-11-28 06:00 – 2026-11-29 UTC'],
    [null, null, 'Bez ograniczeń'],
  ])('period from %s to %s reads %j', (start, end, text) => {
    expect(periodText(start, end)).toBe(text);
  });

  it.each([
    ['format: darered/3\nid: x\n', true],
    ['{"format": "darered/2", "id": "x"}', true],
    ['  "format" : \'darered/1\'', true],
    ['format: darered/3\nsignature: abc\n', false],
    ['{"body": {"format": "darered/3"}, "signature": "…"}', false],
    ['id: x\nnote: format: darered/3', false],
    ['format: other/1', false],
  ])('%j is an unsigned template: %s', (text, template) => {
    expect(isUnsignedTemplate(text)).toBe(template);
  });

  it('tells kinds and the catalog program from the rules', () => {
    expect(programKind(program('a', {}, { logging: { contest_id: 'X' }, role: 'activator' }))).toBe('contest');
    expect(programKind(program('a', {}, { role: 'activator' }))).toBe('activation');
    expect(programKind(program('a', {}, { role: 'hunter' }))).toBe('award');
    expect(catalogProgram(program('a', {}, { reference_program: 'POTA', scoring: { unique_by: ['dxcc'] } }))).toBe('POTA');
    expect(catalogProgram(program('a', {}, { scoring: { unique_by: ['dxcc', 'band'] } }))).toBe('DXCC');
    expect(catalogProgram(program('a', {}, { scoring: { unique_by: ['band', 'dxcc'] } }))).toBeNull();
  });

  it('counts credit: other channel and waiting from the three scores, never below the credited score', () => {
    const p = program('a', {}, { filter: { confirmed_only: true, credit: ['lotw'] } });
    expect(creditCounts(result(5, { confirmed_score: 8, worked_score: 12 }), p)).toMatchObject({
      credited: 5,
      confirmed: 8,
      worked: 12,
      other: 3,
      waiting: 4,
      channels: ['lotw'],
    });
    expect(creditCounts(result(5, { worked_score: 2 }), p)).toMatchObject({ confirmed: 5, worked: 5, other: 0, waiting: 0 });
  });

  it('merges an installed program: the same pack and callsign give way, the result stays and goes stale for another digest', () => {
    const old = program('a', { last_result: result(3), stale: false });
    const other = program('b');
    const sameDigest = mergeInstalled([old, other], installed(old));
    expect(sameDigest.map((p) => [p.rules.id, p.stale])).toEqual([
      ['b', false],
      ['a', false],
    ]);
    expect(sameDigest[1].last_result?.evaluation.score).toBe(3);
    const newer = mergeInstalled([old, other], installed(program('a', { digest: 'digest-a2' }, { version: 2 })));
    expect(newer[1]).toMatchObject({ digest: 'digest-a2', stale: true });
    expect(mergeInstalled([old], installed(program('a', { station_callsign: 'SP5ME' })))).toHaveLength(2);
  });

  it('evaluates signed programs without a fresh result, the selected first, each once until the version changes', () => {
    const unsigned = program('u', { signed: null });
    const fresh = program('f', { last_result: result(1) });
    const stale = program('s', { last_result: result(1), stale: true });
    const none = program('n');
    const list = [unsigned, fresh, stale, none];
    expect(nextToEvaluate(list, null, new Set())).toBe(stale);
    expect(nextToEvaluate(list, programKey(none), new Set())).toBe(none);
    expect(nextToEvaluate(list, programKey(fresh), new Set([programKey(stale)]))).toBe(none);
    expect(nextToEvaluate(list, null, new Set([programKey(stale), programKey(none)]))).toBeUndefined();
  });

  it('filters the library and names a row state', () => {
    const pota = program(
      'p',
      { active: true, last_result: result(2, { evaluation: { score: 2, complete: false, achieved: false, missing_score: 8 } }) },
      { name: 'Parks', reference_program: 'POTA' },
    );
    expect(programShown(pota, 'pota', 'all')).toBe(true);
    expect(programShown(pota, 'parks po', 'active')).toBe(true);
    expect(programShown(pota, '', 'attention')).toBe(true);
    expect(programShown(pota, '', 'contest')).toBe(false);
    expect(rowState(pota, false)).toBe('Wynik niepełny');
    expect(rowState(pota, true)).toBe('Przeliczanie…');
    expect(rowState(program('x', { signed: null }), true)).toBe('Brak podpisu');
    const achieved = result(10, { evaluation: { score: 10, complete: true, achieved: true, missing_score: 0 } });
    expect(rowState(program('y', { last_result: achieved }, { requirements: { minimum_score: 10 } }), false)).toBe('✓ Próg osiągnięty');
    expect(rowState(program('z', { last_result: achieved }, { role: 'activator', requirements: { minimum_score: 10 } }), false)).toBe('');
  });
});

describe('the library read again', () => {
  const at = (time: string, stale = false) => program('p', { last_result: result(1, { calculated_at: time }), stale });
  it.each([
    ['a newer held result stays with its staleness', at('2026-05-01T10:00:10Z', true), at('2026-05-01T10:00:00Z'), '2026-05-01T10:00:10Z', true],
    ['a newer read result replaces it', at('2026-05-01T10:00:00Z', true), at('2026-05-01T10:00:10Z'), '2026-05-01T10:00:10Z', false],
    [
      'the same result keeps the staleness of either side',
      at('2026-05-01T10:00:00Z'),
      at('2026-05-01T10:00:00Z', true),
      '2026-05-01T10:00:00Z',
      true,
    ],
    ['a held program without a result takes the read one', program('p'), at('2026-05-01T10:00:00Z'), '2026-05-01T10:00:00Z', false],
  ])('%s', (_, held, read, time, stale) => {
    const [out] = withHeldResults([held], [read]);
    expect(out.last_result?.calculated_at).toBe(time);
    expect(!!out.stale).toBe(stale);
  });

  it('follows the read list: programs gone stay gone, new ones come', () => {
    const out = withHeldResults([program('gone', { last_result: result(1, { calculated_at: '2026-05-01T10:00:00Z' }) })], [program('new')]);
    expect(out.map((p) => p.rules.id)).toEqual(['new']);
  });
});

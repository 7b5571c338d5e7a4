import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { resetBridgeForTest } from '../../../bridge';
import { reloadLanguageForTest } from '../../../i18n';
import type { RulePack } from '../../../generated/records';
import { fixture, installFakeShell, type FakeShell, type Fixture } from '../../../test-host';
import {
  gainBar,
  gainRows,
  markClass,
  markKind,
  markSummary,
  markText,
  markTitle,
  useReferenceMarks,
  type ActiveProgram,
  type MarksDraft,
  type ReferenceMark,
  type ReferenceMarksReply,
} from './marks';

const mark = (code: string, more: Partial<ReferenceMark> = {}): ReferenceMark => ({
  program: 'POTA',
  code,
  count: 0,
  new: true,
  p2p: false,
  catalog: null,
  ...more,
});
const listed = { listed: true, retired: false, source: 'POTA 2026-01' };

beforeEach(() => {
  localStorage.setItem('korvale.language', 'en');
  reloadLanguageForTest();
});

describe('a reference mark', () => {
  it.each([
    [
      'not in the catalog wins over new',
      mark('PL-9999', { catalog: { ...listed, listed: false } }),
      'unlisted',
      'not in catalog',
      'mark unlisted',
      'PL-9999: not in the catalog (POTA 2026-01). Check the code — or the catalog does not know this reference yet.',
    ],
    [
      'retired',
      mark('PL-0002', { catalog: { ...listed, retired: true } }),
      'retired',
      'retired',
      'mark retired',
      'PL-0002: retired, as the catalog says (POTA 2026-01).',
    ],
    ['new', mark('PL-0001', { catalog: listed }), 'new', '★ NEW', 'mark new', 'PL-0001: first contact with this reference'],
    ['a repeat counts this contact', mark('PL-0003', { new: false, count: 4 }), 'repeat', '#5', 'mark', 'PL-0003: contact no. 5 with this reference'],
  ])('%s', (_name, m, kind, text, className, title) => {
    expect([markKind(m), markText(m), markClass(m), markTitle(m)]).toEqual([kind, text, className, title]);
  });
});

describe('the mark summary', () => {
  const texts = (marks: ReferenceMark[], several: boolean) => markSummary(marks, several).map((i) => i.text);
  it.each([
    ['one new code alone', [mark('PL-0001')], false, ['★ NEW']],
    ['one new code among several', [mark('PL-0001'), mark('PL-0002', { new: false, count: 1 })], true, ['★ PL-0001']],
    [
      'several new, then unlisted',
      [mark('A'), mark('B'), mark('C', { catalog: { ...listed, listed: false } })],
      true,
      ['★ 2 new', 'C not in catalog'],
    ],
    ['P2P first', [mark('A', { p2p: true }), mark('B', { p2p: true, new: false, count: 2 })], true, ['P2P', '★ A']],
    [
      'two retired',
      [mark('A', { catalog: { ...listed, retired: true } }), mark('B', { catalog: { ...listed, retired: true } })],
      true,
      ['2 retired'],
    ],
    ['repeats alone say nothing', [mark('A', { new: false, count: 1 })], false, []],
  ])('%s', (_name, marks, several, expected) => {
    expect(texts(marks, several)).toEqual(expected);
  });

  it('titles every mark of a kind, one per line, and names the park-to-park codes', () => {
    const items = markSummary([mark('A', { p2p: true }), mark('B', { p2p: true })], true);
    expect(items[0].title).toBe('A, B: park to park');
    expect(items[1].title).toBe('A: first contact with this reference\nB: first contact with this reference');
  });
});

describe('program gains', () => {
  const prog = (digest: string, rules: Fixture<RulePack>, last_result: Fixture<ActiveProgram['last_result']> = null): ActiveProgram =>
    fixture<ActiveProgram>({
      digest,
      station_callsign: '',
      active: true,
      signed: { signer: 's' },
      rules: { name: digest.toUpperCase(), filter: {}, ...rules },
      last_result,
    });
  const answer = fixture<ReferenceMarksReply>({
    marks: [],
    programs: [prog('dxcc', {}), prog('wab', {}), prog('pota-act', { role: 'activator' }), prog('iota', {}), prog('zone', {})],
    gain: [
      { digest: 'dxcc', station: '', gain: 'new' },
      { digest: 'wab', station: '', gain: 'none' },
      { digest: 'pota-act', station: '', gain: 'new' },
      { digest: 'iota', station: '', gain: 'wait' },
      { digest: 'zone', station: 'SP5ABC', gain: 'none' },
    ],
  });

  it('folds programs the contact does not concern, never lists activator programs, and counts the new ones', () => {
    const rows = gainRows(answer, 'DL1AB');
    expect(rows.listed.map((r) => [r.program.digest, r.gain])).toEqual([
      ['dxcc', 'new'],
      ['iota', 'wait'],
      // its gain is for another station callsign
      ['zone', null],
    ]);
    expect(rows.unrelated).toEqual(['WAB']);
    expect(rows.fresh).toBe(1);
  });

  it('without a call of three characters there is no gain', () => {
    const rows = gainRows(answer, 'DL');
    expect(rows.listed.map((r) => r.gain)).toEqual([null, null, null, null]);
    expect(rows.fresh).toBe(0);
  });

  it.each([
    ['credits any contact: only counted and this', {}, 'new' as const, { counted: 40, other: 0, waiting: 0, self: 1 }],
    [
      'credits confirmations only: other channel and waiting',
      { filter: { confirmed_only: true } },
      null,
      { counted: 40, other: 10, waiting: 15, self: 0 },
    ],
    [
      'without a target the parts fill the bar',
      { filter: { confirmed_only: true } },
      'new' as const,
      { counted: 40, other: 10, waiting: 15, self: 1 },
      null,
    ],
  ])('bar: %s', (_name, rules, gain, parts, target: number | null = 100) => {
    const p = prog('x', rules, { evaluation: { score: 40 }, target, confirmed_score: 50, worked_score: 65 });
    const whole = target ?? 40 + (p.rules.filter.confirmed_only ? 25 : 0) + (gain === 'new' ? 1 : 0);
    const bar = gainBar(p, gain);
    expect([bar.counted, bar.other, bar.waiting, bar.self].map((n) => Math.round((n * whole) / 100))).toEqual([
      parts.counted,
      parts.other,
      parts.waiting,
      parts.self,
    ]);
  });
});

describe('useReferenceMarks', () => {
  let shell: FakeShell;
  const draft = (call: string): MarksDraft => ({ call, band: '40m', mode: 'CW', gridsquare: '', dxcc: '', cqz: '', state: '', fields: {} });
  const asked = () => shell.calls.filter((c) => c.command === 'desktop_request').map((c) => (c.args.request as { draft: MarksDraft }).draft.call);

  beforeEach(() => {
    vi.useFakeTimers();
    resetBridgeForTest();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it('asks 250 ms after the last change and drops an answer for an older key', async () => {
    const answers: Record<string, (v: unknown) => void> = {};
    shell = installFakeShell({
      logbooks: () => [{ id: 'main', name: null, active: true }],
      desktop_request: (args) => {
        const r = args.request as { draft: MarksDraft };
        return new Promise((resolve) => (answers[r.draft.call] = resolve));
      },
    });
    const refs = [{ program: 'POTA', code: 'PL-0001', side: 'remote' as const }];
    const { result, rerender } = renderHook(({ call }) => useReferenceMarks(true, refs, [], draft(call)), { initialProps: { call: 'DL' } });
    await act(async () => vi.advanceTimersByTimeAsync(200));
    rerender({ call: 'DL1' });
    await act(async () => vi.advanceTimersByTimeAsync(249));
    expect(asked()).toEqual([]);
    await act(async () => vi.advanceTimersByTimeAsync(1));
    expect(asked()).toEqual(['DL1']);
    rerender({ call: 'DL1A' });
    await act(async () => vi.advanceTimersByTimeAsync(250));
    expect(asked()).toEqual(['DL1', 'DL1A']);
    await act(async () => {
      answers.DL1(fixture<ReferenceMarksReply>({ marks: [mark('PL-0001', { new: false, count: 9 })], programs: [] }));
      answers.DL1A(fixture<ReferenceMarksReply>({ marks: [mark('PL-0001')], programs: [] }));
    });
    expect(result.current.marks.map(markText)).toEqual(['★ NEW']);
  });

  it('asks again when the log changes under an unchanged entry', async () => {
    shell = installFakeShell({
      logbooks: () => [{ id: 'main', name: null, active: true }],
      desktop_request: () => Promise.resolve(fixture<ReferenceMarksReply>({ marks: [], programs: [] })),
    });
    const { rerender } = renderHook(({ version }) => useReferenceMarks(true, [], [], draft('DL1'), version), { initialProps: { version: 1 } });
    await act(async () => vi.advanceTimersByTimeAsync(250));
    expect(asked()).toEqual(['DL1']);
    rerender({ version: 2 });
    await act(async () => vi.advanceTimersByTimeAsync(250));
    expect(asked()).toEqual(['DL1', 'DL1']);
  });

  it('keeps the marks it has when a request fails', async () => {
    let fail = false;
    shell = installFakeShell({
      logbooks: () => [{ id: 'main', name: null, active: true }],
      desktop_request: () =>
        fail ? Promise.reject(new Error('gone')) : Promise.resolve(fixture<ReferenceMarksReply>({ marks: [mark('PL-0001')], programs: [] })),
    });
    const { result, rerender } = renderHook(({ call }) => useReferenceMarks(true, [], [], draft(call)), { initialProps: { call: 'DL1' } });
    await act(async () => vi.advanceTimersByTimeAsync(250));
    expect(result.current.marks).toHaveLength(1);
    fail = true;
    rerender({ call: 'DL1AB' });
    await act(async () => vi.advanceTimersByTimeAsync(250));
    expect(result.current.marks).toHaveLength(1);
  });
});

import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { resetBridgeForTest } from '../../bridge';
import { NEUTRAL_FILTER } from '../../bridge/log';
import type { LogStatistics } from '../../generated/records';
import { byRequestKind, installFakeShell, requestsSent, type FakeShell, type Handler } from '../../test-host';
import { inPolish } from '../shared/fixtures';
import { cardBands, dxccCounts, dxccRows, heatShare, titleCase } from './statistics';
import { StatisticsPanel } from './StatisticsPanel';

inPolish();

const EMPTY: LogStatistics = {
  qsos: 0,
  calls: 0,
  squares: 0,
  years_on_air: 0,
  today: 0,
  years: [],
  bands: [],
  modes: [],
  dxcc: {},
  vhf: [],
  confirmations: { confirmed: 0, card: 0, lotw: 0, eqsl: 0, qrz: 0, file: 0, cards_sent: 0, cards_awaited: 0 },
};

let shell: FakeShell;
let kinds: Record<string, Handler>;

beforeEach(() => {
  resetBridgeForTest();
  kinds = {
    statistics: () => EMPTY,
    callsign_survey: () => ({ version: '2026-11-01', without_entity: 0, completed: 0, entities: 0, unplaced: 0, fields: {} }),
  };
  shell = installFakeShell({
    logbooks: () => [{ id: 'main', name: 'Home', active: true }],
    desktop_request: byRequestKind(() => kinds),
  });
});

afterEach(() => {
  cleanup();
  shell.remove();
});

describe('statistics rules', () => {
  it('puts a band outside the twelve standard ones after 70cm', () => {
    expect(cardBands(['20m', '23cm', '2m']).slice(-3)).toEqual(['2m', '70cm', '23cm']);
  });

  it.each([
    [0, 10, 7],
    [10, 10, 67],
    [1, 0, 67],
    [5, 100, 17],
  ])('heat of %i against %i is %i percent', (count, largest, share) => {
    expect(heatShare(count, largest)).toBe(share);
  });

  it('title-cases entity names after spaces, brackets, slashes, ampersands and hyphens', () => {
    expect(titleCase('AGALEGA & SAINT BRANDON ISLANDS')).toBe('Agalega & Saint Brandon Islands');
    expect(titleCase('BOSNIA-HERZEGOVINA (X/Y)')).toBe('Bosnia-Herzegovina (X/Y)');
  });

  it('keeps held and missing adding up to all, and finds an entity by its code', () => {
    const dxcc = { '230': { '20m': 'confirmed' as const }, '269': { '40m': 'worked' as const }, '2': { '20m': 'worked' as const } };
    const counts = dxccCounts(dxcc);
    expect(counts).toMatchObject({ held: 2, confirmed: 1 });
    expect(counts.held + counts.missing).toBe(counts.all);
    expect(dxccRows(dxcc, 'all', ' 230 ', 'pl-PL').map((e) => e.code)).toEqual(['230']);
    expect(
      dxccRows(dxcc, 'held', '', 'pl-PL')
        .map((e) => e.code)
        .sort(),
    ).toEqual(['230', '269']);
    expect(dxccRows(dxcc, 'missing', '', 'pl-PL')).toHaveLength(counts.missing);
  });
});

describe('StatisticsPanel', () => {
  it('shows zeros and no VHF card for an empty filter result, and counts again when the filter changes', async () => {
    const view = render(<StatisticsPanel filter={NEUTRAL_FILTER} version={0} />);
    await screen.findByText('Brak łączności w filtrze.');
    expect(screen.getByText(/z 0 · 0% — dowolnym kanałem/)).toBeTruthy();
    expect(screen.queryByRole('heading', { name: 'UKF · kwadraty i ODX' })).toBeNull();
    view.rerender(<StatisticsPanel filter={{ ...NEUTRAL_FILTER, query: 'SP' }} version={0} />);
    await waitFor(() => expect(requestsSent(shell, 'statistics')).toHaveLength(2));
    expect(requestsSent(shell, 'statistics')[1]).toMatchObject({ filter: { query: 'SP' } });
    view.rerender(<StatisticsPanel filter={{ ...NEUTRAL_FILTER, query: 'SP' }} version={0} />);
    await new Promise((r) => setTimeout(r, 20));
    expect(requestsSent(shell, 'statistics')).toHaveLength(2);
  });

  it('arranges the counts, offers the fill and counts again after it', async () => {
    kinds.statistics = () => ({
      ...EMPTY,
      qsos: 4,
      years: [
        { year: 2025, count: 1 },
        { year: 2026, count: 3 },
      ],
      vhf: [{ band: '2m', squares: 2, odx: { km: 512, call: 'OK1AB', gridsquare: 'jo70', start_utc: '2026-06-01T10:00:00Z' } }],
      bands: [{ band: '2m', total: 4, today: 1, cw: 4, phone: 0, data: 0 }],
      dxcc: { '269': { '160m': 'confirmed' } },
    });
    kinds.callsign_survey = () => ({ version: '2026-11-01', without_entity: 3, completed: 3, entities: 2, unplaced: 1, fields: { CQZ: 3, ITUZ: 2 } });
    kinds.fill_from_callsigns = () => ({ corrected: 3 });
    render(<StatisticsPanel filter={NEUTRAL_FILTER} version={0} />);
    expect(await screen.findByRole('listitem', { name: '2026: 3 QSO' })).toHaveProperty('className', 'peak');
    const vhf = screen.getByRole('heading', { name: 'UKF · kwadraty i ODX' }).closest('section')!;
    expect(within(vhf).getByRole('row', { name: /2 m 2 512 km OK1AB JO70 2026-06-01/ })).toBeTruthy();
    expect(screen.getByText('1/340', { exact: false })).toBeTruthy();
    expect(screen.getByRole('img', { name: '160 m: potwierdzone' })).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Uzupełnij ze znaku…' }));
    const dialog = await screen.findByRole('dialog', { name: 'Uzupełnij kraj i strefy ze znaku' });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Uzupełnij 3 łączności' }));
    await within(dialog).findByText('Uzupełniono 3 łączności.');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Gotowe' }));
    await waitFor(() => expect(requestsSent(shell, 'statistics')).toHaveLength(2));
    expect(requestsSent(shell, 'callsign_survey')).toHaveLength(2);
  });

  it.each(['counts', 'fails'] as const)("shows the newest filter's count when the older count %s after it", async (older) => {
    let answerOlder: { ok: (s: LogStatistics) => void; fail: (e: unknown) => void } | null = null;
    kinds.statistics = (request) =>
      (request.filter as { query?: string }).query === 'SP'
        ? { ...EMPTY, qsos: 7 }
        : new Promise((ok, fail) => {
            answerOlder = { ok, fail };
          });
    const view = render(<StatisticsPanel filter={NEUTRAL_FILTER} version={0} />);
    await waitFor(() => expect(answerOlder).not.toBeNull());
    view.rerender(<StatisticsPanel filter={{ ...NEUTRAL_FILTER, query: 'SP' }} version={0} />);
    await screen.findByText(/z 7 · 0% — dowolnym kanałem/);
    await act(async () => (older === 'counts' ? answerOlder!.ok({ ...EMPTY, qsos: 3 }) : answerOlder!.fail('store busy')));
    expect(screen.getByText(/z 7 · 0% — dowolnym kanałem/)).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('shows a failed count as its error alone', async () => {
    kinds.statistics = () => {
      throw 'store busy';
    };
    render(<StatisticsPanel filter={NEUTRAL_FILTER} version={0} />);
    expect((await screen.findByRole('alert')).textContent).toBe('store busy');
    expect(screen.queryByText('Liczenie…')).toBeNull();
  });
});

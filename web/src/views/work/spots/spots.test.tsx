// The spot views against a scripted shell: the shared 30 s cache, no
// requests while the page is hidden, marks asked only for shown spots, and
// the second click that a filled entry asks for.
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { resetBridgeForTest } from '../../../bridge';
import { reloadLanguageForTest } from '../../../i18n';
import { byRequestKind, installFakeShell, requestsSent, settle, type FakeShell } from '../../../test-host';
import type { Spot } from './spotLogic';
import { SpotsScreen } from './SpotsScreen';
import { resetHeardCacheForTest } from './useSpots';

const NOW = 1_777_636_800;
const spot = (call: string, hz: number, refs: [string, string][]): Spot => ({
  call,
  frequency_hz: hz,
  band: '20m',
  mode: 'CW',
  at: NOW - 120,
  references: refs.map(([program, code]) => ({ program, code, name: '' })),
  place: '',
  comment: 'tnx',
});
const SPOTS = [
  spot('SP9XYZ', 14_062_000, [
    ['POTA', 'SP-0123'],
    ['WWFF', 'SPFF-0001'],
  ]),
  spot('DL1FF', 14_070_000, [['WWFF', 'DLFF-0002']]),
];

let shell: FakeShell;
let visibility: DocumentVisibilityState;
const heardCalls = () => shell.calls.filter((c) => c.command === 'heard');

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(NOW * 1000);
  localStorage.clear();
  localStorage.setItem('korvale.language', 'en');
  reloadLanguageForTest();
  resetBridgeForTest();
  resetHeardCacheForTest();
  visibility = 'visible';
  vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => visibility);
  shell = installFakeShell({
    logbooks: () => [{ id: 'main', name: 'Home', active: true }],
    heard: () => ({ spots: SPOTS, failed: [], at: NOW }),
    desktop_request: byRequestKind(() => ({
      spot_marks: (r) => (r.spots as unknown[]).map(() => ({ marks: [{ program: 'SPFF', code: 'SPFF-0001', count: 0 }], new_in: [], b4: false })),
    })),
  });
});

afterEach(() => {
  cleanup();
  shell.remove();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

const view = (onPick: (spot: Spot, confirmed: boolean) => boolean = () => true) => (
  <SpotsScreen programs={['SPFF']} version={1} entryCall="" onPick={onPick} radioBand="20m" />
);

describe('SpotsScreen', () => {
  it('shows only references of the logbook programs and asks marks for those alone', async () => {
    render(view());
    await settle();
    expect(heardCalls().map((c) => c.args)).toEqual([{ sources: ['wwff'] }]);
    expect(screen.getAllByRole('button', { name: /SP9XYZ|DL1FF/ }).map((b) => b.textContent)).toEqual(['SP9XYZ']);
    expect(requestsSent(shell, 'spot_marks')).toEqual([
      {
        command: 'spot_marks',
        spots: [{ call: 'SP9XYZ', band: '20m', mode: 'CW', frequency_hz: 14_062_000, references: [{ program: 'SPFF', code: 'SPFF-0001' }] }],
      },
    ]);
    expect(screen.getByText('NEW')).toBeTruthy();
  });

  it('shares one answer for 30 s and asks nothing while the page is hidden', async () => {
    const first = render(view());
    await settle();
    first.unmount();
    render(view());
    await settle();
    expect(heardCalls()).toHaveLength(1);
    expect(screen.getByRole('button', { name: 'SP9XYZ' })).toBeTruthy();

    visibility = 'hidden';
    await settle(5 * 60_000);
    expect(heardCalls()).toHaveLength(1);
    visibility = 'visible';
    document.dispatchEvent(new Event('visibilitychange'));
    await settle();
    expect(heardCalls()).toHaveLength(2);
  });

  it('asks to confirm a spot that would replace a filled entry, for 4 s', async () => {
    const onPick = vi.fn((_: Spot, confirmed: boolean) => confirmed);
    render(view(onPick));
    await settle();
    const row = () => screen.getByRole('button', { name: 'SP9XYZ' });
    fireEvent.click(row());
    expect(screen.getByText('Replace the entry? Click again')).toBeTruthy();
    await settle(4_100);
    expect(screen.queryByText('Replace the entry? Click again')).toBeNull();
    fireEvent.click(row());
    fireEvent.click(row());
    expect(onPick.mock.calls.map((c) => c[1])).toEqual([false, false, true]);
    expect(screen.queryByText('Replace the entry? Click again')).toBeNull();
  });
});

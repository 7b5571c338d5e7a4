// Taking a spot on the work screen: the station and its references go into
// the entry; the radio is tuned when it may be, else the belt takes the
// spot's frequency, band and mode.
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

import { desktopRequest, resetBridgeForTest, type Run } from '../../../bridge';
import type { RigView } from '../../../bridge/snapshot';
import { resetVocabularyForTest } from '../../../bridge/work';
import { reloadLanguageForTest } from '../../../i18n';
import type { ReferenceMarksReply } from '../../../generated/records';
import { byRequestKind, fixture, installFakeShell, requestsSent, settle, type FakeShell } from '../../../test-host';
import type { Program } from '../fields/fields';
import { EMPTY_OPERATING } from '../workLogic';
import { APPLY_WAIT_MS, WorkScreen } from '../WorkScreen';
import { resetHeardCacheForTest } from './useSpots';
import { shellWrapper } from '../../../hooks/shell';

const NOW = 1_777_636_800;
const STATION = { ...EMPTY_OPERATING, station_callsign: 'SP5ABC', band: '40m', mode: 'CW', frequency_hz: 7_030_000 };
const PROGRAMS = [fixture<Program>({ active: true, signed: { signer: 's' }, rules: { name: 'POTA', reference_program: 'POTA' } })];
const SPOT = {
  call: 'SP3AAA',
  frequency_hz: 14_285_000,
  band: '20m',
  mode: 'USB',
  at: NOW - 60,
  references: [{ program: 'POTA', code: 'SP-0456', name: 'Wolin' }],
  place: '',
  comment: '',
};
const TUNING = fixture<RigView>({
  preferences: { enabled: true, tune: true, host: '127.0.0.1', port: 4532 },
  status: { polling: true, connected: true, frequency_hz: 7_030_000, rig_mode: 'CW' },
  daemon: null,
});

let shell: FakeShell;
const run: Run = (request) => desktopRequest(request);

beforeAll(async () => {
  await import('../../../bridge/event');
});

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(NOW * 1000);
  localStorage.clear();
  localStorage.setItem('korvale.language', 'en');
  localStorage.setItem('korvale.spots.filter', JSON.stringify({ allBands: true }));
  reloadLanguageForTest();
  resetBridgeForTest();
  resetVocabularyForTest();
  resetHeardCacheForTest();
  shell = installFakeShell({
    logbooks: () => [{ id: 'main', name: 'Home', active: true }],
    heard: () => ({ spots: [SPOT], failed: [], at: NOW }),
    desktop_request: byRequestKind(() => ({
      vocabulary: () => ({
        bands: [
          { name: '40m', low_hz: 7_000_000, high_hz: 7_300_000 },
          { name: '20m', low_hz: 14_000_000, high_hz: 14_350_000 },
        ],
        modes: ['CW', 'SSB'],
      }),
      rows: () => ({ total: 0, rows: [] }),
      contact_history: () => ({ count: 0, slots: [] }),
      reference_marks: () => fixture<ReferenceMarksReply>({ marks: [], programs: [] }),
      spot_marks: () => [{ marks: [{ program: 'POTA', code: 'SP-0456', count: 0 }], new_in: [], b4: false }],
      set_operating: () => ({}),
      rig_tune: () => null,
    })),
  });
});

afterEach(() => {
  cleanup();
  shell.remove();
  vi.useRealTimers();
});

async function showWork(rig?: RigView) {
  render(
    <>
      <header className="station-belt" id="station-belt" />
      <WorkScreen
        visible
        collection="col-1"
        device="dev-1"
        operating={STATION}
        presets={[{ id: 'p1', name: 'Home', operating: STATION }]}
        places={{}}
        activity={{ id: 'p1', name: 'Home' }}
        deviceNames={{}}
        listener={false}
        programs={PROGRAMS}
        rig={rig}
        busy={false}
        version={0}
        onDirty={() => {}}
      />
    </>,
    { wrapper: shellWrapper(run) },
  );
  await settle(50);
}
const callInput = () => document.querySelector<HTMLInputElement>('form.entry-line input')!;
const spotButton = () => screen.getByRole('button', { name: /SP3AAA/ });

describe('taking a spot', () => {
  it('without a radio the belt takes the frequency, band and mode', async () => {
    await showWork();
    fireEvent.click(spotButton());
    expect(callInput().value).toBe('SP3AAA');
    await settle(APPLY_WAIT_MS + 50);
    const sent = requestsSent(shell, 'set_operating').at(-1)?.operating as { band: string; mode: string; frequency_hz: number };
    expect([sent.band, sent.mode, sent.frequency_hz]).toEqual(['20m', 'SSB', 14_285_000]);
    expect(requestsSent(shell, 'rig_tune')).toEqual([]);
  });

  it('a radio that may be tuned is tuned', async () => {
    await showWork(TUNING);
    fireEvent.click(spotButton());
    await settle();
    expect(requestsSent(shell, 'rig_tune')).toEqual([{ command: 'rig_tune', frequency_hz: 14_285_000, mode: 'USB' }]);
  });

  it('another call with a note is replaced only on a second click', async () => {
    await showWork();
    fireEvent.change(callInput(), { target: { value: 'DL1ABC' } });
    fireEvent.change(screen.getByRole('textbox', { name: /Note/ }), { target: { value: 'worked on 40' } });
    fireEvent.click(spotButton());
    expect(callInput().value).toBe('DL1ABC');
    expect(screen.getByText('SP3AAA: replace the entry? Click again')).toBeTruthy();
    fireEvent.click(spotButton());
    expect(callInput().value).toBe('SP3AAA');
    expect(screen.queryByText(/replace the entry/)).toBeNull();
  });

  it('a waiting contact taken back into the line waits again, whole, when another station is taken from the spots', async () => {
    await showWork();
    fireEvent.change(callInput(), { target: { value: 'DL1ABC' } });
    fireEvent.change(screen.getByRole('textbox', { name: 'Locator' }), { target: { value: 'JO9' } });
    fireEvent.submit(document.querySelector('form.entry-line')!);
    await settle(50);
    fireEvent.click(screen.getByRole('button', { name: 'Edit DL1ABC' }));
    await settle(0);
    expect(callInput().value).toBe('DL1ABC');
    fireEvent.click(spotButton());
    await settle(0);
    expect(callInput().value).toBe('SP3AAA');
    expect(document.querySelector('.waiting')?.textContent).toContain('Waiting to be saved: DL1ABC.');
  });
});

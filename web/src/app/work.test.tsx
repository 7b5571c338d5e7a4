import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

import { resetBridgeForTest } from '../bridge';
import type { Snapshot } from '../bridge/snapshot';
import { resetVocabularyForTest } from '../bridge/work';
import { AppShell } from './AppShell';
import { reloadLanguageForTest } from '../i18n';
import { byRequestKind, fixture, installFakeShell, requestsSent, settle, type FakeShell, type Handler } from '../test-host';
import { qsoRecord, viewOf } from '../views/shared/fixtures';
import { secondOf } from '../views/work/entered';
import { EMPTY_OPERATING, newEntry } from '../views/work/workLogic';

const DEVICE = { id: 'dev-1', name: 'Shack', signing_key: 's', transport_key: 't' };
const PENDING = 'korvale.desktop.pending.col-1.dev-1';
const DRAFT = 'korvale.desktop.draft.col-1.dev-1';
const OPERATING = { ...EMPTY_OPERATING, station_callsign: 'SP5ABC', band: '40m', mode: 'CW', frequency_hz: 7_030_000, my_gridsquare: 'KO02mb' };
const BANDS = [
  { name: '40m', low_hz: 7_000_000, high_hz: 7_300_000 },
  { name: '20m', low_hz: 14_000_000, high_hz: 14_350_000 },
];

let operating = OPERATING;
const snapshot = (): Snapshot =>
  fixture<Snapshot>({
    collection: { collection: 'col-1' },
    device: DEVICE,
    devices: [{ device: DEVICE, address: null, internet_route: false, revoked: false, hidden: false, sync: null }],
    sync_preferences: { enabled: false, start_on_launch: false, lan: false, internet: false, retry_seconds: 300, version: 1 },
    counts: { active: 0, conflicts: 0, trash: 0, review: 0 },
    pairing: { open_seconds: null, pending: null },
    logbook: 'Home',
    listener: false,
    operating,
    presets: [{ id: 'p1', name: 'Home', operating: OPERATING }],
    active_activity: { id: 'p1', name: 'Home' },
  });

let shell: FakeShell;
let requests: Record<string, Handler>;
const sent = (kind: string) => requestsSent(shell, kind);

beforeAll(async () => {
  await import('../bridge/event');
});

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.setItem('korvale.language', 'en');
  reloadLanguageForTest();
  resetBridgeForTest();
  resetVocabularyForTest();
  operating = OPERATING;
  requests = {
    snapshot,
    check_update: () => ({ newer: false }),
    vocabulary: () => ({ bands: BANDS, modes: ['CW', 'SSB', 'FT8'] }),
    rows: () => ({ total: 0, rows: [] }),
    contact_history: () => ({ count: 0, slots: [] }),
    log_entry: (r) => ({ id: r.id }),
    set_operating: (r) => {
      operating = r.operating as typeof OPERATING;
      return snapshot();
    },
  };
  shell = installFakeShell({
    logbooks: () => [{ id: 'main', name: 'Home', active: true }],
    open_profile_page: () => null,
    'plugin:event|listen': () => 7,
    'plugin:event|unlisten': () => null,
    desktop_request: byRequestKind(() => requests),
  });
});

afterEach(() => {
  cleanup();
  shell.remove();
  vi.useRealTimers();
  localStorage.clear();
});

const call = () => screen.getByRole('textbox', { name: 'Call' }) as HTMLInputElement;
const form = () => document.querySelector<HTMLFormElement>('form.entry-line')!;

async function start() {
  const view = render(<AppShell />);
  await settle(50);
  return view;
}

async function type(input: HTMLElement, value: string, wait = 0) {
  fireEvent.change(input, { target: { value } });
  await settle(wait);
}

const draft = () => JSON.parse(localStorage.getItem(DRAFT)!);
const draftCalls = (list: 'queued' | 'held') => draft()[list].map((r: { entry: { call: string } }) => r.entry.call);
const waitingText = () => document.querySelector('.waiting')?.textContent ?? '';
const savedEntries = () => sent('log_entry').map((r) => r.entry as { call: string; start_utc: string | null; rst_sent: string; rst_rcvd: string });

describe('submission', () => {
  it('stores the record before sending, logs once at the second of its Enter, then offers a fresh entry', async () => {
    let storedWhenSent: string | null = null;
    requests.log_entry = (r) => {
      storedWhenSent = localStorage.getItem(PENDING);
      return { id: r.id };
    };
    await start();
    await type(call(), 'dl1ab');
    expect(call().value).toBe('DL1AB');
    const entered = secondOf(Date.now());
    fireEvent.submit(form());
    await settle(50);
    const [request] = sent('log_entry');
    expect(request.entry).toMatchObject({ call: 'DL1AB', rst_sent: '599', rst_rcvd: '599', start_utc: entered, mode: null });
    expect(request.expected_operating).toEqual(OPERATING);
    // straight from its Enter: the radio's split may still be read into it
    expect([request.radio_split, request.station]).toEqual([true, undefined]);
    const stored = JSON.parse(storedWhenSent!);
    expect(stored).toMatchObject({ id: request.id, entry: request.entry, expected_operating: OPERATING, radio_split: true });
    expect(stored.entered).toMatchObject({ at: entered, station: { operating: OPERATING, activity: { id: 'p1', name: 'Home' } } });
    expect(sent('set_operating')).toHaveLength(0);
    expect(localStorage.getItem(PENDING)).toBeNull();
    expect(localStorage.getItem(DRAFT)).toBeNull();
    expect(call().value).toBe('');
    expect(screen.getByText('✓ Saved DL1AB')).toBeTruthy();
  });

  it('a lost answer waits beside the free line to be checked; checking sends the identical record again', async () => {
    requests.log_entry = () => {
      throw 'the command was interrupted';
    };
    await start();
    await type(call(), 'DL1AB');
    fireEvent.submit(form());
    await settle(50);
    expect([call().value, call().disabled]).toEqual(['', false]);
    const unsettled = document.querySelector('.unsettled')!.textContent ?? '';
    expect(unsettled).toContain('Saving has not been acknowledged. Check the save before logging another contact.');
    expect(unsettled).toContain('DL1AB');
    requests.log_entry = (r) => ({ id: r.id });
    fireEvent.click(screen.getByRole('button', { name: 'Check QSO save' }));
    await settle(50);
    const [first, again] = sent('log_entry');
    expect(again).toEqual(first);
    expect(document.querySelector('.unsettled')).toBeNull();
    expect(localStorage.getItem(PENDING)).toBeNull();
  });

  it('while the stored contact is checked the line takes the next contact, which goes after it; asking again sends nothing new', async () => {
    requests.log_entry = () => {
      throw 'the command was interrupted';
    };
    await start();
    await type(call(), 'DL1AB');
    fireEvent.submit(form());
    await settle(50);
    const answers: (() => void)[] = [];
    requests.log_entry = (r) => new Promise((resolve) => answers.push(() => resolve({ id: r.id })));
    fireEvent.click(screen.getByRole('button', { name: 'Check QSO save' }));
    await settle(0);
    await type(call(), 'DL2CD');
    fireEvent.submit(form());
    fireEvent.submit(form());
    await settle(0);
    expect([call().value, call().disabled]).toEqual(['', false]);
    while (answers.length) {
      answers.shift()!();
      await settle(50);
    }
    const records = sent('log_entry');
    expect(records.map((r) => (r.entry as { call: string }).call)).toEqual(['DL1AB', 'DL1AB', 'DL2CD']);
    expect(records[1]).toEqual(records[0]);
  });

  it('a settled refusal keeps the contact whole beside a free line, says why; Enter sends it again under a new id', async () => {
    requests.log_entry = () => {
      throw { message: 'Station settings changed before saving. Check them and save again.', completed: true };
    };
    await start();
    await type(call(), 'DL1AB');
    fireEvent.submit(form());
    await settle(50);
    const waiting = document.querySelector('.waiting')!;
    expect(waiting.textContent).toContain('Waiting to be saved: DL1AB.');
    expect(waiting.textContent).toContain('Station settings changed before saving. Check them and save again.');
    expect(within(waiting as HTMLElement).getByRole('button', { name: 'Save waiting contacts' })).toBeTruthy();
    expect([call().value, call().disabled]).toEqual(['', false]);
    expect(localStorage.getItem(PENDING)).toBeNull();
    expect(draftCalls('queued')).toEqual(['DL1AB']);
    requests.log_entry = (r) => ({ id: r.id });
    fireEvent.submit(form());
    await settle(50);
    const [first, second] = sent('log_entry');
    expect(second.id).not.toBe(first.id);
    expect(second.entry).toEqual(first.entry);
    expect(document.querySelector('.waiting')).toBeNull();
    expect(screen.getByText('✓ Saved DL1AB')).toBeTruthy();
  });

  it.each([3_000, 12_000, 12 * 60_000])(
    'a contact on the live clock that waited %i ms is saved at the second of its Enter, not of the fix; the draft keeps that time',
    async (waited) => {
      requests.log_entry = () => {
        throw { message: 'Station settings changed before saving. Check them and save again.', completed: true };
      };
      await start();
      await type(call(), 'DL1AB');
      const entered = Date.now();
      fireEvent.submit(form());
      await settle(50);
      expect(draft().queued.map((r: { at: string }) => r.at)).toEqual([secondOf(entered)]);
      vi.setSystemTime(entered + waited);
      requests.log_entry = (r) => ({ id: r.id });
      fireEvent.submit(form());
      await settle(50);
      expect(savedEntries().map((e) => e.start_utc)).toEqual([secondOf(entered), secondOf(entered)]);
    },
  );

  it('contacts of an older draft come back waiting; the one whose Enter time was not kept says so before it goes', async () => {
    const entered = Date.now() - 20 * 60_000;
    const queued = [
      { ...newEntry('CW'), call: 'G4AAA', entered_at: entered },
      { ...newEntry('CW'), call: 'G4BBB' },
    ];
    localStorage.setItem(DRAFT, JSON.stringify({ entry: { ...newEntry('CW'), call: 'SP9X' }, time: null, details: false, held: [], queued }));
    await start();
    expect(call().value).toBe('SP9X');
    expect(waitingText()).toContain('Waiting to be saved: G4AAA, G4BBB.');
    const [first, second] = [...document.querySelectorAll('.waiting li')].map((li) => li.textContent ?? '');
    expect(first).toContain(`${secondOf(entered).slice(11, 19)} UTC · 40m · CW · 7.030 MHz`);
    expect(second).toContain('the time of saving (the version it comes from did not keep the time of its Enter)');
    expect(document.querySelector('.hint.held')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Save waiting contacts' }));
    await settle(50);
    expect(savedEntries().map((e) => [e.call, e.start_utc])).toEqual([
      ['G4AAA', secondOf(entered)],
      ['G4BBB', null],
    ]);
    expect([call().value, document.querySelector('.waiting')]).toEqual(['SP9X', null]);
  });

  it('a stored submission comes back beside the line after a reload, the draft in the line; checking sends it identical', async () => {
    const record = { id: '0b8f3c2e-4d5a-4e6f-8a7b-9c0d1e2f3a4b', entry: { ...newEntry('CW'), call: 'OK1XYZ' }, expected_operating: OPERATING };
    localStorage.setItem(PENDING, JSON.stringify(record));
    localStorage.setItem(DRAFT, JSON.stringify({ entry: { ...newEntry('CW'), call: 'G4AAA' }, time: null, details: false }));
    await start();
    expect([call().value, call().disabled]).toEqual(['G4AAA', false]);
    expect(document.querySelector('.unsettled')!.textContent).toContain('OK1XYZ');
    fireEvent.click(screen.getByRole('button', { name: 'Check QSO save' }));
    await settle(50);
    expect(sent('log_entry')).toEqual([{ command: 'log_entry', ...record }]);
    expect(call().value).toBe('G4AAA');
  });

  it('after a reload with a stored contact, the contacts handed over behind it wait for it', async () => {
    const record = { id: '0b8f3c2e-4d5a-4e6f-8a7b-9c0d1e2f3a4b', entry: { ...newEntry('CW'), call: 'OK1XYZ' }, expected_operating: OPERATING };
    localStorage.setItem(PENDING, JSON.stringify(record));
    const queued = [{ ...newEntry('CW'), call: 'G4AAA' }];
    localStorage.setItem(DRAFT, JSON.stringify({ entry: newEntry('CW'), time: null, details: false, held: [], queued }));
    await start();
    expect(call().value).toBe('');
    expect(waitingText()).toContain('Waiting to be saved: G4AAA.');
    expect(waitingText()).toContain("— Waits until the previous contact's save is checked.");
    expect(document.querySelector('.hint.held')).toBeNull();
    // Enter on the untouched line checks, then saves the one behind
    fireEvent.submit(form());
    await settle(50);
    expect(savedEntries().map((e) => e.call)).toEqual(['OK1XYZ', 'G4AAA']);
  });

  it('a draft survives a reload; emptying the entry removes it', async () => {
    const view = await start();
    await type(call(), 'DL1AB');
    expect(JSON.parse(localStorage.getItem(DRAFT)!).entry.call).toBe('DL1AB');
    view.unmount();
    await start();
    expect(call().value).toBe('DL1AB');
    await type(call(), '');
    expect(localStorage.getItem(DRAFT)).toBeNull();
  });

  it('a belt change just before logging is sent by the submission, and not again by the automatic apply', async () => {
    await start();
    fireEvent.change(screen.getByRole('combobox', { name: 'Mode' }), { target: { value: 'SSB' } });
    await settle(0);
    await type(call(), 'DL1AB');
    expect(screen.getByRole('textbox', { name: 'Report sent' })).toHaveProperty('value', '59');
    fireEvent.submit(form());
    await settle(600);
    expect(sent('set_operating')).toHaveLength(1);
    expect(sent('log_entry')[0].expected_operating).toMatchObject({ mode: 'SSB', band: '40m' });
  });

  it('7.1 selects 40 m; 5.0 asks to correct the frequency and the entry cannot be saved', async () => {
    await start();
    const frequency = screen.getByRole('textbox', { name: 'Frequency in MHz' });
    const band = screen.getByRole('combobox', { name: 'Band' }) as HTMLSelectElement;
    fireEvent.focus(frequency);
    await type(frequency, '14.2');
    expect(band.value).toBe('20m');
    await type(frequency, '7.1');
    expect(band.value).toBe('40m');
    await type(frequency, '5.0');
    expect(band.value).toBe('');
    expect(screen.getByText('5.0 MHz lies in no band — correct the frequency or choose a band.')).toBeTruthy();
    expect(screen.getByRole('button', { name: /Save QSO/ })).toHaveProperty('disabled', true);
  });

  it('a call the back end cannot take is said beside its field as it is typed; an empty one only takes the focus', async () => {
    await start();
    const fault = 'A callsign holds only letters, digits and “/” (up to 32 characters).';
    await type(call(), 'sp5//x1!', 350);
    expect(call().getAttribute('aria-invalid')).toBe('true');
    expect(screen.getByRole('alert').textContent).toBe(fault);
    expect(screen.queryByText(/A compound call/)).toBeNull();
    await type(call(), 'SP5/X1', 350);
    expect(screen.queryByText(fault)).toBeNull();
    expect(call().getAttribute('aria-invalid')).toBeNull();
    expect(screen.getByText(/A compound call/)).toBeTruthy();
    await type(call(), '');
    call().blur();
    fireEvent.submit(form());
    await settle(50);
    expect(sent('log_entry')).toEqual([]);
    expect(document.activeElement).toBe(call());
  });

  it('settings read before a typed frequency was sent leave the field being typed in', async () => {
    await start();
    const listeners = shell.calls.filter((c) => c.command === 'plugin:event|listen').map((c) => c.args.handler as number);
    const frequency = screen.getByRole('textbox', { name: 'Frequency in MHz' }) as HTMLInputElement;
    const band = screen.getByRole('combobox', { name: 'Band' }) as HTMLSelectElement;
    frequency.focus();
    await type(frequency, '5.0');
    // another change's snapshot, answered before this belt was sent
    operating = { ...OPERATING, mode: 'SSB' };
    for (const l of listeners) shell.emit(l, { event: 'korvale-changed', id: 7, payload: null });
    await settle(150);
    expect(frequency.value).toBe('5.0');
    expect(band.value).toBe('');
    expect(screen.getByText('5.0 MHz lies in no band — correct the frequency or choose a band.')).toBeTruthy();
  });

  it('a refused vocabulary is asked again, and the frequency then selects its band', async () => {
    let refusals = 1;
    requests.vocabulary = () => {
      if (refusals-- > 0) throw 'The logbook is still opening.';
      return { bands: BANDS, modes: ['CW', 'SSB', 'FT8'] };
    };
    await start();
    const frequency = screen.getByRole('textbox', { name: 'Frequency in MHz' });
    fireEvent.focus(frequency);
    await type(frequency, '7.1');
    expect((screen.getByRole('combobox', { name: 'Band' }) as HTMLSelectElement).value).toBe('');
    await settle(600);
    await type(frequency, '7.15');
    expect((screen.getByRole('combobox', { name: 'Band' }) as HTMLSelectElement).value).toBe('40m');
    expect(sent('vocabulary')).toHaveLength(2);
  });

  it('a typed time is checked, logged with, and kept for the next contact', async () => {
    await start();
    const clock = screen.getByRole('textbox', { name: 'Contact time' });
    const date = screen.getByRole('textbox', { name: 'Date' });
    await type(date, '2026-02-30');
    expect(screen.getByText('Enter the date as 2026-09-11 and the time as 14:09:58.')).toBeTruthy();
    await type(date, '2026-09-11');
    await type(clock, '14:09');
    await type(call(), 'DL1AB');
    fireEvent.submit(form());
    await settle(50);
    await type(call(), 'DL2CD');
    fireEvent.submit(form());
    await settle(50);
    expect(sent('log_entry').map((r) => (r.entry as { start_utc: string }).start_utc)).toEqual(['2026-09-11T14:09:00Z', '2026-09-11T14:09:00Z']);
  });

  it('Escape arms the clear prompt in a changed entry, disarms it, and clears an unchanged one', async () => {
    await start();
    await type(call(), 'DL1AB');
    fireEvent.keyDown(call(), { key: 'Escape' });
    expect(screen.getByRole('button', { name: 'Clear? Click again' })).toBeTruthy();
    fireEvent.keyDown(call(), { key: 'Escape' });
    expect(screen.getByRole('button', { name: 'Clear' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Clear' }));
    fireEvent.click(screen.getByRole('button', { name: 'Clear? Click again' }));
    expect(call().value).toBe('');
  });
});

describe('clearing', () => {
  it('the second click clears while the radio moves the belt between the clicks', async () => {
    await start();
    const listeners = shell.calls.filter((c) => c.command === 'plugin:event|listen').map((c) => c.args.handler as number);
    await type(call(), 'DL1AB');
    fireEvent.click(screen.getByRole('button', { name: 'Clear' }));
    for (const hz of [7_031_000, 7_032_000]) {
      operating = { ...OPERATING, frequency_hz: hz };
      for (const l of listeners) shell.emit(l, { event: 'korvale-changed', id: 7, payload: null });
      await settle(150);
    }
    fireEvent.click(screen.getByRole('button', { name: 'Clear? Click again' }));
    expect(call().value).toBe('');
  });

  it('a draft whose fields are only empty texts is no unsaved work, after a reload too', async () => {
    const fields = { COUNTRY: '', DXCC: '', CQZ: '', ITUZ: '' };
    localStorage.setItem(DRAFT, JSON.stringify({ entry: { ...newEntry('CW'), fields }, time: null, details: false }));
    await start();
    expect(screen.getByRole('button', { name: 'Clear' })).toHaveProperty('disabled', true);
    expect(localStorage.getItem(DRAFT)).toBeNull();
  });
});

describe('typing on across Enter', () => {
  // log_entry answers when the test lets it, as a slow disk or a busy back end would.
  function heldAnswers() {
    const waiting: (() => void)[] = [];
    requests.log_entry = (r) => new Promise((resolve) => waiting.push(() => resolve({ id: r.id })));
    return {
      answerAll: async () => {
        while (waiting.length) {
          waiting.shift()!();
          await settle(0);
        }
      },
    };
  }

  it('the line is free the moment Enter is pressed; contacts handed over meanwhile are sent in order', async () => {
    const answers = heldAnswers();
    await start();
    await type(call(), 'SP2B120');
    fireEvent.submit(form());
    // under way: the line already takes the next call, and Enter hands it over too
    expect(call().value).toBe('');
    expect(call().disabled).toBe(false);
    expect(document.activeElement).toBe(call());
    await type(call(), 'SP1CCC');
    fireEvent.submit(form());
    await type(call(), 'DL3X');
    await settle(50);
    expect(sent('log_entry').map((r) => (r.entry as { call: string }).call)).toEqual(['SP2B120']);
    await answers.answerAll();
    await settle(50);
    await answers.answerAll();
    await settle(50);
    expect(sent('log_entry').map((r) => (r.entry as { call: string }).call)).toEqual(['SP2B120', 'SP1CCC']);
    expect(call().value).toBe('DL3X');
    expect(screen.getByText('✓ Saved SP1CCC')).toBeTruthy();
    expect(JSON.parse(localStorage.getItem(DRAFT)!).entry.call).toBe('DL3X');
  });

  it('a save that answers late neither moves the focus nor writes into the contact typed since', async () => {
    const answers = heldAnswers();
    await start();
    await type(call(), 'SP2LATE');
    fireEvent.submit(form());
    await type(call(), 'DL1NEXT');
    const report = screen.getByRole('textbox', { name: 'Report sent' }) as HTMLInputElement;
    report.focus();
    await type(report, '57', 50);
    await answers.answerAll();
    await settle(100);
    expect(screen.getByText('✓ Saved SP2LATE')).toBeTruthy();
    expect(document.activeElement).toBe(report);
    expect([call().value, report.value]).toEqual(['DL1NEXT', '57']);
    expect(sent('log_entry').map((r) => (r.entry as { call: string }).call)).toEqual(['SP2LATE']);
  });

  it('a contact refused while the next is typed waits beside the line, and the next keys stay in their own contact', async () => {
    let refuse: ((e: unknown) => void) | null = null;
    requests.log_entry = () => new Promise((_, reject) => (refuse = reject));
    await start();
    await type(call(), 'SP2W40B');
    fireEvent.submit(form());
    await settle(0);
    await type(call(), 'SP5N');
    refuse!({ message: 'Station settings changed before saving. Check them and save again.', completed: true });
    await settle(50);
    // the keys after the refusal go on in the contact they belong to
    await type(call(), 'SP5NEXT');
    const report = screen.getByRole('textbox', { name: 'Report sent' }) as HTMLInputElement;
    await type(report, '57', 50);
    expect([call().value, report.value, call().disabled]).toEqual(['SP5NEXT', '57', false]);
    expect(document.querySelector('.waiting')!.textContent).toContain('Waiting to be saved: SP2W40B.');
    // after a reload too
    expect([draft().entry.call, draftCalls('queued')]).toEqual(['SP5NEXT', ['SP2W40B']]);
    requests.log_entry = (r) => ({ id: r.id });
    fireEvent.submit(form());
    await settle(50);
    const saved = sent('log_entry').map((r) => r.entry as { call: string; rst_sent: string });
    expect(saved.slice(1).map((e) => [e.call, e.rst_sent])).toEqual([
      ['SP2W40B', '599'],
      ['SP5NEXT', '57'],
    ]);
    expect(call().value).toBe('');
    expect(document.querySelector('.waiting')).toBeNull();
  });

  it('a waiting contact taken back by Edit keeps the time of its first Enter; what the line held is set aside until taken back', async () => {
    requests.log_entry = () => {
      throw { message: 'invalid frequency', completed: true };
    };
    await start();
    await type(call(), 'OK1FIX');
    const entered = Date.now();
    fireEvent.submit(form());
    await settle(50);
    expect(waitingText()).toContain('Invalid frequency.');
    await type(call(), 'G4NEXT');
    vi.setSystemTime(entered + 16_000);
    fireEvent.click(screen.getByRole('button', { name: 'Edit OK1FIX' }));
    await settle(0);
    expect(call().value).toBe('OK1FIX');
    expect(document.querySelector('.waiting')).toBeNull();
    expect(screen.getByText('Set aside: G4NEXT.')).toBeTruthy();
    requests.log_entry = (r) => ({ id: r.id });
    fireEvent.submit(form());
    await settle(50);
    // the line is fresh: the set-aside entry comes back only when asked for
    expect(call().value).toBe('');
    fireEvent.click(screen.getByRole('button', { name: 'Back to G4NEXT' }));
    await settle(0);
    expect(call().value).toBe('G4NEXT');
    const third = Date.now();
    fireEvent.submit(form());
    await settle(50);
    expect(savedEntries().map((e) => [e.call, e.start_utc])).toEqual([
      ['OK1FIX', secondOf(entered)],
      ['OK1FIX', secondOf(entered)],
      ['G4NEXT', secondOf(third)],
    ]);
  });

  it('an unacknowledged contact never takes the line: the keys typed around the failure and right after the check stay in their own contact', async () => {
    let fail: ((e: unknown) => void) | null = null;
    requests.log_entry = () => new Promise((_, reject) => (fail = reject));
    await start();
    await type(call(), 'OK1XYZ');
    fireEvent.submit(form());
    await settle(0);
    await type(call(), 'G4NEX');
    fail!('the command was interrupted');
    await settle(50);
    await type(call(), 'G4NEXT');
    expect([call().value, call().disabled]).toEqual(['G4NEXT', false]);
    expect(draft().entry.call).toBe('G4NEXT');
    fireEvent.submit(form());
    await settle(50);
    expect(waitingText()).toContain('Waiting to be saved: G4NEXT.');
    requests.log_entry = (r) => ({ id: r.id });
    screen.getByRole('button', { name: 'Check QSO save' }).focus();
    fireEvent.click(screen.getByRole('button', { name: 'Check QSO save' }));
    // a call typed at once after the check is a contact of its own, in the call field
    expect(document.activeElement).toBe(call());
    await type(call(), 'DL7LQE');
    fireEvent.submit(form());
    await settle(50);
    const [first, again] = sent('log_entry');
    expect(again).toEqual(first);
    expect(savedEntries().map((e) => e.call)).toEqual(['OK1XYZ', 'OK1XYZ', 'G4NEXT', 'DL7LQE']);
    expect([call().value, document.querySelector('.waiting'), document.querySelector('.unsettled')]).toEqual(['', null, null]);
  });

  it('contacts handed over behind one under way are kept with the draft; after a reload each is saved once, at its own Enter', async () => {
    requests.log_entry = () => new Promise(() => {});
    const view = await start();
    const entered: number[] = [];
    for (const c of ['SP1AAA', 'SP2BBB', 'SP3CCC']) {
      await type(call(), c);
      entered.push(Date.now());
      fireEvent.submit(form());
      await settle(0);
      vi.setSystemTime(Date.now() + 2_000);
    }
    await type(call(), 'SP4DDD');
    expect([draft().entry.call, draftCalls('queued')]).toEqual(['SP4DDD', ['SP2BBB', 'SP3CCC']]);
    view.unmount();
    vi.setSystemTime(Date.now() + 150_000);
    requests.log_entry = (r) => ({ id: r.id });
    await start();
    // the one under way is checked first; the others wait for it, and the line is as it was
    expect(call().value).toBe('SP4DDD');
    expect(document.querySelector('.unsettled')!.textContent).toContain('SP1AAA');
    expect(waitingText()).toContain('Waiting to be saved: SP2BBB, SP3CCC.');
    fireEvent.click(screen.getByRole('button', { name: 'Check QSO save' }));
    await settle(100);
    expect(savedEntries().map((e) => [e.call, e.start_utc])).toEqual([
      ['SP1AAA', secondOf(entered[0])],
      ['SP1AAA', secondOf(entered[0])],
      ['SP2BBB', secondOf(entered[1])],
      ['SP3CCC', secondOf(entered[2])],
    ]);
    expect([call().value, document.querySelector('.waiting')]).toEqual(['SP4DDD', null]);
  });

  it('a page that dies after storing a contact for sending, before the draft let it go, keeps it once', async () => {
    const first = { ...newEntry('CW'), call: 'SP1AAA', start_utc: '2026-12-29T10:00:00Z' };
    const entered = { key: 'k-1', entry: first, at: '2026-12-29T10:00:00Z', station: null, open: [], time: null };
    localStorage.setItem(
      PENDING,
      JSON.stringify({ id: '0b8f3c2e-4d5a-4e6f-8a7b-9c0d1e2f3a4b', entry: first, expected_operating: OPERATING, entered }),
    );
    localStorage.setItem(DRAFT, JSON.stringify({ entry: newEntry('CW'), origin: null, time: null, details: false, held: [], queued: [entered] }));
    await start();
    expect(document.querySelector('.waiting')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Check QSO save' }));
    await settle(50);
    expect(savedEntries().map((e) => e.call)).toEqual(['SP1AAA']);
  });

  it('an unacknowledged contact keeps the ones handed over after it waiting, none lost, and they go once it is checked', async () => {
    let fail: ((e: unknown) => void) | null = null;
    requests.log_entry = () => new Promise((_, reject) => (fail = reject));
    await start();
    await type(call(), 'OK1AAA');
    fireEvent.submit(form());
    await settle(0);
    await type(call(), 'OK2BBB');
    const second = Date.now();
    fireEvent.submit(form());
    await type(call(), 'OK3C');
    fail!('the database is locked');
    await settle(50);
    expect(call().value).toBe('OK3C');
    expect(document.querySelector('.unsettled')!.textContent).toContain('OK1AAA');
    expect(waitingText()).toContain('Waiting to be saved: OK2BBB.');
    expect(sent('log_entry')).toHaveLength(1);
    vi.setSystemTime(second + 30_000);
    requests.log_entry = (r) => ({ id: r.id });
    fireEvent.click(screen.getByRole('button', { name: 'Check QSO save' }));
    await settle(50);
    const [first] = savedEntries();
    expect(savedEntries().map((e) => [e.call, e.start_utc])).toEqual([
      ['OK1AAA', first.start_utc],
      ['OK1AAA', first.start_utc],
      ['OK2BBB', secondOf(second)],
    ]);
  });
});

describe('what a waiting contact keeps of its Enter', () => {
  const report = () => screen.getByRole('textbox', { name: 'Report sent' }) as HTMLInputElement;
  const frequency = () => screen.getByRole('textbox', { name: 'Frequency in MHz' });
  async function contact(c: string, sentReport?: string) {
    await type(call(), c);
    if (sentReport) await type(report(), sentReport);
    fireEvent.submit(form());
    await settle(20);
  }
  async function setBelt(mhz: string, mode?: string) {
    fireEvent.focus(frequency());
    await type(frequency(), mhz);
    if (mode) fireEvent.change(screen.getByRole('combobox', { name: 'Mode' }), { target: { value: mode } });
    await settle(600);
  }

  it.each(['.', ',', '-', ' '])(
    'a call with "%s" in it waits whole; the two typed on are their own, and it is saved once put right',
    async (slip) => {
      await start();
      const entered = Date.now();
      await contact(`DL7X${slip}B0A`);
      vi.setSystemTime(entered + 1_000);
      await contact('DL7XB0B', '57');
      vi.setSystemTime(entered + 2_000);
      await contact('DL7XB0C', '55');
      await settle(50);
      expect(savedEntries().map((e) => [e.call, e.rst_sent])).toEqual([
        ['DL7XB0B', '57'],
        ['DL7XB0C', '55'],
      ]);
      expect(call().value).toBe('');
      expect(waitingText()).toContain(`Waiting to be saved: DL7X${slip}B0A.`);
      expect(waitingText()).toContain('A callsign holds only letters, digits and “/” (up to 32 characters).');
      fireEvent.click(screen.getByRole('button', { name: `Edit DL7X${slip}B0A` }));
      await settle(0);
      await type(call(), 'DL7XB0A');
      fireEvent.submit(form());
      await settle(50);
      expect(savedEntries().map((e) => [e.call, e.rst_sent, e.start_utc])).toEqual([
        ['DL7XB0B', '57', secondOf(entered + 1_000)],
        ['DL7XB0C', '55', secondOf(entered + 2_000)],
        ['DL7XB0A', '599', secondOf(entered)],
      ]);
    },
  );

  it('contacts waiting for a frequency keep their mode when the belt moves to CW, and take the mended frequency, as the panel says', async () => {
    await start();
    await setBelt('14.230', 'SSB');
    expect(operating).toMatchObject({ band: '20m', mode: 'SSB', frequency_hz: 14_230_000 });
    await setBelt('14.23014.230');
    await contact('DL1AAA', '57');
    await contact('DL1BBB');
    expect(sent('log_entry')).toEqual([]);
    // while the belt cannot say the frequency, the panel says what each keeps
    const waitingItems = () => [...document.querySelectorAll('.waiting li')].map((li) => li.textContent ?? '');
    expect(waitingItems().map((t) => t.includes('UTC · band and frequency as the belt has them when it is saved · SSB'))).toEqual([true, true]);
    await setBelt('7.050', 'CW');
    expect(operating).toMatchObject({ band: '40m', mode: 'CW' });
    expect(waitingItems().map((t) => t.includes('40m · SSB · 7.050 MHz'))).toEqual([true, true]);
    fireEvent.submit(form());
    await settle(50);
    const requests = sent('log_entry');
    expect(requests.map((r) => [(r.entry as { rst_sent: string }).rst_sent, r.expected_operating])).toEqual([
      ['57', null],
      ['59', null],
    ]);
    for (const r of requests) {
      expect((r.station as { operating: unknown }).operating).toMatchObject({ band: '40m', mode: 'SSB', frequency_hz: 7_050_000 });
    }
  });

  it('a contact the back end refused goes on the band it was entered on after the belt moved', async () => {
    requests.log_entry = () => {
      throw { message: 'Station settings changed before saving. Check them and save again.', completed: true };
    };
    await start();
    await contact('DL1CCC');
    await setBelt('14.200');
    expect(operating).toMatchObject({ band: '20m', frequency_hz: 14_200_000 });
    requests.log_entry = (r) => ({ id: r.id });
    fireEvent.submit(form());
    await settle(50);
    const [, again] = sent('log_entry');
    expect(again.expected_operating).toBeNull();
    expect(again.station).toEqual({ operating: OPERATING, activity: { id: 'p1', name: 'Home' } });
  });

  it('a contact taken back by Edit keeps its Enter across a reload', async () => {
    requests.log_entry = () => {
      throw { message: 'invalid frequency', completed: true };
    };
    const view = await start();
    const entered = Date.now();
    await contact('OK1FIX');
    fireEvent.click(screen.getByRole('button', { name: 'Edit OK1FIX' }));
    await settle(0);
    view.unmount();
    vi.setSystemTime(entered + 40_000);
    requests.log_entry = (r) => ({ id: r.id });
    await start();
    expect(call().value).toBe('OK1FIX');
    fireEvent.submit(form());
    await settle(50);
    expect(savedEntries().map((e) => [e.call, e.start_utc])).toEqual([
      ['OK1FIX', secondOf(entered)],
      ['OK1FIX', secondOf(entered)],
    ]);
  });
});

describe('what the entry line says before it sends', () => {
  it.each([
    ['en', "Type the other station's call.", 'A locator has 4, 6 or 8 characters, e.g. JO91, JO91ab or JO91ab12.', 'Edit DL1AB'],
    ['pl', 'Wpisz znak korespondenta.', 'Lokator ma 4, 6 albo 8 znaków, np. JO91, JO91ab albo JO91ab12.', 'Popraw DL1AB'],
  ])(
    'in %s: an empty call is asked for in its field; a contact with an incomplete locator waits with the reason',
    async (language, emptyCall, locator, edit) => {
      localStorage.setItem('korvale.language', language);
      reloadLanguageForTest();
      await start();
      const callInput = document.querySelector<HTMLInputElement>('.call-input')!;
      const entryForm = document.querySelector('form.entry-line')!;
      fireEvent.submit(entryForm);
      await settle(50);
      expect(screen.getByRole('alert').textContent).toBe(emptyCall);
      expect(callInput.getAttribute('aria-invalid')).toBe('true');
      await type(callInput, 'DL1AB');
      expect(screen.queryByRole('alert')).toBeNull();
      const grid = () => document.querySelector<HTMLInputElement>('.entry-field.locator input')!;
      await type(grid(), 'JO9');
      const entered = Date.now();
      fireEvent.submit(entryForm);
      await settle(50);
      expect(waitingText()).toContain(locator);
      expect([callInput.value, grid().value]).toEqual(['', '']);
      expect(sent('log_entry')).toEqual([]);
      vi.setSystemTime(entered + 5_000);
      fireEvent.click(screen.getByRole('button', { name: edit }));
      await settle(0);
      expect(grid().value).toBe('JO9');
      await type(grid(), 'JO91');
      fireEvent.submit(entryForm);
      await settle(50);
      expect(savedEntries().map((e) => [e.call, e.start_utc])).toEqual([['DL1AB', secondOf(entered)]]);
    },
  );

  it.each([
    ['en', '✓ Saved DL1AB', "Type the other station's call."],
    ['pl', '✓ Zapisano DL1AB', 'Wpisz znak korespondenta.'],
  ])('in %s: Enter on the empty line after a save asks for the call in place of "%s"', async (language, saved, emptyCall) => {
    localStorage.setItem('korvale.language', language);
    reloadLanguageForTest();
    await start();
    const entryForm = document.querySelector('form.entry-line')!;
    await type(document.querySelector<HTMLInputElement>('.call-input')!, 'DL1AB');
    fireEvent.submit(entryForm);
    await settle(50);
    const status = () => document.querySelector('.entry-line .saved')?.textContent ?? '';
    expect([status(), screen.queryByRole('alert')]).toEqual([saved, null]);
    fireEvent.submit(entryForm);
    await settle(50);
    expect([status(), screen.getByRole('alert').textContent]).toEqual(['', emptyCall]);
    expect(sent('log_entry')).toHaveLength(1);
  });

  it('a start more than a day ahead is marked, waits for the word on its own date, and is asked about again for each next contact that keeps it', async () => {
    vi.setSystemTime(new Date('2026-12-27T12:00:00Z'));
    await start();
    const date = screen.getByRole('textbox', { name: 'Date' });
    await type(screen.getByRole('textbox', { name: 'Contact time' }), '10:00');
    await type(date, '2026-12-28');
    expect(date.getAttribute('aria-invalid')).toBeNull();
    await type(date, '2027-12-31');
    expect(date.getAttribute('aria-invalid')).toBe('true');
    expect(screen.getByText('The date is more than a day after today.')).toBeTruthy();
    await type(call(), 'DL1AB');
    fireEvent.submit(form());
    await settle(50);
    // handed over, so the next keys begin a contact of their own
    expect([sent('log_entry'), call().value]).toEqual([[], '']);
    expect(waitingText()).toContain('A contact dated 2027-12-31 — more than a day after today. Save it with this date?');
    await type(call(), 'DL2CD');
    fireEvent.submit(form());
    await settle(50);
    expect(waitingText()).toContain('Waiting to be saved: DL1AB, DL2CD.');
    const [first] = screen.getAllByRole('button', { name: 'Save with this date' });
    fireEvent.click(first);
    await settle(50);
    expect(savedEntries().map((e) => [e.call, e.start_utc])).toEqual([['DL1AB', '2027-12-31T10:00:00Z']]);
    // the typed time stays for the next contact, and so does the question
    expect(screen.getByRole('textbox', { name: 'Date' })).toHaveProperty('value', '2027-12-31');
    expect(waitingText()).toContain('Waiting to be saved: DL2CD.');
    fireEvent.click(screen.getByRole('button', { name: 'Save with this date' }));
    await settle(50);
    expect(savedEntries().map((e) => e.call)).toEqual(['DL1AB', 'DL2CD']);
  });

  it('a contact dated far ahead can be handed over while saving is blocked, and then waits like any other', async () => {
    vi.setSystemTime(new Date('2026-12-27T12:00:00Z'));
    await start();
    const frequency = screen.getByRole('textbox', { name: 'Frequency in MHz' });
    fireEvent.focus(frequency);
    await type(frequency, '5.0');
    await type(screen.getByRole('textbox', { name: 'Contact time' }), '10:00');
    await type(screen.getByRole('textbox', { name: 'Date' }), '2027-12-31');
    await type(call(), 'DL1AB');
    fireEvent.submit(form());
    await settle(50);
    fireEvent.click(screen.getByRole('button', { name: 'Save with this date' }));
    await settle(50);
    expect(sent('log_entry')).toEqual([]);
    expect(waitingText()).toContain('Waiting to be saved: DL1AB.');
    expect(screen.queryByRole('button', { name: 'Save with this date' })).toBeNull();
    expect(call().value).toBe('');
  });

  it('a copy that cannot write says why on its save button, offers no save and gathers no calls', async () => {
    const base = requests.snapshot as () => Snapshot;
    const reason = "This computer's keys are not in the keyring: contacts cannot be saved here.";
    requests.snapshot = () => ({ ...base(), write_blocked: reason });
    await start();
    const save = document.querySelector<HTMLButtonElement>('form.entry-line button.save')!;
    expect([save.textContent!.trim(), save.disabled]).toEqual(['Saving is off', true]);
    expect(screen.getByRole('alert').textContent).toBe(reason);
    expect(save.getAttribute('aria-describedby')).toBe('entry-readiness');
    // the line takes no keys, so calls typed on do not run into one another
    expect(call().disabled).toBe(true);
  });

  it.each([
    ['en', 'Correct the frequency', 'Enter the frequency in MHz, e.g. 14.250.', 'Waiting to be saved: DL1AB, DL2CD.'],
    ['pl', 'Popraw częstotliwość', 'Wpisz częstotliwość w MHz, np. 14.250.', 'Czeka na zapis: DL1AB, DL2CD.'],
  ])(
    'in %s: a frequency that cannot be read is said on the save button; Enter sets each contact aside whole, shown with why, and saves them once it is corrected',
    async (language, label, hint, waiting) => {
      localStorage.setItem('korvale.language', language);
      reloadLanguageForTest();
      await start();
      const frequency = document.querySelector<HTMLInputElement>('.belt-frequency input')!;
      await type(frequency, '14.2x');
      const callInput = document.querySelector<HTMLInputElement>('.call-input')!;
      const sentReport = () => document.querySelectorAll<HTMLInputElement>('.entry-field.report input')[0];
      await type(callInput, 'DL1AB');
      const save = document.querySelector<HTMLButtonElement>('form.entry-line button.save')!;
      expect([save.textContent!.trim(), save.disabled]).toEqual([label, true]);
      expect(document.getElementById('entry-readiness')?.textContent).toBe(hint);
      // Enter in the line, as the keyboard gives it: the button is off, so the form alone would not submit
      callInput.focus();
      fireEvent.keyDown(callInput, { key: 'Enter' });
      await settle(0);
      await type(callInput, 'DL2CD');
      await type(sentReport(), '57');
      fireEvent.keyDown(sentReport(), { key: 'Enter' });
      await settle(50);
      expect(sent('log_entry')).toEqual([]);
      expect([callInput.value, sentReport().value]).toEqual(['', '599']);
      const panel = document.querySelector('.waiting')!;
      expect(panel.textContent).toContain(waiting);
      expect(panel.textContent).toContain(hint);
      // said once, in the panel, which the save button points to
      expect(document.getElementById('entry-readiness')).toBeNull();
      expect(save.getAttribute('aria-describedby')).toBe('entry-waiting');
      await type(frequency, '14.230', 500);
      fireEvent.submit(form());
      await settle(50);
      expect(
        sent('log_entry')
          .map((r) => r.entry as { call: string; rst_sent: string })
          .map((e) => [e.call, e.rst_sent]),
      ).toEqual([
        ['DL1AB', '599'],
        ['DL2CD', '57'],
      ]);
      expect(document.querySelector('.waiting')).toBeNull();
    },
  );

  it('a disconnected computer says so and its save button does not claim to save', async () => {
    const base = requests.snapshot;
    requests.snapshot = () => {
      const s = (base as () => Snapshot)();
      return { ...s, devices: s.devices!.map((d) => ({ ...d, revoked: true })) };
    };
    await start();
    await type(call(), 'DL1AB');
    expect(document.querySelector('.revoked-entry')?.textContent).toMatch(/^This computer has been disconnected from the shared log/);
    const save = document.querySelector<HTMLButtonElement>('form.entry-line button.save')!;
    expect(save.textContent).not.toMatch(/Saving/);
    expect(save.disabled).toBe(true);
  });
});

describe('contact context', () => {
  it('waits 300 ms after typing, asks once for the whole call, and drops an answer for an older call', async () => {
    const answers: Array<(v: unknown) => void> = [];
    requests.contact_history = () => new Promise((resolve) => answers.push(resolve));
    await start();
    for (const text of ['DL1', 'DL1A', 'DL1AB', 'DL1ABC']) await type(call(), text, 100);
    await settle(300);
    expect(sent('contact_history').map((r) => r.call)).toEqual(['DL1ABC']);
    expect(sent('contact_history')[0]).toMatchObject({ band: '40m', mode: 'CW', contest: '' });
    await type(call(), 'OK1XYZ', 350);
    answers[0]({ count: 3, b4: 1, today: 0, slots: [], dxcc: '230' });
    await settle(0);
    expect(screen.queryByText('B4 ×1')).toBeNull();
    answers[1]({ count: 2, b4: 0, today: 0, slots: [{ band: '20m', group: 'CW', ids: ['a', 'b'], confirmed: 1 }], dxcc: '503' });
    await settle(0);
    expect(screen.getAllByText('×2').length).toBeGreaterThan(0);
    expect(screen.getByRole('button', { name: '20m CW: 2 QSOs with OK1XYZ, confirmed 1' })).toBeTruthy();
  });

  it('fills the empty fields from the history, keeps what the operator typed, and empties them for another call', async () => {
    requests.contact_history = (r) =>
      r.call === 'DL1AB'
        ? { count: 1, b4: 0, today: 0, slots: [], last: { gridsquare: 'JO31', fields: { NAME: 'Hans', QTH: 'Essen' } }, dxcc: '230' }
        : { count: 0, slots: [] };
    await start();
    await type(screen.getByRole('textbox', { name: 'QTH' }), 'Bochum');
    await type(call(), 'DL1AB', 350);
    expect(screen.getByRole('textbox', { name: 'Name' })).toHaveProperty('value', 'Hans');
    expect(screen.getByRole('textbox', { name: 'QTH' })).toHaveProperty('value', 'Bochum');
    expect(screen.getByRole('textbox', { name: 'Locator' })).toHaveProperty('value', 'JO31');
    // exact, from the own locator to the filled one
    expect(screen.getByTitle('From KO02mb to JO31').textContent).toBe('Bearing↑272° · 966 km');
    await type(call(), 'OK1XYZ', 350);
    expect(screen.getByRole('textbox', { name: 'Name' })).toHaveProperty('value', '');
    expect(screen.getByRole('textbox', { name: 'QTH' })).toHaveProperty('value', 'Bochum');
  });
});

describe('callbook in the contact context', () => {
  const ACCOUNT = { provider: 'qrz', username: 'sp5abc' };
  const withAccount = () => {
    const plain = requests.snapshot;
    requests.snapshot = () => ({ ...(plain({}) as Snapshot), lookup: ACCOUNT, lookups: [ACCOUNT] });
  };
  const KRAKOW = { count: 1, b4: 0, today: 0, slots: [], last: { gridsquare: 'KN09', fields: { NAME: 'Jan', QTH: 'Krakow' } }, dxcc: '269' };
  const name = () => screen.getByRole('textbox', { name: 'Name' }) as HTMLInputElement;
  const qth = () => screen.getByRole('textbox', { name: 'QTH' }) as HTMLInputElement;

  it('keeps the history out while the callbook is asked, and lets it in when the callbook fails', async () => {
    withAccount();
    let refuse: (reason: unknown) => void = () => {};
    requests.contact_history = () => KRAKOW;
    requests.lookup = () => new Promise((_, reject) => (refuse = reject));
    await start();
    await type(call(), 'SP1ABC');
    expect(screen.getByText('Directory…')).toBeTruthy();
    await settle(350);
    expect(sent('lookup')).toEqual([{ command: 'lookup', call: 'SP1ABC' }]);
    expect([name().value, qth().value]).toEqual(['', '']);
    refuse('QRZ session refused');
    await settle(0);
    expect(screen.getByText('Directory unavailable. You can log by hand.')).toBeTruthy();
    expect(screen.queryByText('Directory…')).toBeNull();
    expect([name().value, qth().value]).toEqual(['Jan', 'Krakow']);
    // band and mode changes do not ask the callbook again
    fireEvent.change(screen.getByRole('combobox', { name: 'Mode' }), { target: { value: 'SSB' } });
    await settle(350);
    expect(sent('lookup')).toHaveLength(1);
  });

  it('fills from the callbook over the history, keeps a typed name, and opens the callbook page', async () => {
    withAccount();
    requests.contact_history = () => KRAKOW;
    requests.lookup = () => ({
      profile: {
        call: 'SP1ABC',
        provider: 'qrz.com',
        name: 'Jan',
        display_name: 'Jan Kowalski',
        qth: 'Warsaw',
        gridsquare: 'KO02mb',
        dxcc: '269',
        cq_zone: '15',
        observed_at: '2026-09-11T14:09:58Z',
        incomplete: true,
      },
      cached: false,
      sources: {},
      cached_fields: [],
      cache_observed_at: '2026-08-01T10:00:00Z',
    });
    await start();
    await type(name(), 'Johnny');
    await type(call(), 'SP1ABC', 350);
    expect([name().value, qth().value]).toEqual(['Johnny', 'Warsaw']);
    expect(screen.getByRole('textbox', { name: 'Locator' })).toHaveProperty('value', 'KO02mb');
    expect(screen.getByRole('heading', { name: 'Johnny' }).getAttribute('title')).toBe("operator's entry");
    expect(screen.queryByRole('button', { name: 'Use QTH: Krakow' })).toBeNull();
    expect(screen.getByTitle('CQ zone · qrz.com').textContent).toBe('CQ 15');
    expect(screen.getByText(/directory lookup 2026-09-11 14:09 UTC · local cache 2026-08-01 10:00 UTC/)).toBeTruthy();
    expect(screen.getByText('QRZ: some data requires an XML subscription.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Use Name: Jan' }));
    expect(screen.getByRole('heading', { name: 'Jan Kowalski' }).getAttribute('title')).toBe('qrz.com');
    fireEvent.click(screen.getByTitle('SP1ABC on QRZ.com'));
    await settle(0);
    expect(shell.calls.filter((c) => c.command === 'open_profile_page').map((c) => c.args)).toEqual([{ provider: 'qrz.com', call: 'SP1ABC' }]);
  });

  // Answers held until the test lets them go, one per call asked.
  const heldAnswers = () => {
    const held: Record<string, (answer: unknown) => void> = {};
    requests.lookup = (r) => new Promise((resolve) => (held[r.call as string] = resolve));
    return held;
  };
  const profileOf = (c: string, n: string, q: string) => ({
    profile: {
      call: c,
      provider: 'qrz.com',
      name: n,
      display_name: `${n} K.`,
      qth: q,
      gridsquare: '',
      dxcc: '',
      cq_zone: '15',
      observed_at: '2026-09-11T14:09:58Z',
      incomplete: false,
    },
    cached: false,
    sources: {},
    cached_fields: [],
    cache_observed_at: null,
  });
  const heading = () => document.querySelector('.context-name')?.textContent;
  const shownCall = () => document.querySelector('.context-call')?.textContent;

  it("another call empties the last call's callbook fields at once, after a reload too, and a late answer is dropped", async () => {
    withAccount();
    const held = heldAnswers();
    let view = await start();
    await type(call(), 'SP1ABC', 350);
    held.SP1ABC(profileOf('SP1ABC', 'Jan', 'Warsaw'));
    await settle(0);
    expect([name().value, qth().value, heading()]).toEqual(['Jan', 'Warsaw', 'Jan K.']);
    // the draft comes back after a reload with what the callbook filled in
    view.unmount();
    view = await start();
    expect([call().value, name().value, qth().value]).toEqual(['SP1ABC', 'Jan', 'Warsaw']);
    await type(call(), 'DL1XYZ');
    // no name yet: the call stands in the head once, with no heading of it
    expect([name().value, qth().value, heading(), shownCall()]).toEqual(['', '', undefined, 'DL1XYZ']);
    expect(screen.queryByTitle(/CQ zone/)).toBeNull();
    // DL1XYZ is asked, then left before its answer comes
    await settle(350);
    await type(call(), 'OK1AAA', 350);
    held.DL1XYZ(profileOf('DL1XYZ', 'Hans', 'Berlin'));
    await settle(0);
    expect([name().value, qth().value, heading(), shownCall()]).toEqual(['', '', undefined, 'OK1AAA']);
    held.OK1AAA(profileOf('OK1AAA', 'Petr', 'Praha'));
    await settle(0);
    expect([name().value, qth().value]).toEqual(['Petr', 'Praha']);
    view.unmount();
  });

  it('asks again when the operator changes the directories, not only the first one', async () => {
    const QRZ = { provider: 'qrz', username: 'sp5abc' };
    const HAMQTH = { provider: 'ham_qth', username: 'sp5abc' };
    let lookups = [QRZ];
    const plain = requests.snapshot;
    requests.snapshot = () => ({ ...(plain({}) as Snapshot), lookup: lookups[0], lookups });
    requests.lookup = () => profileOf('SP1ABC', 'Jan', 'Warsaw');
    await start();
    await type(call(), 'SP1ABC', 350);
    expect(sent('lookup')).toHaveLength(1);
    // a second directory joins behind the first: the answer had is not the one they would give now
    lookups = [QRZ, HAMQTH];
    const listeners = shell.calls.filter((c) => c.command === 'plugin:event|listen').map((c) => c.args.handler as number);
    for (const l of listeners) shell.emit(l, { event: 'korvale-changed', id: 7, payload: null });
    await settle(150);
    await settle(350);
    expect(sent('lookup')).toHaveLength(2);
    // and the same list again asks nothing more
    for (const l of listeners) shell.emit(l, { event: 'korvale-changed', id: 8, payload: null });
    await settle(150);
    await settle(350);
    expect(sent('lookup')).toHaveLength(2);
  });
});

describe('work profiles', () => {
  it('switching with a changed entry asks first and keeps the entry', async () => {
    requests.activate_preset = () => snapshot();
    const presets = [
      { id: 'p1', name: 'Home', operating: OPERATING },
      { id: 'p2', name: 'Park', operating: { ...OPERATING, station_callsign: 'SP5ABC/P' } },
    ];
    requests.snapshot = () => ({ ...snapshot(), presets });
    await start();
    await type(call(), 'DL1AB');
    fireEvent.keyDown(window, { key: 'S', ctrlKey: true, shiftKey: true });
    await settle(0);
    fireEvent.click(screen.getByRole('menuitemradio', { name: /Park/ }));
    await settle(0);
    expect(sent('activate_preset')).toHaveLength(0);
    fireEvent.click(screen.getByRole('button', { name: 'Switch' }));
    await settle(50);
    expect(sent('activate_preset')).toEqual([{ command: 'activate_preset', id: 'p2' }]);
    expect(call().value).toBe('DL1AB');
  });
});

describe('opening contacts in the log', () => {
  const TODAY = new Date().toISOString().slice(0, 10);
  const ROWS = [
    viewOf('c1', {}, { call: 'DL1AB', start_utc: `${TODAY}T10:00:00Z` }),
    viewOf('c2', {}, { call: 'OK1XYZ', start_utc: `${TODAY}T09:00:00Z` }),
  ];
  // The log answers by the ids it is asked for, else with every row.
  const rowsFor = (r: Record<string, unknown>) => {
    const ids = r.ids as string[] | undefined;
    const rows = ids ? ROWS.filter((v) => ids.includes(v.id)) : ROWS;
    return { total: rows.length, rows };
  };
  beforeEach(() => {
    requests.rows = rowsFor;
    requests.history = () => [];
    requests.contest_sessions = () => [];
    requests.save = () => ({});
  });
  // Two contacts with DL1AB, one of them not on any page the test lists.
  const historyOfDL1AB = (r: Record<string, unknown>) =>
    r.call === 'DL1AB'
      ? {
          count: 2,
          b4: 1,
          today: 0,
          ids: ['c1', 'c3'],
          contacts: [qsoRecord({ band: '40m' }), qsoRecord()],
          slots: [
            { band: '40m', group: 'CW', ids: ['c1'], confirmed: 0 },
            { band: '20m', group: 'CW', ids: ['c3'], confirmed: 0 },
          ],
        }
      : { count: 0, slots: [] };
  const onLog = () => document.querySelector('.app-shell')?.getAttribute('data-screen');

  it('a recent row opens its contact with the way back; saving returns to the work screen', async () => {
    await start();
    fireEvent.click(screen.getByRole('button', { name: 'OK1XYZ · Open in the log' }));
    await settle(50);
    expect(onLog()).toBe('dziennik');
    const panel = screen.getByRole('region', { name: 'QSO details OK1XYZ' });
    expect(panel.textContent).toContain('Opened from Operating · after saving you return to entry OK1XYZ');
    expect(panel.textContent).toContain('Esc returns without changes');
    expect(sent('rows').some((r) => JSON.stringify(r.ids) === '["c2"]')).toBe(true);
    const editor = within(panel).getByRole('form', { name: /OK1XYZ/ });
    fireEvent.change(within(editor).getByRole('textbox', { name: 'Call' }), { target: { value: 'OK1XYA' } });
    fireEvent.click(within(editor).getByRole('button', { name: 'Save changes' }));
    await settle(50);
    expect(sent('save').map((r) => r.id)).toEqual(['c2']);
    expect(onLog()).toBe('praca');
  });

  it('the whole row opens too, and the way back without saving leads to the work screen', async () => {
    await start();
    fireEvent.click(screen.getByText('DL1AB').closest('tr')!);
    await settle(50);
    expect(screen.getByRole('region', { name: 'QSO details DL1AB' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: '← Operating' }));
    await settle(50);
    expect(onLog()).toBe('praca');
    expect(sent('save')).toEqual([]);
  });

  it('a move waits while the correction panel holds a change: keeping the edit stays, discarding moves; a row chosen meanwhile opens next', async () => {
    const key = (init: KeyboardEventInit) => act(() => void window.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, ...init })));
    await start();
    fireEvent.click(screen.getByRole('button', { name: 'OK1XYZ · Open in the log' }));
    await settle(50);
    const panel = () => screen.getByRole('region', { name: /^QSO details / });
    fireEvent.change(within(panel()).getByRole('textbox', { name: 'Call' }), { target: { value: 'OK1XYA' } });
    key({ key: '4', code: 'Digit4', ctrlKey: true });
    await settle();
    expect(onLog()).toBe('dziennik');
    expect(panel().textContent).toContain('Discard changes?');
    fireEvent.click(within(panel()).getByRole('button', { name: 'Back to the entry' }));
    await settle();
    expect(onLog()).toBe('dziennik');
    expect(within(panel()).getByRole('textbox', { name: 'Call' })).toHaveProperty('value', 'OK1XYA');

    // Another row: the same question, and after it that row's panel.
    fireEvent.click(screen.getByText('DL1AB').closest('tr')!);
    await settle();
    expect(panel().getAttribute('aria-label')).toBe('QSO details OK1XYZ');
    fireEvent.click(within(panel()).getByRole('button', { name: 'Discard changes' }));
    await settle(50);
    expect(panel().getAttribute('aria-label')).toBe('QSO details DL1AB');
    expect(onLog()).toBe('dziennik');

    fireEvent.change(within(panel()).getByRole('textbox', { name: 'Call' }), { target: { value: 'DL1ABC' } });
    fireEvent.click(screen.getByRole('button', { name: 'Spots' }));
    await settle();
    expect(onLog()).toBe('dziennik');
    fireEvent.click(within(panel()).getByRole('button', { name: 'Discard changes' }));
    await settle(50);
    expect(onLog()).toBe('spoty');
    expect(sent('save')).toEqual([]);

    // Without a change the panel closes and the move goes at once.
    key({ key: '2', code: 'Digit2', ctrlKey: true });
    await settle(50);
    fireEvent.click(screen.getByText('DL1AB').closest('tr')!);
    await settle(50);
    key({ key: '1', code: 'Digit1', ctrlKey: true });
    await settle(50);
    expect(onLog()).toBe('praca');
  });

  it("a move waits for a record's editor too, and is made once its changes are let go", async () => {
    const key = (init: KeyboardEventInit) => act(() => void window.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, ...init })));
    await start();
    key({ key: '2', code: 'Digit2', ctrlKey: true });
    await settle(50);
    fireEvent.click(screen.getByRole('button', { name: /^Trash/ }));
    await settle(50);
    expect(onLog()).toBe('trash');
    fireEvent.click(screen.getByText('DL1AB').closest('tr')!);
    await settle(50);
    fireEvent.click(screen.getByRole('button', { name: 'Edit entry' }));
    await settle();
    const dialog = () => screen.getByRole('dialog');
    fireEvent.change(within(dialog()).getByRole('textbox', { name: 'Call' }), { target: { value: 'DL1ABX' } });
    key({ key: '1', code: 'Digit1', ctrlKey: true });
    await settle();
    expect(onLog()).toBe('trash');
    expect(dialog().textContent).toContain('Discard changes?');
    fireEvent.click(within(dialog()).getByRole('button', { name: 'Discard changes' }));
    await settle(50);
    expect(onLog()).toBe('praca');
    expect(sent('save')).toEqual([]);
  });

  it('"All with this call" shows the focus pill; the rows request carries the ids until the pill is cleared', async () => {
    requests.contact_history = historyOfDL1AB;
    await start();
    await type(call(), 'DL1AB', 350);
    const block = screen.getByRole('region', { name: 'Contacts with this station' });
    fireEvent.click(within(block).getByRole('button', { name: 'All with this call →' }));
    await settle(50);
    expect(onLog()).toBe('dziennik');
    expect(document.querySelector('.focus-pill')?.textContent).toContain('DL1AB');
    const lastIds = () => sent('rows').at(-1)!.ids;
    expect(lastIds()).toEqual(['c1', 'c3']);
    fireEvent.click(screen.getByRole('button', { name: 'Clear filter: DL1AB' }));
    await settle(50);
    expect(lastIds()).toBeUndefined();
    expect(document.querySelector('.focus-pill')).toBeNull();
  });

  it('a picked slot narrows the ids and names the slot; a station row opens with the call as search', async () => {
    requests.contact_history = historyOfDL1AB;
    await start();
    await type(call(), 'DL1AB', 350);
    fireEvent.click(screen.getByRole('button', { name: '20m CW: 1 QSO with DL1AB, confirmed 0' }));
    const block = screen.getByRole('region', { name: 'Contacts with this station' });
    expect(within(block).getAllByTitle('Open in the log')).toHaveLength(1);
    fireEvent.click(within(block).getByRole('button', { name: 'All with this call →' }));
    await settle(50);
    expect(sent('rows').at(-1)!.ids).toEqual(['c3']);
    expect(document.querySelector('.focus-pill')?.textContent).toContain('DL1AB · 20m · CW');
    fireEvent.click(screen.getByRole('button', { name: 'Operating' }));
    await settle(50);
    fireEvent.click(
      within(screen.getByRole('region', { name: 'Contacts with this station' }))
        .getAllByTitle('Open in the log')
        .at(-1)!,
    );
    await settle(300);
    expect(document.querySelector('.focus-pill')).toBeNull();
    expect(screen.getByRole('searchbox', { name: 'Search the log' })).toHaveProperty('value', 'DL1AB');
    expect(sent('rows').some((r) => r.query === 'DL1AB' && r.ids === undefined)).toBe(true);
    expect(sent('rows').some((r) => JSON.stringify(r.ids) === '["c3"]' && r.limit === 1)).toBe(true);
  });
});

import { describe, expect, it } from 'vitest';

import { inPolish, viewOf } from '../shared/fixtures';
import { ambiguousLine, shownItems } from './ServiceCard';
import { contactLine, longContactLine, minuteTime, ownCallsigns, rowLine, storedTime } from './forms';
import { choiceLabel, markHint, markRequest } from './manual';
import {
  comparisonLine,
  missingKeys,
  outcomeLine,
  reviewTotal,
  shortfall,
  spareCount,
  toSend,
  type QrzGroup,
  type QrzReport,
  type QrzRow,
} from './qrz';
import { dialogTitle, firstTab, offeredTabs, storeTab, storedTab } from './tabs';

inPolish();

describe('tabs of the dialog', () => {
  it.each([
    // scoped, listener, start, stored -> offered, first
    [false, false, undefined, 'qrz', ['lotw', 'eqsl', 'qrz', 'file'], 'qrz'],
    [true, false, undefined, 'qrz', ['manual', 'lotw', 'eqsl', 'qrz', 'file'], 'manual'],
    [true, false, 'eqsl', 'qrz', ['manual', 'lotw', 'eqsl', 'qrz', 'file'], 'eqsl'],
    [false, true, 'lotw', 'qrz', ['eqsl'], 'eqsl'],
    [true, true, 'qrz', 'lotw', ['manual', 'eqsl'], 'manual'],
  ] as const)('scope %s, listener %s, start %s, stored %s', (scoped, listener, start, stored, offered, first) => {
    expect(offeredTabs(scoped, listener)).toEqual(offered);
    expect(firstTab(scoped, listener, start, stored)).toBe(first);
  });

  it.each([
    [null, 'lotw'],
    ['eqsl', 'eqsl'],
    ['qrz', 'qrz'],
    ['manual', 'lotw'],
    ['file', 'lotw'],
    ['QRZ', 'lotw'],
  ])('stored %s opens %s', (value, tab) => {
    if (value === null) localStorage.removeItem('korvale.confirmationsTab');
    else localStorage.setItem('korvale.confirmationsTab', value);
    expect(storedTab()).toBe(tab);
  });

  it('stores only the service tabs', () => {
    storeTab('qrz');
    storeTab('manual');
    storeTab('file');
    expect(localStorage.getItem('korvale.confirmationsTab')).toBe('qrz');
  });

  it.each([
    [false, false, 'Potwierdzenia'],
    [true, true, 'Potwierdź łączności'],
    [false, true, 'Potwierdź łączności'],
  ])('rows %s, scope %s: %s', (rows, scoped, title) => expect(dialogTitle(rows, scoped)).toBe(title));
});

describe('display forms', () => {
  const item = { call: 'DL1AB', start_utc: '2026-10-04T18:05:30Z', band: '20M', mode: 'CW' };
  it.each([
    [() => minuteTime(item.start_utc), '2026-10-04 18:05 UTC'],
    [() => storedTime(Date.UTC(2026, 9, 4, 18, 5, 59) / 1000), '2026-10-04 18:05 UTC'],
    [() => contactLine(item), 'DL1AB · 2026-10-04 18:05 UTC · 20m CW'],
    [() => longContactLine(item), 'DL1AB · 2026-10-04 18:05:30 UTC · 20m CW'],
    [() => rowLine(viewOf('a', {}, { band: '20M', start_utc: '2026-10-04T18:05:30Z' })), 'DL1AB · 2026-10-04 18:05:30 UTC · 20M CW'],
    [() => rowLine(viewOf('gone', { variants: [{ head: 'h', author: 'd', change: { kind: 'delete' } as never }] })), 'gone'],
    [
      () => ambiguousLine({ ...item, candidates: [item, { ...item, call: 'DL1AB/P' }], candidates_total: 5 }),
      'DL1AB · 2026-10-04 18:05:30 UTC · 20m CW → DL1AB · 2026-10-04 18:05:30 UTC · 20m CW / DL1AB/P · 2026-10-04 18:05:30 UTC · 20m CW · i jeszcze 3',
    ],
    [
      () => ambiguousLine({ ...item, candidates: [item], candidates_total: 1 }),
      'DL1AB · 2026-10-04 18:05:30 UTC · 20m CW → DL1AB · 2026-10-04 18:05:30 UTC · 20m CW',
    ],
  ] as const)('form %#', (shown, expected) => expect(shown()).toBe(expected));

  it('own callsigns of the ticked rows: upper case, distinct, none empty', () => {
    const rows = [
      viewOf('a', {}, { station_callsign: 'sp5me' }),
      viewOf('b', {}, { station_callsign: 'SP5ME' }),
      viewOf('c', {}, { station_callsign: '' }),
      viewOf('d', {}, { station_callsign: 'SP5ME/P' }),
    ];
    expect(ownCallsigns(rows)).toEqual(['SP5ME', 'SP5ME/P']);
  });

  it.each([
    [250, 250, 100, 150],
    [100, 100, 100, 0],
    [3, 40, 3, 37],
  ])('%d items of %d show %d and %d more', (n, total, shown, more) => {
    const r = shownItems(
      Array.from({ length: n }, (_, i) => String(i)),
      total,
    );
    expect([r.shown.length, r.more]).toEqual([shown, more]);
  });
});

describe('marking by hand', () => {
  const selection = { ids: ['a'] };
  it.each([
    [['lotw'], 'direct', { channels: ['lotw'] }],
    [['eqsl', 'card_received'], 'direct', { channels: ['card_received', 'eqsl'], via: 'direct' }],
    [['card_sent'], 'bureau', { channels: ['card_sent'], via: 'bureau' }],
  ] as const)('%j via %s', (ticked, via, sent) => {
    const request = markRequest(selection, ticked, '2026-10-04', via, true);
    expect(request).toEqual({ command: 'mark_confirmation', selection, date: '2026-10-04', dry_run: true, ...sent });
    expect('via' in markRequest(selection, ticked, '2026-10-04', via, false)).toBe('via' in sent);
    expect('dry_run' in markRequest(selection, ticked, '2026-10-04', via, false)).toBe(false);
  });

  it.each([
    [[], 'bureau', null, 'Zaznacz, co przyszło — można kilka naraz.'],
    [['lotw'], 'bureau', null, 'Liczenie…'],
    [['lotw'], 'bureau', { changed: 0, unchanged: 2 }, 'Zaznaczone łączności już mają „LoTW — potwierdzone”.'],
    [
      ['card_received', 'lotw'],
      'bureau',
      { changed: 3, unchanged: 0 },
      '3 łączności dostaną „Karta QSL otrzymana”, „LoTW — potwierdzone” · przez biuro z tą datą. Każda dostaje zwykłą poprawkę, widoczną w jej historii i na innych urządzeniach.',
    ],
    [
      ['card_sent'],
      'direct',
      { changed: 1, unchanged: 5 },
      '1 łączność dostanie „Karta QSL wysłana” · direct z tą datą. Bez zmian: 5 — już mają wszystko, co zaznaczone. Każda dostaje zwykłą poprawkę, widoczną w jej historii i na innych urządzeniach.',
    ],
  ] as const)('%j via %s with %j', (ticked, via, count, hint) => expect(markHint(ticked, via, count)).toBe(hint));

  it('labels the channels in their own order', () =>
    expect(choiceLabel(['eqsl', 'lotw'], 'direct')).toBe('„LoTW — potwierdzone”, „eQSL — potwierdzone”'));
});

const row = (over: Partial<QrzRow> = {}): QrzRow => ({
  id: '00000000-0000-4000-8000-000000000001',
  call: 'DL1AB',
  band: '20M',
  here_utc: '2026-10-04T18:05:30Z',
  here_mode: 'SSB',
  there_call: 'DL1AB/P',
  there_utc: '2026-10-04T18:09:00Z',
  there_mode: 'USB',
  there_band: '20m',
  differs: ['call', 'mode'],
  minutes: 4,
  ...over,
});
const group = (here: number, there: number): QrzGroup => ({
  call: 'DL1AB',
  band: '20m',
  start_utc: '2026-10-04T18:05:30Z',
  mode: 'CW',
  here,
  there,
  ids: [],
});
const report = (over: Partial<QrzReport> = {}): QrzReport => ({
  books: [],
  remote: 10,
  matched: 4,
  ambiguous: 0,
  other_station: 0,
  confirmed: 4,
  newly_confirmed: 0,
  expected: 10,
  unreadable: 0,
  not_in_qrz: [],
  not_in_log: [],
  not_in_log_count: 0,
  near: [],
  near_only: 0,
  close: [],
  close_count: 0,
  ambiguous_list: [],
  same_day: [],
  same_day_count: 0,
  missing_closest: [],
  unreadable_list: [],
  ...over,
});

describe('QRZ logbook tab', () => {
  it.each([
    [['SP5ME', 'SP5ME/P'], ['sp5me'], true, ['SP5ME/P']],
    [['SP5ME'], ['SP5ME'], true, []],
    [['SP5ME/P'], ['SP5ME'], false, []],
  ])('own %j with keys %j, selected %s: no key for %j', (own, accounts, selected, missing) =>
    expect(missingKeys(own, accounts, selected)).toEqual(missing),
  );

  it.each([
    [['a', 'b'], report({ not_in_qrz: ['x'] }), 9, 2],
    [[], report({ not_in_qrz: ['x', 'y', 'z'] }), 9, 3],
    [[], null, 9, 9],
  ])('to send with ids %j', (ids, r, waiting, n) => expect(toSend(ids, r, waiting)).toBe(n));

  it.each([
    [[], 'Nic do wysłania — QRZ ma wszystkie.'],
    [
      [
        { status: 'confirmed', call: 'A' },
        { status: 'missing', call: 'B' },
        { status: 'confirmed', call: 'C' },
      ],
      'potwierdzone: 2 · brak w QRZ: 1',
    ],
    [
      [{ status: 'waiting', call: 'A' }, ...['B', 'C', 'D', 'E'].map((call) => ({ status: 'error', call, error: `bad ${call}` }))],
      'w QRZ, czeka na potwierdzenie: 1 · nie udało się: 4 — B: bad B; C: bad C; D: bad D',
    ],
  ])('outcomes %j', (list, line) => expect(outcomeLine(list)).toBe(line));

  it.each([
    [row(), 'DL1AB · 20m · 2026-10-04 18:05 SSB → QRZ: DL1AB/P 18:09 USB'],
    [row({ differs: ['time'], minutes: 4 }), 'DL1AB · 20m · 2026-10-04 18:05 SSB → QRZ: DL1AB/P 18:09 USB (+4 min)'],
    [row({ differs: ['time'], minutes: -3 }), 'DL1AB · 20m · 2026-10-04 18:05 SSB → QRZ: DL1AB/P 18:09 USB (-3 min)'],
  ])('comparison row %#', (r, line) => expect(comparisonLine(r)).toBe(line));

  it('counts the later copies only where QRZ has one entry', () => {
    expect(spareCount([group(4, 1)])).toBe(3);
    expect(spareCount([group(4, 2), group(1, 1), group(2, 1)])).toBe(1);
  });

  it('totals the review and warns of a short answer', () => {
    const r = report({
      not_in_log_count: 30,
      near: [row()],
      close: [row(), row()],
      ambiguous_list: [group(2, 1)],
      unreadable_list: [{ call: '', reason: 'x' }],
    });
    expect(reviewTotal(r)).toBe(35);
    expect(shortfall(report({ expected: 12, remote: 10, unreadable: 2 }))).toBeNull();
    expect(shortfall(report({ expected: 13, remote: 10, unreadable: 2 }))).toBe(
      'QRZ podaje 13 łączności, a oddał 10. Liczby w QRZ bywają opóźnione; przy dużej różnicy pobierz jeszcze raz za jakiś czas.',
    );
  });
});

import { beforeEach, describe, expect, it } from 'vitest';

import { reloadLanguageForTest } from '../../i18n';
import { contextCandidates } from './context';
import { countryName, DXCC_ENTITIES, entityName } from '../shared/countries';
import {
  bandOfFrequency,
  callMark,
  contactRates,
  datedAhead,
  defaultReport,
  EMPTY_OPERATING,
  entryChanged,
  formatMhz,
  formatMhzDotted,
  freshEntry,
  frequencyRefused,
  locatorWellFormed,
  newEntry,
  operatingFromBelt,
  parseMhz,
  parseTypedTime,
  readinessHint,
  reportsForMode,
  sameJson,
  withField,
  type History,
} from './workLogic';
import { fixture } from '../../test-host';

const BANDS = [
  { name: '40m', low_hz: 7_000_000, high_hz: 7_300_000 },
  { name: '20m', low_hz: 14_000_000, high_hz: 14_350_000 },
];

beforeEach(() => {
  localStorage.setItem('korvale.language', 'en');
  reloadLanguageForTest();
});

describe('reports and the fresh entry', () => {
  it.each([
    ['cw', '599'],
    ['PSK31', '599'],
    ['SSB', '59'],
    ['am', '59'],
    ['FT8', ''],
  ])('%s reports %s', (mode, report) => expect(defaultReport(mode)).toBe(report));

  it('a new mode replaces default reports but keeps a typed one', () => {
    const entry = { ...newEntry('CW'), rst_rcvd: '579' };
    const next = reportsForMode(entry, 'CW', 'SSB');
    expect([next.rst_sent, next.rst_rcvd]).toEqual(['59', '579']);
    expect(reportsForMode({ ...newEntry('FT8') }, 'FT8', 'CW').rst_sent).toBe('599');
  });

  it('fields holding only empty texts are no change', () => {
    const empty = { ...newEntry('CW'), fields: { COUNTRY: '', DXCC: '', CQZ: '', ITUZ: '' } };
    expect(entryChanged(empty, 'CW')).toBe(false);
    expect(entryChanged(withField(empty, 'CQZ', '14'), 'CW')).toBe(true);
  });

  it.each([
    ['', true],
    ['JO91', true],
    ['jo91AB', true],
    ['JO91ab12', true],
    ['JO9', false],
    ['JO91a', false],
    ['JZ91', false],
    ['JO', false],
  ])('the locator %j is well formed: %s', (locator, ok) => expect(locatorWellFormed(locator)).toBe(ok));

  it('a start is ahead when it lies more than a day past the clock', () => {
    const now = Date.parse('2026-12-27T12:00:00Z');
    expect(datedAhead('2026-12-28T12:00:00Z', now)).toBe(false);
    expect(datedAhead('2026-12-28T12:00:01Z', now)).toBe(true);
    expect(datedAhead(null, now)).toBe(false);
  });

  it('propagation survives a clear; call, note and reports do not; a typed time stays', () => {
    let entry = withField(withField({ ...newEntry('CW'), call: 'DL1AB', comment: 'x', rst_sent: '579' }, 'PROP_MODE', 'SAT'), 'SAT_NAME', 'QO-100');
    entry = { ...entry, start_utc: '2026-09-11T14:09:58Z' };
    const fresh = freshEntry(entry, 'CW', true);
    expect(fresh).toEqual({ ...newEntry('CW'), fields: { PROP_MODE: 'SAT', SAT_NAME: 'QO-100' }, start_utc: '2026-09-11T14:09:58Z' });
    expect(freshEntry(entry, 'CW', false).start_utc).toBeNull();
    // The path alone is no unsaved work.
    expect(entryChanged({ ...newEntry('CW'), fields: { PROP_MODE: 'SAT' } }, 'CW')).toBe(false);
    expect(entryChanged({ ...newEntry('CW'), call: 'D' }, 'CW')).toBe(true);
    expect(withField(entry, 'SAT_NAME', '').fields).toEqual({ PROP_MODE: 'SAT' });
  });
});

describe('MHz texts and bands', () => {
  it.each([
    ['7.1', 7_100_000],
    [' 14,074 ', 14_074_000],
    ['14.074.5', 14_074_500],
    ['14.0745', 14_074_500],
    ['3.5000009', 3_500_000],
    ['14', 14_000_000],
    ['14.', 14_000_000],
    ['abc', null],
    ['', null],
    ['-7', null],
  ])('%j reads as %j', (text, hz) => expect(parseMhz(text)).toBe(hz));

  it('formats plain and dotted', () => {
    expect(formatMhz(14_250_000)).toBe('14.250');
    expect(formatMhz(14_074_500)).toBe('14.0745');
    expect(formatMhzDotted(14_074_500)).toBe('14.074.50');
  });

  it('7.1 lies in 40 m, 5.0 in no band', () => {
    expect(bandOfFrequency(7_100_000, BANDS)).toBe('40m');
    expect(bandOfFrequency(5_000_000, BANDS)).toBe('');
  });
});

describe('typed time', () => {
  it.each([
    ['2026-09-11', '14:09:58', '2026-09-11T14:09:58Z'],
    ['2026-09-11', '14:09', '2026-09-11T14:09:00Z'],
    ['2026-02-30', '12:00', null],
    ['2026-09-11', '24:00', null],
    ['2026-9-11', '14:09', null],
    ['2026-09-11', '1409', null],
    ['2024-02-29', '00:00:00', '2024-02-29T00:00:00Z'],
  ])('%s %s gives %j', (date, clock, utc) => expect(parseTypedTime({ date, clock })).toBe(utc));
});

describe('readiness and the belt', () => {
  const operating = { ...EMPTY_OPERATING, station_callsign: 'SP5ABC', band: '40m', mode: 'CW', frequency_hz: 7_030_000, tx_pwr: '100' };
  const belt = {
    band: '40m',
    mode: 'CW',
    frequency: '7.030',
    power: '100',
    rig: '',
    antenna: '',
    antennaManual: false,
    antennaCustom: false,
    rigCustom: false,
  };

  it('asks in order: profile, frequency, band and mode', () => {
    expect(readinessHint({ ...operating, station_callsign: '' }, belt, BANDS)).toBe('Add a work profile to start logging.');
    expect(readinessHint(operating, { ...belt, frequency: '5.0', band: '' }, BANDS)).toBe(
      '5.0 MHz lies in no band — correct the frequency or choose a band.',
    );
    expect(readinessHint(operating, { ...belt, band: '', mode: '' }, BANDS)).toBe('Fill in the highlighted fields: band and mode.');
    expect(readinessHint(operating, { ...belt, mode: '' }, BANDS)).toBe('Fill in the highlighted field: mode.');
    expect(readinessHint(operating, belt, BANDS)).toBe('');
  });

  it.each([
    // what the back end refuses is refused with its own words, a slip of unit told with what to type
    ['2000000', 'Invalid frequency. 2000000 is a number in Hz, not in MHz: type 2.000.'],
    ['14200000', 'Invalid frequency. 14200000 is a number in Hz, not in MHz: type 14.200.'],
    ['0', 'Invalid frequency.'],
    ['14200', '14200 MHz lies in no band — correct the frequency or choose a band. 14200 is a number in kHz, not in MHz: type 14.200.'],
    ['7030', '7030 MHz lies in no band — correct the frequency or choose a band. 7030 is a number in kHz, not in MHz: type 7.030.'],
    ['5.0', '5.0 MHz lies in no band — correct the frequency or choose a band.'],
    ['14.22014.230', 'Enter the frequency in MHz, e.g. 14.250.'],
    ['1000000', '1000000 MHz lies in no band — correct the frequency or choose a band.'],
    // as the belt writes it once the focus has left it
    ['2000000.000', 'Invalid frequency. 2000000 is a number in Hz, not in MHz: type 2.000.'],
  ])('the frequency %s is said as %s, and one the back end refuses is never sent', (frequency, said) => {
    const bands = [{ name: '160m', low_hz: 1_800_000, high_hz: 2_000_000 }, ...BANDS];
    const typed = { ...belt, frequency, band: bandOfFrequency(parseMhz(frequency) ?? 0, bands) };
    expect(readinessHint(operating, typed, bands)).toBe(said);
    expect(frequencyRefused(frequency)).toBe(said.startsWith('Invalid') || said.startsWith('Enter'));
    if (frequencyRefused(frequency)) expect(() => operatingFromBelt(operating, typed)).toThrow(said.split(' ').slice(0, 2).join(' '));
  });

  it('an unchanged belt sends nothing; a change keeps the rest of the settings', () => {
    expect(operatingFromBelt(operating, belt)).toBeNull();
    const next = operatingFromBelt({ ...operating, submode: 'X' }, { ...belt, band: '20m', frequency: '14.074.5', mode: 'ssb' });
    expect(next).toEqual({
      ...operating,
      band: '20m',
      mode: 'SSB',
      submode: '',
      frequency_hz: 14_074_500,
      antenna_manual: false,
      antenna_custom: false,
      rig_custom: false,
      rig_choices: [],
      antenna_choices: [],
    });
    expect(operatingFromBelt({ ...operating, submode: 'X' }, { ...belt, power: ' 5 ' })?.submode).toBe('X');
    expect(() => operatingFromBelt(operating, { ...belt, frequency: '7,0,3' })).toThrow('Enter the frequency in MHz, e.g. 14.250.');
  });
});

describe('history marks and candidates', () => {
  it('today, b4 and known', () => {
    expect(callMark(fixture<History>({ count: 0 }), '20m')).toBeNull();
    expect(callMark(fixture<History>({ count: 5, b4: 2, today: 1 }), '20m')).toMatchObject({ text: 'B4 ×2', b4: true, today: true });
    expect(callMark(fixture<History>({ count: 5, b4: 2, today: 0 }), '20m')).toMatchObject({ text: 'B4 ×2', b4: true, today: false });
    const known = callMark(fixture<History>({ count: 5, b4: 0, today: 0 }), '');
    expect(known).toMatchObject({ text: '×5', b4: false });
    expect(known?.title).toContain('not yet on —');
  });

  it('the last contact and the prefix give candidates; the country comes from the entity code', () => {
    const values = contextCandidates(
      fixture<History>({
        count: 1,
        last: { gridsquare: 'KO02mb', fields: { NAME: 'Jan', COUNTRY: 'Wrong', DXCC: '269' } },
        dxcc: '269',
      }),
    );
    expect(values.NAME).toEqual([{ value: 'Jan', sources: ['History'] }]);
    expect(values.GRIDSQUARE?.[0].value).toBe('KO02mb');
    expect(values.DXCC).toEqual([{ value: '269', sources: ['History', 'Prefix'] }]);
    expect(values.COUNTRY).toEqual([{ value: 'POLAND', sources: ['History', 'Prefix'] }]);
  });

  it('names an entity as the back end stores it and as a person reads it', () => {
    const cases: [string, string, string][] = [
      // code, the COUNTRY text, the shown name
      [' 230 ', 'FEDERAL REPUBLIC OF GERMANY', 'Germany'],
      ['0269', 'POLAND', 'Poland'],
      ['5', 'ALAND ISLANDS', 'Åland Islands'],
      ['15', 'ASIATIC RUSSIA', 'Asiatic Russia'],
      ['117', 'ITU HQ', 'International Telecommunication Union Headquarters'],
      ['2', 'ABU AIL ISLANDS', 'Abu Ail Islands'],
      ['0', '', ''],
      ['', '', ''],
      ['999', '', ''],
      ['x', '', ''],
    ];
    for (const [code, stored, shown] of cases) {
      expect([code, entityName(code), countryName(code)]).toEqual([code, stored, shown]);
    }
    expect(DXCC_ENTITIES.length).toBe(403);
    expect(DXCC_ENTITIES.filter((e) => e.deleted).length).toBe(62);
  });

  it('rates over the last 10 and 60 minutes', () => {
    const now = Date.parse('2026-09-11T12:00:00Z');
    const starts = ['2026-09-11T11:55:00Z', '2026-09-11T11:30:00Z', '2026-09-11T10:00:00Z'];
    expect(contactRates(starts, now)).toEqual({ rate10: 6, rate60: '2' });
    const full = Array.from({ length: 60 }, () => '2026-09-11T11:59:00Z');
    expect(contactRates(full, now).rate60).toBe('60+');
  });
});

describe('the same data read twice', () => {
  const contact = { call: 'SP1ABC', fields: { NAME: 'Jan' }, band: '20m' };
  it.each([
    ['equal copies', { count: 1, contacts: [contact], place: null }, structuredClone({ count: 1, contacts: [contact], place: null }), true],
    ['members in another order', { a: 1, b: [1, 2] }, { b: [1, 2], a: 1 }, true],
    ['a nested value differs', { contacts: [contact] }, { contacts: [{ ...contact, fields: { NAME: 'Janek' } }] }, false],
    ['a list is longer', { ids: ['a'] }, { ids: ['a', 'b'] }, false],
    ['a member more', { b4: 0 }, { b4: 0, today: 0 }, false],
    ['a member missing on one side, undefined on the other', { b4: 0, today: undefined }, { b4: 0, last: undefined }, false],
    ['null against an object', { place: null }, { place: {} }, false],
    ['a list against an object of its indices', { ids: ['a'] }, { ids: { 0: 'a' } }, false],
    ['0 against false', { b4: 0 }, { b4: false }, false],
  ])('%s', (_what, a, b, same) => {
    expect(sameJson(a, b)).toBe(same);
    expect(sameJson(b, a)).toBe(same);
  });
});

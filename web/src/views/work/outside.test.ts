import { afterEach, describe, expect, it, vi } from 'vitest';

import { reloadLanguageForTest } from '../../i18n';
import type { RotorView } from '../../generated/records';
import { angleBetween, longPath, namesAntennas, rotorElsewhere, typedHeading, wholeHeading } from './rotorTile';
import { LAST_SPOT_KEY, lastSelfSpot, outcomeText, ownParks, recordSelfSpot, selfSpotStart, SPOT_EVENT, submitLabel } from './selfSpot';
import type { Operating } from './workLogic';

afterEach(() => {
  localStorage.clear();
  reloadLanguageForTest();
});

const rotor = (antennas: string[], enabled = true): RotorView =>
  ({
    preferences: { enabled, host: '127.0.0.1', port: 4533, antennas },
    status: { polling: true, connected: true, azimuth: 90, target: null },
    daemon: { state: 'running', message: null },
  }) as unknown as RotorView;

const operating = (over: Partial<Operating> = {}): Operating =>
  ({ station_callsign: 'SP9ABC', operator: '', mode: 'SSB', submode: '', references: [], equipment: [], ...over }) as Operating;

describe('rotator tile', () => {
  it('turns only the antennas its settings name, else every antenna while none is named anywhere', () => {
    const cases: [string[], string, boolean, string | null][] = [
      [['Yagi'], ' yagi ', true, null],
      [['Yagi'], 'Dipole', true, 'Dipole'],
      [['Yagi'], '', true, 'Antenna'],
      [[], 'Dipole', false, null],
      [[], 'Dipole', true, 'Dipole'],
    ];
    for (const [listed, antenna, named, elsewhere] of cases) expect(rotorElsewhere(rotor(listed), antenna, named)).toBe(elsewhere);
    expect(rotorElsewhere(rotor(['Yagi'], false), 'Dipole', true)).toBeNull();
  });

  it('knows whether any settings name an antenna', () => {
    const withAntenna = operating({ equipment: [{ name: 'IC-7300', power: '', antennas: [{ name: 'Yagi', bands: [] }] }] } as Partial<Operating>);
    expect(namesAntennas([operating(), undefined])).toBe(false);
    expect(namesAntennas([operating(), withAntenna])).toBe(true);
  });

  it('reads a typed heading as 0…360 with 360 as north, and measures paths around the circle', () => {
    const typed: [string, number | null][] = [
      ['0', 0],
      ['90', 90],
      ['360', 0],
      ['361', null],
      ['9a', null],
      ['', null],
      ['-5', null],
    ];
    for (const [text, bearing] of typed) expect(typedHeading(text)).toBe(bearing);
    expect(longPath(270)).toBe(90);
    expect(angleBetween(359, 2)).toBe(3);
    expect(angleBetween(10, 190)).toBe(180);
    expect(wholeHeading(359.6)).toBe(0);
    expect(wholeHeading(-90)).toBe(270);
  });
});

describe('self-spot', () => {
  it('starts from the station, the operator and the belt, with the submode only where it says more', () => {
    const o = operating({
      operator: 'SP9XYZ',
      mode: 'MFSK',
      submode: 'FT4',
      frequency_hz: 7_047_500,
      references: [
        { program: 'pota', code: 'sp-0123', side: 'local' },
        { program: 'WWFF', code: 'SPFF-0001', side: 'local' },
        { program: 'POTA', code: 'SP-0200', side: 'local' },
        { program: 'POTA', code: 'SP-0999', side: 'remote' },
      ],
    } as Partial<Operating>);
    const parks = ownParks(o);
    expect(parks).toEqual(['SP-0123', 'SP-0200']);
    expect(selfSpotStart(o, { frequencyHz: null, mode: 'mfsk' }, parks)).toEqual({
      activator: 'SP9ABC',
      spotter: 'SP9XYZ',
      frequency_hz: 7_047_500,
      mode: 'FT4',
      references: ['SP-0123', 'SP-0200'],
    });
    expect(selfSpotStart(o, { frequencyHz: 14_074_000, mode: 'FT8' }, parks).mode).toBe('FT8');
    const ssb = operating({ mode: 'SSB', submode: 'USB' });
    expect(selfSpotStart(ssb, { frequencyHz: 14_250_000, mode: 'SSB' }, []).mode).toBe('SSB');
    expect(selfSpotStart(ssb, { frequencyHz: null, mode: 'SSB' }, []).spotter).toBe('SP9ABC');
  });

  it('remembers accepted spots per activator and park and announces them', () => {
    const heard = vi.fn();
    window.addEventListener(SPOT_EVENT, heard);
    recordSelfSpot(' sp9abc ', 'sp-0123', 1000);
    recordSelfSpot('SP9ABC', 'SP-0200', 5000);
    recordSelfSpot('SP9XYZ', 'SP-0123', 9000);
    window.removeEventListener(SPOT_EVENT, heard);
    expect(heard).toHaveBeenCalledTimes(3);
    expect(JSON.parse(localStorage.getItem(LAST_SPOT_KEY) ?? '{}')).toEqual({
      'SP9ABC:SP-0123': 1000,
      'SP9ABC:SP-0200': 5000,
      'SP9XYZ:SP-0123': 9000,
    });
    expect(lastSelfSpot('SP9ABC', ['SP-0123'])).toBe(1000);
    expect(lastSelfSpot('sp9abc', ['SP-0123', 'SP-0200'])).toBe(5000);
    expect(lastSelfSpot('SP9ABC', ['SP-0300'])).toBeNull();
    localStorage.setItem(LAST_SPOT_KEY, '{"SP9ABC:SP-0123":"soon"}');
    expect(lastSelfSpot('SP9ABC', ['SP-0123'])).toBeNull();
    localStorage.setItem(LAST_SPOT_KEY, 'not json');
    expect(lastSelfSpot('SP9ABC', ['SP-0123'])).toBeNull();
  });

  it('words each outcome and the send button after it', () => {
    localStorage.setItem('korvale.language', 'en');
    reloadLanguageForTest();
    expect(outcomeText({ status: 'accepted' })).toEqual({ text: 'POTA accepted the spot.', alert: false });
    expect(outcomeText({ status: 'rejected', message: 'Bad park' })).toEqual({ text: 'POTA refused the spot: Bad park', alert: true });
    expect(outcomeText({ status: 'not_sent', message: 'No connection' })).toEqual({ text: 'No connection', alert: true });
    expect(outcomeText({ status: 'unknown', message: 'Broke.' }).text).toMatch(/^Broke\. Check the public POTA spot list/);
    expect(submitLabel(true, null)).toBe('Sending…');
    expect(submitLabel(false, { status: 'unknown' })).toBe('Send anyway');
    expect(submitLabel(false, { status: 'rejected' })).toBe('Send again');
    expect(submitLabel(false, null)).toBe('Send spot');
  });
});

import { describe, expect, it } from 'vitest';

import { withContactDefaults } from '../../bridge';
import { readStart, sentChoice, sentPatch, withBand, withFields, withFrequency, withMode } from './editing';
import { qsoRecord, VOCABULARY } from '../shared/fixtures';

const ssb = withContactDefaults(qsoRecord({ mode: 'SSB', submode: 'USB', band: '20m', frequency_hz: 14_074_000, rst_sent: '59', rst_rcvd: '57' }));

describe('frequency, band and submode', () => {
  it('a frequency in another band moves the band, and the automatic sideband with it', () => {
    expect(withFrequency(ssb, '7.074', VOCABULARY)).toMatchObject({ frequency_hz: 7_074_000, band: '40m', submode: 'LSB' });
    expect(withFrequency(ssb, '14.074.5', VOCABULARY)).toMatchObject({ frequency_hz: 14_074_500, band: '20m', submode: 'USB' });
  });

  it('a frequency in no band empties the band; an unreadable one only drops the frequency', () => {
    expect(withFrequency(ssb, '5.0', VOCABULARY)).toMatchObject({ frequency_hz: 5_000_000, band: '' });
    expect(withFrequency(ssb, '14.07x', VOCABULARY)).toMatchObject({ frequency_hz: null, band: '20m' });
  });

  it('a band keeps the typed frequency only when it holds it', () => {
    expect(withBand(ssb, '20m', '14.2', VOCABULARY)).toMatchObject({ text: '14.2', contact: { band: '20m', frequency_hz: 14_074_000 } });
    expect(withBand(ssb, '40m', '14.074', VOCABULARY)).toMatchObject({ text: '', contact: { band: '40m', frequency_hz: null, submode: 'LSB' } });
  });

  it('reports still at the old mode default follow the new mode; typed ones stay', () => {
    const cw = withContactDefaults(qsoRecord({ mode: 'CW', rst_sent: '599', rst_rcvd: '579' }));
    expect(withMode(cw, 'SSB', VOCABULARY)).toMatchObject({ mode: 'SSB', rst_sent: '59', rst_rcvd: '579', submode: 'USB' });
    expect(withMode({ ...cw, rst_sent: '' }, 'FT8', VOCABULARY)).toMatchObject({ rst_sent: '', submode: '' });
  });
});

describe('typed time', () => {
  it.each([
    ['2026-09-17 21:01', '2026-09-17T21:01:00Z'],
    [' 2026-09-17T21:01:05 ', '2026-09-17T21:01:05Z'],
    ['2026-02-30 10:00', null],
    ['2026-09-17 24:00', null],
    ['2026-09-17 21:01:60', null],
    ['17.09.2026 21:01', null],
    ['2026-09-17', null],
  ])('%j reads %j', (text, expected) => expect(readStart(text)).toBe(expected));
});

describe('fields', () => {
  it('merges values and drops each changed field left blank', () => {
    const c = withContactDefaults(qsoRecord({ fields: { NAME: 'Hans', QTH: 'Bonn', XYZ: 'kept' } }));
    expect(withFields(c, { NAME: '  ', QTH: 'Köln', EMAIL: '' }).fields).toEqual({ QTH: 'Köln', XYZ: 'kept' });
  });

  it.each([
    [{}, '', 'Q', { QSL_SENT: 'Q', QSL_SENT_VIA: '' }],
    [{ QSL_SENT: 'y', QSL_SENT_VIA: 'b' }, 'YB', 'YD', { QSL_SENT: 'Y', QSL_SENT_VIA: 'D' }],
    [{ QSL_SENT: 'Y', QSL_SENT_VIA: 'E' }, 'Y', 'Y', { QSL_SENT: 'Y', QSL_SENT_VIA: 'E' }],
    [{ QSL_SENT: 'Y', QSL_SENT_VIA: 'B' }, 'YB', 'N', { QSL_SENT: 'N', QSL_SENT_VIA: '' }],
    [{ QSL_SENT: 'R' }, 'R', '', { QSL_SENT: '', QSL_SENT_VIA: '' }],
  ])('the sent card %j shows %j; choosing %j stores %j', (fields, shown, choice, patch) => {
    expect(sentChoice(fields)).toBe(shown);
    expect(sentPatch(choice, fields)).toEqual(patch);
  });
});

import { describe, expect, it } from 'vitest';

import { withContactDefaults } from '../../bridge';
import { inPolish, qsoRecord } from './fixtures';
import { changeHistory, changeSummary, contactChanges, contactFacts, factKey, type SignedEvent } from './facts';
import { bandOf, readMhz, readStart } from './QsoEditor';

inPolish();

const contact = (over: Record<string, unknown> = {}) => withContactDefaults(qsoRecord(over));

describe('facts', () => {
  it('lists sections in order, marks the headline and the redundant operator, hides the hidden fields', () => {
    const facts = contactFacts(
      contact({
        fields: { NAME: 'Hans', QSL_RCVD: 'y', QSL_RCVD_VIA: 'B', APP_KORVALE_ACTIVITY_ID: 'x', XYZ: 'kept' },
        comment: 'hi',
      }),
    );
    expect(facts.map(factKey)).toEqual([
      'remote:Znak',
      'remote:Imię',
      'contact:Pasmo',
      'contact:Emisja',
      'contact:Data i czas UTC',
      'contact:Częstotliwość',
      'note:Notatka',
      'confirmations:Karta QSL',
      'station:Mój znak',
      'station:Operator',
      'other:XYZ',
    ]);
    expect(facts.find((f) => f.label === 'Znak')!.headline).toBe(true);
    expect(facts.find((f) => f.label === 'Operator')!.redundant).toBe(true);
    expect(facts.find((f) => f.label === 'Karta QSL')!.value).toBe('potwierdzona · przez biuro');
    expect(facts.find((f) => f.label === 'Częstotliwość')!.value).toBe('14.02 MHz');
  });

  it('changes: new and changed facts of the second, then the facts it lost; the summary names three', () => {
    const before = contact({ fields: { NAME: 'Hans' } });
    const after = contact({ call: 'DL2AB', band: '40m', mode: 'SSB', comment: 'x', frequency_hz: null });
    expect(contactChanges(before, after).map((f) => f.label)).toEqual(['Znak', 'Pasmo', 'Emisja', 'Notatka', 'Imię', 'Częstotliwość']);
    expect(changeSummary(contactChanges(before, after))).toBe('Znak, Pasmo, Emisja i jeszcze 3');
    expect(changeSummary(contactChanges(before, before))).toBe('');
  });

  it('history: sorted by time and sequence, newest first, a move to the trash keeps the previous contact', () => {
    const event = (sequence: number, timestamp: string, payload: SignedEvent['body']['payload']): SignedEvent => ({
      body: { event_id: `e${sequence}`, device_id: 'dev', sequence, timestamp, payload },
    });
    const a = contact();
    const entries = changeHistory([
      event(3, '2026-03-02T00:00:00Z', { kind: 'delete' }),
      event(1, '2026-03-01T00:00:00Z', { kind: 'put', qso: a }),
      event(4, '2026-03-03T00:00:00Z', { kind: 'restore', qso: a }),
      event(2, '2026-03-01T00:00:00Z', { kind: 'put', qso: { ...a, comment: 'note' } }),
      event(5, '2026-03-04T00:00:00Z', { kind: 'put', qso: a }),
    ]);
    expect(entries.map((e) => e.what)).toEqual([
      'Zapisano bez zmian treści',
      'Przywrócono z kosza',
      'Przeniesiono do kosza',
      'Zmieniono: Notatka',
      'Utworzono wpis',
    ]);
    expect(entries[2].qso).toBeUndefined();
  });
});

describe('editor inputs', () => {
  it.each([
    ['14.074', 14.074],
    ['7,0305', 7.0305],
    ['14.074.5', 14.0745],
    ['14.074.50', 14.07450],
    ['14.07.5', null],
    ['abc', null],
  ])('frequency %s reads %s MHz', (text, mhz) => {
    expect(readMhz(text)).toBe(mhz);
  });

  it('a frequency gives its band; none outside the bands', () => {
    expect(bandOf(7.074)).toBe('40m');
    expect(bandOf(13)).toBe('');
  });

  it.each([
    ['2026-09-17 21:01', '2026-09-17T21:01:00Z'],
    ['2026-09-17T21:01:05', '2026-09-17T21:01:05Z'],
    ['2026-02-30 10:00', null],
    ['2026-09-17 25:00', null],
    ['17.09.2026 21:01', null],
  ])('time %s reads %s', (text, expected) => {
    expect(readStart(text)).toBe(expected);
  });
});

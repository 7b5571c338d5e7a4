import { describe, expect, it } from 'vitest';

import { withContactDefaults } from '../../bridge';
import { inPolish, qsoRecord } from '../shared/fixtures';
import { changeHistory, changeSummary, contactChanges, contactFacts, factKey, FIELD_CATALOG, keptFields, type SignedEvent } from './facts';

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

describe('the catalog', () => {
  it('lists every catalog field in its section under its label, the sections in order', () => {
    const fields = Object.fromEntries(FIELD_CATALOG.map(([name]) => [name, `v-${name}`]));
    const facts = contactFacts(
      contact({ call: '', band: '', mode: '', start_utc: '', frequency_hz: null, station_callsign: '', operator: '', fields }),
    );
    expect(facts.map((f) => [f.value.slice(2), f.section, f.label])).toEqual(
      FIELD_CATALOG.map(([n, s, l]) => [n, s, l]).sort(
        (a, b) =>
          ['remote', 'contact', 'note', 'confirmations', 'station'].indexOf(a[1]) -
          ['remote', 'contact', 'note', 'confirmations', 'station'].indexOf(b[1]),
      ),
    );
  });

  it.each([
    ['QSL_RCVD', { QSL_RCVD: ' v ', QSL_RCVD_VIA: 'd' }, 'Karta QSL', 'potwierdzona (zweryfikowana) · direct'],
    ['LOTW_QSL_RCVD', { LOTW_QSL_RCVD: 'R' }, 'LoTW', 'niepotwierdzona — zażądano'],
    ['EQSL_QSL_RCVD', { EQSL_QSL_RCVD: 'I' }, 'eQSL', 'niepotwierdzona — nieważna'],
    ['an unknown status, shown as stored', { EQSL_QSL_RCVD: 'x?' }, 'eQSL', 'x?'],
    ['QSL_SENT', { QSL_SENT: 'R', QSL_SENT_VIA: 'M' }, 'Moja karta QSL', 'Do wysłania (prosi korespondent) · przez managera'],
    ['QSL_SENT I', { QSL_SENT: 'I' }, 'Moja karta QSL', 'Nie wysyłam'],
    ['a route without a status', { QSL_SENT_VIA: 'E' }, 'Moja karta QSL', 'elektronicznie'],
  ])('confirmation %s', (_, fields, label, value) => {
    const facts = contactFacts(contact({ fields })).filter((f) => f.section === 'confirmations');
    expect(facts).toEqual([{ section: 'confirmations', label, value }]);
  });

  it('a listener report has one report; the hidden fields are never listed, neither as facts nor as kept fields', () => {
    const c = contact({
      rst_sent: '57',
      rst_rcvd: '55',
      fields: {
        SWL: 'Y',
        APP_KORVALE_SWL_WITH: 'DL2XX',
        APP_KORVALE_ACTIVITY_ID: 'a',
        APP_KORVALE_QRZ_QSL_RCVD: 'Y',
        APP_KORVALE_QRZ_QSLRDATE: '20260101',
      },
    });
    const facts = contactFacts(c);
    expect(facts.filter((f) => f.label.startsWith('Raport')).map((f) => [f.label, f.value])).toEqual([['Raport', '57']]);
    expect(facts.map((f) => f.value).join()).not.toMatch(/20260101|^a$/);
    expect(facts.some((f) => f.label.startsWith('APP_KORVALE'))).toBe(false);
    expect(keptFields(c)).toEqual([['SWL', 'Y']]);
  });

  it('kept fields are those without an input: catalog fields like the contest ones and unknown ones', () => {
    const c = contact({ fields: { NAME: 'Hans', CONTEST_ID: 'SP-DX', STX: '12', QSL_SENT: 'Y', XYZ: '1' } });
    expect(keptFields(c)).toEqual([
      ['CONTEST_ID', 'SP-DX'],
      ['STX', '12'],
      ['XYZ', '1'],
    ]);
  });
});

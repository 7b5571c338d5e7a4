import { describe, expect, it } from 'vitest';

import { inPolish } from '../shared/fixtures';
import { accountLine, eqslReviewLines, otherStation } from './eqsl';
import { linesTotal } from './forms';
import { callsToChoose, chosenLocations, hasTqsl, initialChoices, lotwReviewLines, sendLine, waitingToSend, type LotwSendingView } from './lotw';

inPolish();

const view = (over: Partial<LotwSendingView> = {}): LotwSendingView => ({
  tqsl: '/usr/bin/tqsl',
  chosen: '',
  locations: [{ name: 'Dom', call: 'SP5ME' }],
  calls: [
    { call: 'SP5ME', waiting: 12, location: 'Dom' },
    { call: 'SP5ME/P', waiting: 3, location: null },
  ],
  ...over,
});
const contact = { start_utc: '2026-10-04T18:05:30Z', band: '20M', mode: 'FT8' };

describe('LoTW tab', () => {
  it('offers a choice only where TQSL proposes no location, or to all with several locations', () => {
    expect(callsToChoose(view()).map((c) => c.call)).toEqual(['SP5ME/P']);
    const two = view({
      locations: [
        { name: 'Dom', call: 'SP5ME' },
        { name: 'Park', call: 'SP5ME/P' },
      ],
    });
    expect(callsToChoose(two).map((c) => c.call)).toEqual(['SP5ME', 'SP5ME/P']);
  });

  it('counts and sends only the callsigns with a location; "not now" leaves one out', () => {
    const choices = initialChoices(view());
    expect(choices).toEqual({ SP5ME: 'Dom', 'SP5ME/P': '' });
    expect(waitingToSend(view(), choices)).toBe(12);
    expect(chosenLocations(choices)).toEqual({ SP5ME: 'Dom' });
    const both = { ...choices, 'SP5ME/P': 'Dom' };
    expect(waitingToSend(view(), both)).toBe(15);
    expect(waitingToSend(view(), { SP5ME: '', 'SP5ME/P': '' })).toBe(0);
    expect(waitingToSend(null, both)).toBe(0);
  });

  it.each([
    ['/usr/bin/tqsl', true],
    ['', false],
    [null, false],
  ])('TQSL %j found: %s', (tqsl, found) => expect(hasTqsl(view({ tqsl }))).toBe(found));

  it.each([
    [[], 'Nic do wysłania.'],
    [
      [
        { call: 'SP5ME', sent: 12, skipped: false, error: null },
        { call: 'SP5ME/P', sent: 3, skipped: true, error: null },
        { call: 'SP5ME/M', sent: 0, skipped: false, error: 'LoTW odrzucił plik (bad)' },
      ],
      'SP5ME: wysłano 12 · SP5ME/P: wysłano 3, część LoTW już miał · SP5ME/M: nie wysłano — LoTW odrzucił plik (bad)',
    ],
  ])('send rows %#', (rows, line) => expect(sendLine(rows)).toBe(line));

  it('words the review lists of an answer and totals them', () => {
    const lines = lotwReviewLines({
      confirmations: 3,
      unpaired: [{ station: 'SP5ME', call: 'DL1AB', ...contact }],
      loose: [{ logged_call: 'DL1AB', lotw_call: 'DL1AB/P', ...contact }],
      ambiguous: [{ station: 'SP5ME', call: 'OK1XY', ...contact, candidates: [{ id: 'x', call: 'OK1XY', ...contact }], candidates_total: 1 }],
      unreadable: ['record 4: no QSO_DATE'],
    });
    expect(lines).toEqual({
      ambiguous: ['OK1XY · 2026-10-04 18:05:30 UTC · 20m FT8 → OK1XY · 2026-10-04 18:05:30 UTC · 20m FT8'],
      unpaired: ['SP5ME ↔ DL1AB · 2026-10-04 18:05 UTC · 20m FT8'],
      loose: ['DL1AB ← DL1AB/P · 2026-10-04 18:05 UTC · 20m FT8'],
      unreadable: ['record 4: no QSO_DATE'],
    });
    expect(linesTotal(lines)).toBe(4);
  });

  it.each([null, 'text', { unpaired: 'x' }, []])('a stored answer of another shape %j gives no lists', (answer) =>
    expect(linesTotal(lotwReviewLines(answer))).toBe(0),
  );
});

describe('eQSL tab', () => {
  it('names each account with its QTH nickname', () =>
    expect(
      accountLine([
        { user: 'SP5ME', nickname: '' },
        { user: 'SP5ME/P', nickname: 'Park' },
      ]),
    ).toBe('SP5ME, SP5ME/P · QTH Park'));

  it('counts the contacts set aside for another callsign, as a number or a list', () => {
    expect(otherStation({ added: 1, duplicates: 0, rejected: [], other_station: 4 })).toBe(4);
    expect(otherStation({ added: 1, duplicates: 0, rejected: [], other_station: [{}, {}] })).toBe(2);
  });

  it('puts the refused records of the last send before the download lists', () => {
    const lines = eqslReviewLines(
      { added: 0, duplicates: 0, other_station: 0, rejected: [{ id: 'a', call: 'DL1AB', reason: 'Error: Bad band' }] },
      {
        unpaired: [{ card_call: 'OK1XY', logged_call: '', ...contact }],
        loose: [{ card_call: 'DL1AB/P', logged_call: 'DL1AB', ...contact }],
        ambiguous: [],
      },
    );
    expect(lines).toEqual({
      refused: ['DL1AB — Error: Bad band'],
      ambiguous: [],
      unpaired: ['OK1XY · 2026-10-04 18:05 UTC · 20m FT8'],
      loose: ['DL1AB ← DL1AB/P · 2026-10-04 18:05 UTC · 20m FT8'],
    });
    expect(linesTotal(eqslReviewLines(null, undefined))).toBe(0);
  });
});

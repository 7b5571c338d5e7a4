import { describe, expect, it } from 'vitest';

import type { QslPreviewEntry, QsoClaim } from '../../generated/records';
import { fixture } from '../../test-host';
import { inPolish, viewOf } from '../shared/fixtures';
import { claimLine, preChoices, replyGroups, repeatedChoice, rowStations, selectedPairs } from './qslfile';

inPolish();

const claim = fixture<QsoClaim>({
  issuer_callsign: 'DL1AB',
  counterparty_callsign: 'SP5ME',
  start_utc: '2026-03-01T10:20:30Z',
  band: '20m',
  mode: 'CW',
});
const entry = (digest: string, ...candidates: string[]): QslPreviewEntry => ({
  digest,
  claim,
  candidates: candidates.map((id) => viewOf(id, {}, { call: id.startsWith('o') ? 'OK1XY' : 'DL1AB' })),
});

describe('pairing the entries of a received file', () => {
  it('pre-pairs an entry with its sole candidate unless that contact is the sole candidate of another entry too', () => {
    const entries = [entry('1', 'a'), entry('2', 'b'), entry('3', 'b'), entry('4', 'c', 'd'), entry('5')];
    expect(preChoices(entries)).toEqual({ 1: 'a' });
    // A contact among several candidates elsewhere does not block the sole pairing.
    expect(preChoices([entry('1', 'a'), entry('2', 'a', 'b')])).toEqual({ 1: 'a' });
  });

  it("accepts only choices among the entry's candidates, with the heads as seen, and finds a contact chosen twice", () => {
    const entries = [entry('1', 'a', 'b'), entry('2', 'b'), entry('3', 'c')];
    const pairs = selectedPairs(entries, { 1: 'b', 2: '', 3: 'zzz' });
    expect(pairs).toEqual([{ digest: '1', qso: 'b', expected_heads: ['head-b'] }]);
    expect(repeatedChoice(pairs)).toBe(false);
    expect(repeatedChoice(selectedPairs(entries, { 1: 'b', 2: 'b' }))).toBe(true);
  });

  it('groups the confirmed contacts by the other station, in the order they came', () => {
    const entries = [entry('1', 'd1'), entry('2', 'o1'), entry('3', 'd2')];
    expect(replyGroups(['d1', 'o1', 'd2', 'x'], entries)).toEqual([
      { call: 'DL1AB', ids: ['d1', 'd2'] },
      { call: 'OK1XY', ids: ['o1'] },
      { call: '', ids: ['x'] },
    ]);
  });
});

describe('forms of the tab', () => {
  it('the claim line and the stations of the ticked rows', () => {
    expect(claimLine(claim)).toBe('DL1AB ↔ SP5ME · 2026-03-01 10:20:30 UTC · 20m CW');
    const rows = [viewOf('a', {}, { call: 'dl1ab' }), viewOf('b'), viewOf('c', {}, { call: 'OK1XY' })];
    expect(rowStations(rows)).toEqual(['DL1AB', 'OK1XY']);
  });
});

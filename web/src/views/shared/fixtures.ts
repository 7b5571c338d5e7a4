// Test fixtures shared by the screens' tests: a small vocabulary (two bands,
// one of them lower sideband), a contact record and its view, and the Polish
// interface the texts are checked in.
import { afterEach, beforeEach } from 'vitest';

import type { QsoView } from '../../bridge';
import { reloadLanguageForTest } from '../../i18n';
import type { Vocabulary } from './vocabulary';

export const VOCABULARY: Vocabulary = {
  bands: [
    { name: '40m', low_hz: 7_000_000, high_hz: 7_200_000 },
    { name: '20m', low_hz: 14_000_000, high_hz: 14_350_000 },
  ],
  modes: ['CW', 'SSB', 'FT8'],
  submodes: { SSB: ['USB', 'LSB'], FT8: [] },
  lower_sideband_bands: ['40m'],
};

export const qsoRecord = (over: Record<string, unknown> = {}) => ({
  station_callsign: 'SP5ME',
  call: 'DL1AB',
  operator: 'SP5ME',
  start_utc: '2026-03-01T10:20:30Z',
  band: '20m',
  mode: 'CW',
  frequency_hz: 14_020_000 as number | null,
  references: [] as Array<{ program: string; code: string; side: 'local' | 'remote' }>,
  comment: '',
  ...over,
});

export const viewOf = (id: string, over: Partial<QsoView> = {}, qso: Record<string, unknown> = {}): QsoView => ({
  id,
  deleted: false,
  conflict: false,
  variants: [{ head: `head-${id}`, author: 'dev-1', change: { kind: 'put', qso: qsoRecord(qso) as never } }],
  ...over,
});

// The texts are checked in Polish, their source language.
export function inPolish() {
  beforeEach(() => {
    localStorage.setItem('korvale.language', 'pl');
    reloadLanguageForTest();
  });
  afterEach(() => {
    localStorage.clear();
    reloadLanguageForTest();
  });
}

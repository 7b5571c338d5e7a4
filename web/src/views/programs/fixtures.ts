// Programs and evaluations for the programs screen's tests: only the
// members the screen reads.
import type { Evaluation, InstalledProgram } from './programs';

export const program = (id: string, over: Partial<InstalledProgram> = {}, rules: Partial<InstalledProgram['rules']> = {}): InstalledProgram => ({
  digest: `digest-${id}`,
  station_callsign: '',
  signed: { signer: 'ab'.repeat(32) },
  active: false,
  rules: { id, name: `Program ${id}`, version: 1, ...rules },
  ...over,
});

export const result = (score: number, over: Partial<Evaluation> = {}): Evaluation => ({
  evaluation: { score, complete: true, achieved: false, missing_score: 0 },
  target: 10,
  bands: [],
  exclusions: {},
  entities: [],
  calculated_at: '2026-05-01T10:15:09Z',
  ...over,
});

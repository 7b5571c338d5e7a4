// Programs and evaluations for the programs screen's tests: whole records
// as the back end writes them, every member the test does not care about
// at the value a fresh record has.
import type { Evaluation, Filter, Presentation, Requirements, Scoring } from '../../generated/records';
import type { Completion, Program, ProgramWithResult, Report, RulePack } from './programs';

// The rules' parts a test names are given in part.
export type RulesOver = Omit<Partial<RulePack>, 'filter' | 'presentation' | 'requirements' | 'scoring'> & {
  filter?: Partial<Filter>;
  presentation?: Partial<Presentation>;
  requirements?: Partial<Requirements>;
  scoring?: Partial<Scoring>;
};

export function rulePack(id: string, over: RulesOver = {}): RulePack {
  const { filter, presentation, requirements, scoring, ...rest } = over;
  return {
    format: 'darered/3',
    id,
    name: `Program ${id}`,
    version: 1,
    role: 'participant',
    reference_program: null,
    based_on: null,
    ...rest,
    filter: { bands: [], modes: [], start_utc: null, end_utc: null, ...filter },
    ...(presentation && { presentation: { unit: '', icon: '', description: '', notes: [], ...presentation } }),
    ...(requirements && { requirements: { minimum_score: 0, required_calls: [], ...requirements } }),
    ...(scoring && { scoring: { points: 1, unique_by: [], multiplier: null, ...scoring } }),
  };
}

export const program = (id: string, over: Partial<ProgramWithResult> = {}, rules: RulesOver = {}): ProgramWithResult => {
  const pack = rulePack(id, rules);
  return {
    digest: `digest-${id}`,
    station_callsign: '',
    signed: { body: pack, signer: 'ab'.repeat(32), signature: 'cd'.repeat(32) },
    active: false,
    rules: pack,
    last_result: null,
    stale: false,
    ...over,
  };
};

export const installed = ({ last_result: _result, stale: _stale, ...p }: ProgramWithResult): Program => p;

export const result = (score: number, over: Omit<Partial<Report>, 'evaluation'> & { evaluation?: Partial<Evaluation> } = {}): Report => {
  const { evaluation, ...rest } = over;
  return {
    program: installed(program('evaluated')),
    confirmed_score: score,
    worked_score: score,
    target: 10,
    bands: [],
    exclusions: {},
    entities: [],
    warnings: [],
    calculated_at: '2026-05-01T10:15:09Z',
    log_digest: '',
    completion: null,
    ...rest,
    evaluation: {
      pack_digest: '',
      input_digest: '',
      engine: '',
      publisher: '',
      trust: '',
      units: score,
      multiplier: 1,
      score,
      achieved: false,
      missing_score: 0,
      missing_calls: [],
      included: [],
      excluded: {},
      complete: true,
      ...evaluation,
    },
  };
};

export const completion = (over: Partial<Completion> = {}): Completion => ({
  catalog_id: '',
  catalog_name: '',
  source: '',
  total: 0,
  held: [],
  missing: [],
  unknown: [],
  held_total: 0,
  missing_total: 0,
  unknown_total: 0,
  retired: [],
  groups: [],
  ...over,
});

import { describe, expect, it } from 'vitest';

import { inPolish } from '../shared/fixtures';
import {
  builtInAdifRecipes,
  canPrepare,
  issueLine,
  leftOutOfPackage,
  parseUtcInput,
  prepareArgs,
  recipeChoices,
  withChoice,
  type ExportForm,
  type ExportProgram,
} from './exportLogic';

inPolish();

const FORM: ExportForm = { choice: 'station', rulesText: '', recipeId: '', publisher: '', station: '', activity: '', from: '', to: '' };
const PACK = { body: { exports: [{ id: 'pota', name: 'Aktywacja', required_fields: ['MY_POTA_REF'] }] }, signer: 'ab'.repeat(32), signature: 'sig' };
const PROGRAMS: ExportProgram[] = [
  { digest: 'd1', station_callsign: 'SP5ABC', rules: { name: 'POTA' }, signed: PACK },
  { digest: 'd2', rules: { name: 'Bez podpisu' }, signed: null },
];

describe('date bounds', () => {
  it.each([
    ['', null],
    ['  ', null],
    ['2026-09-01', '2026-09-01T00:00:00.000Z'],
    ['2026-09-01 12:00', '2026-09-01T12:00:00.000Z'],
    [' 2026-09-01T12:00 ', '2026-09-01T12:00:00.000Z'],
    ['2026-09-01 12:00:30', undefined],
    ['2026-13-01', undefined],
    ['2026-02-30', undefined],
    ['2026-09-01 25:00', undefined],
    ['01-09-2026', undefined],
  ])('%j reads as %j', (text, bound) => expect(parseUtcInput(text)).toBe(bound));
});

describe('recipe choices', () => {
  it('lists the built-in recipes, one per rule of a signed program, then own and signed rules', () => {
    const choices = recipeChoices(PROGRAMS);
    expect(choices.map((c) => c.value)).toEqual(['station', 'activity', 'reference', 'program:d1:SP5ABC:pota', 'custom', 'signed']);
    expect(choices[3].label).toBe('POTA · Aktywacja');
  });

  it('keeps a built-in text when switching to own rules and empties the box for a signed envelope', () => {
    const choices = recipeChoices([]);
    const own = withChoice(FORM, 'custom', choices);
    expect(own.rulesText).toBe(builtInAdifRecipes);
    expect(own.recipeId).toBe('by-station');
    expect(withChoice({ ...own, rulesText: 'x' }, 'custom', choices).rulesText).toBe('x');
    expect(withChoice(own, 'signed', choices).rulesText).toBe('');
  });
});

describe('what prepare_export is sent', () => {
  const choices = recipeChoices(PROGRAMS);
  const pick = (form: ExportForm) => choices.find((c) => c.value === form.choice);

  it('sends a built-in recipe as YAML with the selection trimmed and upper-cased', () => {
    const form = { ...FORM, choice: 'activity', station: ' sp5abc/p ', activity: 'p1', from: '2026-09-01', to: '' };
    expect(prepareArgs(form, pick(form))).toEqual({
      source: { kind: 'yaml', text: builtInAdifRecipes },
      recipe: 'by-activity',
      selection: {
        station_callsign: 'SP5ABC/P',
        activity_ids: ['p1'],
        filter: { bands: [], modes: [], start_utc: '2026-09-01T00:00:00.000Z', end_utc: null },
      },
    });
  });

  it('sends a program rule as its signed pack trusted for its own signer', () => {
    const form = { ...FORM, choice: 'program:d1:SP5ABC:pota', recipeId: 'ignored' };
    const args = prepareArgs(form, pick(form));
    expect(args.source).toEqual({ kind: 'signed', pack: PACK, publisher: PACK.signer });
    expect(args.recipe).toBe('pota');
  });

  it('reads a pasted envelope as JSON and refuses one that is not', () => {
    const form = { ...FORM, choice: 'signed', rulesText: JSON.stringify(PACK), recipeId: 'pota', publisher: ' key ' };
    expect(prepareArgs(form, pick(form)).source).toEqual({ kind: 'signed', pack: PACK, publisher: 'key' });
    expect(() => prepareArgs({ ...form, rulesText: '{' }, pick(form))).toThrow();
  });

  it.each<[string, Partial<ExportForm>, boolean]>([
    ['a built-in recipe', {}, true],
    ['an invalid bound', { to: '2026-09-31' }, false],
    ['own rules without a recipe id', { choice: 'custom', rulesText: 'x' }, false],
    ['own rules', { choice: 'custom', rulesText: 'x', recipeId: 'r' }, true],
    ['a signed envelope without a key', { choice: 'signed', rulesText: '{}', recipeId: 'r' }, false],
    ['a program that is gone', { choice: 'program:d9::x' }, false],
  ])('%s: the check is %s', (_, patch, allowed) => {
    const form = { ...FORM, ...patch };
    expect(canPrepare(form, pick(form))).toBe(allowed);
  });
});

describe('issues', () => {
  it.each([
    [{ id: 'i1', call: '', reason: 'unresolved conflict' }, 'i1: Wybierz wersję konfliktowego QSO.'],
    // Fields by the names the operator knows; one the labels do not know keeps its ADIF name.
    [
      { id: 'i2', call: 'DL1AA', reason: 'missing: GRIDSQUARE, MY_GRIDSQUARE, RST_SENT, local_reference' },
      'DL1AA: Uzupełnij: lokator korespondenta, mój lokator, raport wysłany, moja referencja',
    ],
    [{ id: 'i4', call: 'DL1AB', reason: 'missing: activity, MY_SIG_INFO' }, 'DL1AB: Uzupełnij: aktywność, MY_SIG_INFO'],
    [{ id: 'i3', call: '', reason: 'selected QSO was deleted' }, 'i3: Ta łączność jest w koszu. Przywróć ją albo zmień wybór.'],
    [{ id: 'i5', call: '', reason: 'something new' }, 'i5: something new'],
  ])('%j reads %j', (issue, line) => expect(issueLine(issue)).toBe(line));

  it('counts as left out only what the selection took in', () => {
    const issue = { id: 'i1', call: 'DL1AA', reason: 'missing: CALL' };
    // 20,021 contacts of the rest of the log are the manifest's `excluded`; the package leaves out one.
    expect(leftOutOfPackage({ issues: [issue], excluded: 20021 } as never)).toBe(1);
    expect(leftOutOfPackage({ issues: [], excluded: 20021 } as never)).toBe(0);
  });
});

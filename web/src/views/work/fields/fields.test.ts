import { describe, expect, it } from 'vitest';

import type { Logging, Reference, RulePack } from '../../../generated/records';
import { fixture, type Fixture } from '../../../test-host';
import { withPropagation } from '../../shared/propagation';
import {
  acceptsValue,
  contestLogging,
  countedFields,
  countedLabels,
  receivedZoneField,
  referenceFormat,
  referencePrograms,
  sentParts,
  typingCode,
  unusualCodes,
  splitCodes,
  withCodes,
  type CountedDefinition,
  type Program,
} from './fields';

const SIGNED = { signer: 'ab' };
const program = (rules: Fixture<RulePack>, more: Fixture<Program> = {}): Program =>
  fixture<Program>({
    active: true,
    signed: SIGNED,
    station_callsign: '',
    rules: { name: 'P', ...rules },
    ...more,
  });
const ref = (program: string, code: string, side: Reference['side'] = 'remote'): Reference => ({ program, code, side });

describe('acceptsValue', () => {
  const range: CountedDefinition = { adif: 'CNTY', label: 'District', values: { range: [1, 40] } };
  const list: CountedDefinition = { adif: 'CNTY', label: 'County', values: { list: ['WAW', 'KRK'] } };
  const pattern: CountedDefinition = { adif: 'CNTY', label: 'Code', values: { pattern: '^[A-Z]{2}\\d$' } };
  it.each([
    ['range, leading zero', range, '07', true],
    ['range, both ends', range, '40', true],
    ['range, letter after digits', range, '7A', false],
    ['range, above', range, '41', false],
    ['range, zero is below', range, '0', false],
    ['range, sign', range, '-5', false],
    ['list, listed', list, 'KRK', true],
    ['list, not listed', list, 'GDA', false],
    ['pattern, matches', pattern, 'AB1', true],
    ['pattern, does not', pattern, 'ABC', false],
    ['broken pattern accepts', { ...pattern, values: { pattern: '([' } }, 'anything', true],
    ['empty list falls to pattern', { ...pattern, values: { list: [], pattern: '^X' } }, 'Y', false],
    ['no values accepts', { adif: 'X', label: 'X', values: {} }, 'ANY', true],
  ])('%s', (_name, definition, value, expected) => {
    expect(acceptsValue(definition, value)).toBe(expected);
  });
});

describe('countedFields and countedLabels', () => {
  const districts = program({ name: 'Districts', field: { adif: 'CNTY', label: 'District', values: { range: [1, 40] }, example: '07' } });
  const counties = program({ name: 'Counties', field: { adif: 'CNTY', label: 'County', values: { list: ['WAW'] } } });
  const islands = program({ name: 'Islands', field: { adif: 'IOTA', label: 'Island', values: { pattern: '^EU-' } } });
  const programs = [
    districts,
    counties,
    islands,
    program({ name: 'Off', field: { adif: 'OFF', label: 'Off' } }, { active: false }),
    program({ name: 'Unsigned', field: { adif: 'UNS', label: 'Uns' } }, { signed: null }),
    program({ name: 'Other station', field: { adif: 'MINE', label: 'Mine' } }, { station_callsign: 'SP9ZZZ' }),
    program({ name: 'This station', field: { adif: 'OURS', label: 'Ours' } }, { station_callsign: 'sp5abc' }),
  ];

  it('merges definitions of one field, first label and example kept, and skips programs that do not apply', () => {
    const fields = countedFields(programs, 'SP5ABC');
    expect(fields.map((f) => [f.adif, f.label, f.example, f.accepts.map((d) => d.label)])).toEqual([
      ['CNTY', 'District', '07', ['District', 'County']],
      ['IOTA', 'Island', '', ['Island']],
      ['OURS', 'Ours', '', ['Ours']],
    ]);
  });

  it.each([
    ['the first accepting definition names it', { CNTY: ' waw ', IOTA: 'EU-001' }, { CNTY: 'County', IOTA: 'Island', OURS: 'Ours' }],
    ['a range value', { CNTY: '12' }, { CNTY: 'District', IOTA: 'Island', OURS: 'Ours' }],
    ['no definition accepts', { CNTY: '99', IOTA: 'AF-001' }, { CNTY: undefined, IOTA: undefined, OURS: 'Ours' }],
  ])('labels: %s', (_name, fields, expected) => {
    expect(countedLabels(programs, { station_callsign: 'SP5ABC', fields })).toEqual(expected);
  });
});

describe('referencePrograms', () => {
  const programs = [
    program({ reference_program: 'POTA' }),
    program({ reference_program: 'SOTA' }, { active: false }),
    program({ reference_program: 'WWFF' }, { station_callsign: 'SP9ZZZ' }),
    program({ reference_program: 'POTA' }),
    program({ reference_program: null }),
    program({ reference_program: 'IOTA' }, { station_callsign: 'SP5ABC' }),
  ];
  it.each([
    ['active programs for the station, without repeats', [], 'remote', 'SP5ABC', ['POTA', 'IOTA']],
    ['another station misses its own program', [], 'remote', 'SP1AAA', ['POTA']],
    [
      'then the programs of that side of the references',
      [ref('SOTA', 'SP/BZ-001'), ref('POTA', 'PL-0001'), ref('GMA', 'X', 'local')],
      'remote',
      'SP1AAA',
      ['POTA', 'SOTA'],
    ],
    ['local side', [ref('GMA', 'X', 'local')], 'local', 'SP1AAA', ['POTA', 'GMA']],
  ] as const)('%s', (_name, references, side, call, expected) => {
    expect(referencePrograms(programs, references, side, call)).toEqual(expected);
  });
});

describe('reference texts', () => {
  const pota = program({ reference_program: 'POTA', reference_format: { example: 'US-1234', pattern: '^[A-Z0-9]{1,4}-[0-9]{4,5}$' } });

  it('a trailing comma judges every code; the code being typed is not flagged', () => {
    const format = referenceFormat([pota], 'POTA');
    const check = (text: string, focused: boolean) => unusualCodes(splitCodes(text), typingCode(text, focused), format!.pattern);
    expect(check('PL-0001, XX, PL-00', true)).toEqual(['XX']);
    expect(check('PL-0001, XX, PL-00,', true)).toEqual(['XX', 'PL-00']);
    expect(check('PL-0001, XX, PL-00', false)).toEqual(['XX', 'PL-00']);
    // the same code earlier in the text is judged
    expect(check('PL-00, PL-00', true)).toEqual(['PL-00']);
  });

  it.each([
    ['a pattern that refuses its own example is dropped', { example: 'US-1234', pattern: '^X$' }],
    ['a pattern that does not compile is dropped', { example: 'US-1234', pattern: '([' }],
  ])('%s', (_name, reference_format) => {
    const format = referenceFormat([program({ reference_program: 'POTA', reference_format })], 'POTA');
    expect(format?.example).toBe('US-1234');
    expect(format?.pattern).toBeNull();
  });

  it('a change replaces that program and side only, with each distinct code once', () => {
    const before = [ref('POTA', 'PL-0001'), ref('POTA', 'PL-0009', 'local'), ref('SOTA', 'SP/BZ-001')];
    expect(withCodes(before, 'POTA', 'remote', 'PL-0002, , PL-0003,PL-0002')).toEqual([
      ref('POTA', 'PL-0009', 'local'),
      ref('SOTA', 'SP/BZ-001'),
      ref('POTA', 'PL-0002'),
      ref('POTA', 'PL-0003'),
    ]);
  });
});

describe('propagation', () => {
  it.each([
    [
      'SAT keeps the satellite',
      { SAT_NAME: 'QO-100', SAT_MODE: 'S/X', CQZ: '15' },
      'SAT',
      { PROP_MODE: 'SAT', SAT_NAME: 'QO-100', SAT_MODE: 'S/X', CQZ: '15' },
    ],
    ['TR clears it', { PROP_MODE: 'SAT', SAT_NAME: 'QO-100', SAT_MODE: 'S/X', CQZ: '15' }, 'TR', { PROP_MODE: 'TR', CQZ: '15' }],
    ['no mode removes the field', { PROP_MODE: 'ES' }, '', {}],
  ])('%s', (_name, fields, mode, expected) => {
    expect(withPropagation(fields, mode)).toEqual(expected);
  });
});

describe('contest exchange', () => {
  const contest = (sent: Logging | null = { contest_id: 'SPDX' }, more: Fixture<Program> = {}) => program({ name: 'SP DX', logging: sent }, more);
  const operating = { serial: 7, my_gridsquare: 'ko02MB' };
  const zones = { cq: 5, itu: 28 };
  const parts = (programs: Program[], id = 'SPDX', op = operating, z: typeof zones | null = zones) =>
    sentParts(contestLogging(programs, id), op, z).map((p) => `${p.part}=${p.value}`);

  it.each([
    [
      'the fixed order, zones padded',
      [contest({ contest_id: 'SPDX', sent: ['locator', 'itu_zone', 'cq_zone', 'serial'] })],
      ['serial=7', 'cq_zone=05', 'itu_zone=28', 'locator=KO02mb'],
    ],
    ['without a list: serial and locator', [contest()], ['serial=7', 'locator=KO02mb']],
    ['without a program: serial and locator', [], ['serial=7', 'locator=KO02mb']],
    ['an inactive program does not count', [contest({ contest_id: 'SPDX', sent: ['cq_zone'] }, { active: false })], ['serial=7', 'locator=KO02mb']],
  ])('%s', (_name, programs, expected) => {
    expect(parts(programs)).toEqual(expected);
  });

  it('parts without a value are left out', () => {
    const all = [contest({ contest_id: 'SPDX', sent: ['serial', 'cq_zone', 'itu_zone', 'locator'] })];
    expect(parts(all, 'SPDX', { serial: 0, my_gridsquare: '' }, null)).toEqual(['serial=0']);
  });

  it('the received zone names its field', () => {
    expect(receivedZoneField(contestLogging([contest({ contest_id: 'SPDX', received: 'cq_zone' })], 'SPDX'))).toBe('CQZ');
    expect(receivedZoneField(contestLogging([contest({ contest_id: 'SPDX', received: 'itu_zone' })], 'SPDX'))).toBe('ITUZ');
    expect(receivedZoneField(contestLogging([contest()], 'OTHER'))).toBe('');
  });
});

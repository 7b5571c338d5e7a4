import { beforeEach, describe, expect, it } from 'vitest';

import type { RigView } from '../../bridge/snapshot';
import { reloadLanguageForTest } from '../../i18n';
import { fixture } from '../../test-host';
import {
  AUTO,
  autoLabel,
  beltWithChosenAntenna,
  beltWithRig,
  beltWithTypedAntenna,
  connectionsPreview,
  copySources,
  equipmentOf,
  equipmentPreview,
  equipmentSuggestions,
  formatAge,
  rememberAntenna,
  rememberedAntenna,
  resolveAntenna,
  rigState,
  settingsForDialog,
  settingsForSave,
  sourceGroups,
  splitChoices,
  typedPower,
  withEquipment,
  type EquipmentSource,
  type Hardware,
  type RadioEquipment,
} from './equipment';
import { automaticSideband, beltFromOperating, EMPTY_OPERATING, equipmentKey, operatingFromBelt, submodeAfter, type Operating } from './workLogic';

const A = { name: 'A', bands: ['20m', '40m'] };
const B = { name: 'B', bands: [] };
const RADIOS: RadioEquipment[] = [
  { name: 'IC-7610', power: '100', antennas: [A, B] },
  { name: 'FT-817', power: '5', antennas: [{ name: 'Whip', bands: ['20m'] }] },
];
const EQUIPPED: Operating = withEquipment(
  { ...EMPTY_OPERATING, station_callsign: 'SP5ABC', band: '20m', mode: 'CW', frequency_hz: 14_030_000 },
  RADIOS,
);

beforeEach(() => {
  localStorage.clear();
  localStorage.setItem('korvale.language', 'en');
  reloadLanguageForTest();
});

describe('lists and the equipment record', () => {
  it('the editor suggests the choice lists, the equipment names and the typed names of the station and every profile, each once', () => {
    const station = {
      ...EMPTY_OPERATING,
      rig_choices: ['IC-7300 '],
      my_rig: 'ic-7300, Yaesu FT-991',
      antenna_choices: ['Dipol'],
      my_antenna: 'GP; dipol',
    };
    const profile = { ...EQUIPPED, my_rig: 'IC-7610', my_antenna: 'Loop' };
    expect(equipmentSuggestions([station, undefined, profile])).toEqual({
      rigs: ['IC-7300', 'IC-7610', 'FT-817', 'Yaesu FT-991'],
      antennas: ['Dipol', 'A', 'B', 'Whip', 'GP', 'Loop'],
    });
    expect(equipmentSuggestions([undefined])).toEqual({ rigs: [], antennas: [] });
  });

  it.each([
    ['IC-7300, FT-817; ic-7300 ;;', ['IC-7300', 'FT-817']],
    [' Dipole ', ['Dipole']],
    ['', []],
    [' , ; ', []],
  ])('splitChoices(%j)', (text, list) => expect(splitChoices(text)).toEqual(list));

  it('without equipment each listed rig becomes a radio with the listed antennas on every band', () => {
    const o = { ...EMPTY_OPERATING, my_rig: 'IC-7300, FT-817', my_antenna: 'Dipole; GP', tx_pwr: '50' };
    expect(equipmentOf(o)).toEqual([
      {
        name: 'IC-7300',
        power: '50',
        antennas: [
          { name: 'Dipole', bands: [] },
          { name: 'GP', bands: [] },
        ],
      },
      {
        name: 'FT-817',
        power: '50',
        antennas: [
          { name: 'Dipole', bands: [] },
          { name: 'GP', bands: [] },
        ],
      },
    ]);
    // the stored lists win over the texts
    expect(equipmentOf({ ...o, rig_choices: ['X'], antenna_choices: [] }).map((r) => r.name)).toEqual(['X']);
    expect(equipmentOf(EQUIPPED)).toEqual(RADIOS);
    expect(equipmentOf(EQUIPPED)[0]).not.toBe(RADIOS[0]);
  });

  it('withEquipment: the first radio is the one in use; without radios the defaults stand', () => {
    const o = { ...EMPTY_OPERATING, antenna_manual: true, rig_custom: true, tx_pwr: '10', my_antenna: 'Loop' };
    expect(withEquipment(o, RADIOS)).toMatchObject({
      rig_choices: ['IC-7610', 'FT-817'],
      my_rig: 'IC-7610',
      tx_pwr: '100',
      my_antenna: '',
      antenna_choices: [],
      antenna_manual: false,
      rig_custom: false,
    });
    expect(withEquipment(o, [], '25', 'Dipole, GP')).toMatchObject({
      my_rig: '',
      tx_pwr: '25',
      my_antenna: 'Dipole, GP',
      antenna_choices: ['Dipole', 'GP'],
    });
  });

  it('the dialog starts from the first radio, or from the lists as texts, and saves trimmed names', () => {
    const belted = { ...EQUIPPED, my_rig: 'FT-817', tx_pwr: '5', my_antenna: 'Whip', antenna_manual: true };
    expect(settingsForDialog(belted)).toMatchObject({ my_rig: 'IC-7610', tx_pwr: '100', my_antenna: '', antenna_manual: false });
    const listed = { ...EMPTY_OPERATING, my_rig: 'IC-7300', rig_choices: ['IC-7300', 'FT-817'], antenna_choices: ['GP'] };
    expect(settingsForDialog(listed)).toMatchObject({ my_rig: 'IC-7300, FT-817', my_antenna: 'GP' });

    const typed = withEquipment(EMPTY_OPERATING, [{ name: ' IC-7610 ', power: ' 100 ', antennas: [{ name: ' A ', bands: ['20m'] }] }]);
    expect(settingsForSave(typed)).toMatchObject({
      equipment: [{ name: 'IC-7610', power: '100', antennas: [{ name: 'A', bands: ['20m'] }] }],
      rig_choices: ['IC-7610'],
      my_rig: 'IC-7610',
      tx_pwr: '100',
    });
    expect(settingsForSave({ ...listed, equipment: [] })).toMatchObject({ rig_choices: [], antenna_choices: [], my_rig: 'IC-7300' });
  });

  it.each([
    ['100', '100'],
    ['12,5', '12.5'],
    ['.5', '.5'],
    ['', ''],
    ['1.2.3', null],
    ['5 W', null],
  ])('typed power %j reads %j', (text, power) => expect(typedPower(text)).toBe(power));
});

describe('the antenna for the radio and band', () => {
  it.each([
    // band, chosen, custom, remembered → matches, manual, value
    ['20m', null, false, null, ['A', 'B'], false, ''],
    ['20m', null, false, 'A', ['A', 'B'], false, 'A'],
    ['20m', null, false, 'Whip', ['A', 'B'], false, ''],
    ['20M', 'b', false, null, ['A', 'B'], false, ''],
    ['20m', 'B', false, 'A', ['A', 'B'], true, 'B'],
    ['80m', null, false, 'A', ['B'], false, 'B'],
    ['80m', 'A', false, null, ['B'], false, 'B'],
    ['80m', 'Loop', true, null, ['B'], true, 'Loop'],
  ] as const)('%s, chosen %j (custom %j), remembered %j', (band, chosen, custom, remembered, matches, manual, value) => {
    expect(resolveAntenna(RADIOS, 'ic-7610', band, chosen, custom, remembered)).toEqual({
      choices: matches,
      matches,
      manual,
      custom: manual && custom,
      value,
    });
  });

  it('an unknown radio has no antennas', () => {
    expect(resolveAntenna(RADIOS, 'TS-590', '20m', 'A', false, 'A')).toEqual({ choices: [], matches: [], manual: false, custom: false, value: '' });
  });

  it('remembers by radio and band in any letter case, forgets on none, and reads bad storage as empty', () => {
    rememberAntenna(' IC-7610 ', '20m', 'A');
    expect(rememberedAntenna('ic-7610', '20M')).toBe('A');
    expect(JSON.parse(localStorage.getItem('korvale.bandAntennas')!)).toEqual({ 'ic-7610|20m': 'A' });
    rememberAntenna('', '20m', 'B');
    rememberAntenna('IC-7610', '', 'B');
    expect(Object.keys(JSON.parse(localStorage.getItem('korvale.bandAntennas')!))).toEqual(['ic-7610|20m']);
    rememberAntenna('IC-7610', '20m', null);
    expect(rememberedAntenna('IC-7610', '20m')).toBeNull();
    localStorage.setItem('korvale.bandAntennas', '[1');
    expect(rememberedAntenna('IC-7610', '20m')).toBeNull();
    rememberAntenna('IC-7610', '40m', 'A');
    expect(rememberedAntenna('IC-7610', '40m')).toBe('A');
  });
});

describe('the belt with equipment', () => {
  const belt = () => beltFromOperating(EQUIPPED);

  it('on 20 m both antennas serve: the automatic entry asks, choosing A remembers it, Auto forgets it', () => {
    const start = belt();
    expect([start.rig, start.power, start.antenna, start.antennaManual]).toEqual(['IC-7610', '100', '', false]);
    const r = resolveAntenna(RADIOS, start.rig, start.band, null, false, null);
    expect(autoLabel(r)).toBe('Auto · ?');

    const chosen = beltWithChosenAntenna(EQUIPPED, start, 'A');
    expect([chosen.antenna, chosen.antennaManual, chosen.antennaCustom]).toEqual(['A', true, false]);
    expect(rememberedAntenna('IC-7610', '20m')).toBe('A');
    // once remembered, the automatic entry names it
    expect(autoLabel(resolveAntenna(RADIOS, 'IC-7610', '20m', null, false, 'A'))).toBe('Auto · A');
    expect(beltFromOperating(EQUIPPED).antenna).toBe('A');

    const auto = beltWithChosenAntenna(EQUIPPED, chosen, AUTO);
    expect(rememberedAntenna('IC-7610', '20m')).toBeNull();
    expect([auto.antenna, auto.antennaManual]).toEqual(['', false]);
  });

  it('one matching antenna is taken by itself; none reads "—"', () => {
    const on80 = beltWithRig(EQUIPPED, { ...belt(), band: '80m' }, 'IC-7610');
    expect(on80.antenna).toBe('B');
    expect(autoLabel(resolveAntenna(RADIOS, 'IC-7610', '80m', null, false, null))).toBe('Auto · B');
    expect(autoLabel(resolveAntenna(RADIOS, 'FT-817', '80m', null, false, null))).toBe('Auto · —');
  });

  it('changing the radio takes its power and clears the manual antenna', () => {
    const manual = beltWithChosenAntenna(EQUIPPED, belt(), 'B');
    const other = beltWithRig(EQUIPPED, manual, 'FT-817');
    expect(other).toMatchObject({ rig: 'FT-817', rigCustom: false, power: '5', antenna: 'Whip', antennaManual: false, antennaCustom: false });
    // a typed radio that is not in the list keeps the belt's power
    expect(beltWithRig(EQUIPPED, other, 'FT-8')).toMatchObject({ rig: 'FT-8', rigCustom: true, power: '5', antenna: '' });
  });

  it('a typed antenna is the operator’s own until the next change', () => {
    const typed = beltWithTypedAntenna(EQUIPPED, belt(), 'Loop');
    expect([typed.antenna, typed.antennaManual, typed.antennaCustom]).toEqual(['Loop', true, true]);
    expect(beltWithTypedAntenna(EQUIPPED, belt(), 'B').antennaCustom).toBe(false);
  });

  it('the settings take the radio, the antenna in effect and the lists; their echo reads as unchanged', () => {
    const b = beltWithChosenAntenna(EQUIPPED, belt(), 'B');
    const next = operatingFromBelt(EQUIPPED, b)!;
    expect(next).toMatchObject({
      my_rig: 'IC-7610',
      my_antenna: 'B',
      antenna_manual: true,
      antenna_custom: false,
      rig_custom: false,
      rig_choices: ['IC-7610', 'FT-817'],
      antenna_choices: ['A', 'B'],
    });
    expect(operatingFromBelt(next, beltFromOperating(next))).toBeNull();
    expect(equipmentKey(next)).toBe(JSON.stringify(['IC-7610', 'B', false, true, false, '100']));
  });

  it('a remembered antenna among several is sent as manual, so that it is kept, and reads back as automatic', () => {
    rememberAntenna('IC-7610', '20m', 'A');
    const b = belt();
    expect([b.antenna, b.antennaManual]).toEqual(['A', false]);
    const next = operatingFromBelt(EQUIPPED, b)!;
    expect(next).toMatchObject({ my_antenna: 'A', antenna_manual: true });
    const back = beltFromOperating(next);
    expect([back.antenna, back.antennaManual]).toEqual(['A', false]);
    expect(operatingFromBelt(next, back)).toBeNull();
    // a manual choice that is not the remembered one stays manual
    expect(beltFromOperating({ ...next, my_antenna: 'B' }).antennaManual).toBe(true);
  });

  it('without equipment the belt takes the first listed rig and antenna, and sends the lists', () => {
    const o = { ...EMPTY_OPERATING, station_callsign: 'SP5ABC', my_rig: 'IC-7300, FT-817', my_antenna: 'Dipole' };
    const b = beltFromOperating(o);
    expect([b.rig, b.antenna]).toEqual(['IC-7300', 'Dipole']);
    expect(operatingFromBelt(o, b)).toMatchObject({ my_rig: 'IC-7300', rig_choices: ['IC-7300', 'FT-817'], antenna_choices: ['Dipole'] });
    const custom = { ...o, my_rig: 'Home-brew, v2', rig_custom: true };
    expect(beltFromOperating(custom).rig).toBe('Home-brew, v2');
  });
});

describe('submode after a band or mode change', () => {
  const vocabulary = {
    bands: [
      { name: '40m', low_hz: 7_000_000, high_hz: 7_300_000 },
      { name: '20m', low_hz: 14_000_000, high_hz: 14_350_000 },
    ],
    modes: ['SSB', 'CW', 'RTTY'],
    submodes: { SSB: ['LSB', 'USB'], RTTY: ['ASCI'] },
    lower_sideband_bands: ['40m'],
  };

  it.each([
    ['ssb', '40M', 'LSB'],
    [' SSB ', '20m', 'USB'],
    ['SSB', '2190m', ''],
    ['CW', '40m', ''],
  ])('automaticSideband(%j, %j) is %j', (mode, band, sideband) => expect(automaticSideband(mode, band, vocabulary)).toBe(sideband));

  it.each([
    // submode, before, after → result
    ['LSB', ['40m', 'SSB'], ['20m', 'SSB'], 'USB'],
    ['', ['20m', 'CW'], ['40m', 'SSB'], 'LSB'],
    ['USB', ['40m', 'SSB'], ['40m', 'SSB'], 'USB'],
    ['USB', ['40m', 'SSB'], ['20m', 'CW'], ''],
    ['ASCI', ['20m', 'RTTY'], ['40m', 'rtty'], 'ASCI'],
    ['ASCI', ['20m', 'RTTY'], ['40m', 'SSB'], 'LSB'],
  ] as const)('%j from %j to %j gives %j', (submode, [b1, m1], [b2, m2], result) =>
    expect(submodeAfter(submode, { band: b1, mode: m1 }, { band: b2, mode: m2 }, vocabulary)).toBe(result),
  );
});

describe('the radio', () => {
  it.each([
    [{ preferences: { enabled: true, tune: true }, status: { connected: true } }, true, true],
    [{ preferences: { enabled: true }, status: { connected: true, error: null } }, true, false],
    [{ preferences: { enabled: true, tune: true }, status: { connected: true, error: 'timeout' } }, false, false],
    [{ preferences: { enabled: false, tune: true }, status: { connected: true } }, false, false],
    [{ preferences: { enabled: true, tune: true }, status: { connected: false } }, false, false],
    [undefined, false, false],
  ])('%j: in use %j, can tune %j', (view, inUse, canTune) => expect(rigState(view && fixture<RigView>(view))).toEqual({ inUse, canTune }));

  it.each([
    [30, '30 min'],
    [119, '119 min'],
    [120, '2 h'],
    [179, '2 h'],
  ])('%i minutes read %j', (minutes, text) => expect(formatAge(minutes)).toBe(text));
});

describe('copying from another profile', () => {
  const hardware: Hardware = {
    rig: { enabled: true, host: '127.0.0.1', port: 4532, radios: [{ name: 'IC-7610', host: '10.0.0.5', port: 4534 }] },
    rig_launch: [
      { radio: '', launch: { enabled: true, model: 3073, device: '/dev/ttyUSB0', speed: 19200 } },
      { radio: 'IC-7610', launch: { enabled: false, model: 3078, device: '/dev/ttyUSB1' } },
    ],
    rotor: { enabled: false, connection: 'external', host: 'shack', port: 4533, min_az: -180, max_az: 180, park_azimuth: 0, park_on_exit: true },
    rotor_launch: { enabled: true, model: 202, device: '/dev/ttyACM0' },
  };
  const source = (logbook: string, profile: string, more: Partial<EquipmentSource> = {}): EquipmentSource => ({
    logbook,
    logbook_name: logbook === 'main' ? 'Home' : 'Club',
    profile,
    profile_name: profile.toUpperCase(),
    equipment: [],
    tx_pwr: '',
    my_antenna: '',
    hardware,
    ...more,
  });

  it('offers every profile but the one being edited, grouped by logbook in the order met', () => {
    const list = [source('main', 'p1'), source('club', 'p2'), source('main', 'p3')];
    const offered = copySources(list, 'p1');
    expect(offered.map((s) => s.profile)).toEqual(['p2', 'p3']);
    expect(sourceGroups(list).map((g) => [g.name, g.sources.map((s) => s.profile)])).toEqual([
      ['Home', ['p1', 'p3']],
      ['Club', ['p2']],
    ]);
    expect(copySources({ error: 'x' }, null)).toEqual([]);
  });

  it.each([
    [{ equipment: RADIOS }, ['IC-7610 · 100 W · A (20m, 40m) · B (all bands)', 'FT-817 · 5 W · Whip (20m)']],
    [{ equipment: [{ name: 'KX2', power: '', antennas: [] }] }, ['KX2 · No antennas']],
    [{ tx_pwr: '50', my_antenna: 'Dipole' }, ['50 W · Dipole']],
    [{}, ['No equipment']],
  ])('previews %j', (more, lines) => expect(equipmentPreview(source('main', 'p1', more))).toEqual(lines));

  it('previews the connections it would copy', () => {
    expect(connectionsPreview(hardware)).toEqual([
      'CAT: on · 127.0.0.1:4532',
      'IC-7610 · 10.0.0.5:4534',
      'CAT · Hamlib 3073 · /dev/ttyUSB0',
      'IC-7610 · Hamlib 3078 · /dev/ttyUSB1 · off',
      'Rotator: off · shack:4533',
      'Connection: External rotctld',
      'Minimum azimuth: -180° · Maximum azimuth: 180°',
      'Parking position: 0° · Park on exit',
      'Rotator · Hamlib 202 · /dev/ttyACM0',
    ]);
    const bare: Hardware = {
      rig: { enabled: false, host: 'h', port: 1 },
      rig_launch: [],
      rotor: { enabled: true, host: 'r', port: 2, min_az: 0 },
      rotor_launch: null,
    };
    expect(connectionsPreview(bare)).toEqual(['CAT: off · h:1', 'Rotator: on · r:2']);
  });
});

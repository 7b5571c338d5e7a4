import { afterEach, describe, expect, it } from 'vitest';

import { reloadLanguageForTest } from '../../i18n';
import type { RigView } from '../../generated/records';
import { searchModels, versionWord } from './hamlib';
import { limitsValid, parkingValid } from './rotor';
import { legacyMode, megahertz, radioNames, rowState, switchRadio, type RigFacts } from './rig';

afterEach(() => {
  localStorage.clear();
  reloadLanguageForTest();
});

const rig = (over: Partial<RigView['preferences']> = {}, launches: RigView['launches'] = []): RigView => ({
  preferences: { enabled: false, host: '127.0.0.1', port: 4532, radios: [], tune: false, ...over },
  status: { polling: false, connected: false, frequency_hz: null, rig_mode: null, read_at: null, error: null, address: null },
  launches,
  daemon: { state: 'off', message: null, program: null, pid: null },
});
const facts = (view: RigView, names: string[] = [], inUse = ''): RigFacts => ({ rig: view, names, inUse, awaiting: [] });

describe('radios', () => {
  it('without names and with the rig off, the one unnamed row switches the shared connection on', () => {
    const view = rig();
    expect(switchRadio(facts(view), null, true).requests).toEqual([{ command: 'rig', preferences: { ...view.preferences, enabled: true } }]);
  });

  it('in legacy mode switching a radio off keeps the others at the shared address, and the only one turns reading off', () => {
    const view = rig({ enabled: true });
    const f = facts(view, ['IC-7300', 'FT-991', 'IC-705'], 'IC-7300');
    expect(legacyMode(f)).toBe(true);
    expect(switchRadio(f, 'ft-991', false).requests).toEqual([
      {
        command: 'rig',
        preferences: {
          ...view.preferences,
          radios: [
            { name: 'IC-7300', host: '127.0.0.1', port: 4532 },
            { name: 'IC-705', host: '127.0.0.1', port: 4532 },
          ],
        },
      },
    ]);
    // The only radio: nothing is left to read through the shared address.
    const only = facts(view, ['IC-7300'], 'IC-7300');
    expect(switchRadio(only, 'IC-7300', false).requests).toEqual([{ command: 'rig', preferences: { ...view.preferences, enabled: false } }]);
  });

  it('a radio without a launch waits for its set-up and asks to choose model and port', () => {
    localStorage.setItem('korvale.language', 'en');
    reloadLanguageForTest();
    const view = rig({ enabled: true, radios: [{ name: 'FT-991', host: '10.0.0.2', port: 4532 }] });
    const f = facts(view, ['IC-7300', 'FT-991'], 'IC-7300');
    const { requests, awaiting } = switchRadio(f, 'IC-7300', true);
    expect(requests).toEqual([]);
    expect(awaiting).toBe(true);
    expect(rowState({ ...f, awaiting: ['IC-7300'] }, 'IC-7300', { ports: [], testing: false, test: null })).toEqual({
      state: 'choose model and port',
      tone: 'warn',
      detail: null,
    });
    expect(rowState(f, 'FT-991', { ports: null, testing: false, test: null }).state).toBe('over the network');
  });

  it('the radio in use with a port the computer lacks says so', () => {
    localStorage.setItem('korvale.language', 'en');
    reloadLanguageForTest();
    const view = rig({ enabled: true }, [{ radio: 'IC-7300', launch: { enabled: true, model: 3073, device: '/dev/ttyUSB0', speed: 0 } }]);
    expect(rowState(facts(view, ['IC-7300'], 'IC-7300'), 'IC-7300', { ports: ['/dev/ttyUSB1'], testing: false, test: null })).toEqual({
      state: 'port not connected',
      tone: 'warn',
      detail: 'The computer has no port /dev/ttyUSB0.',
    });
  });

  it('names come from the settings and every profile, split, first form kept, then the network radios', () => {
    const operating = { rig_choices: ['IC-7300'], equipment: [{ name: 'FT-991' }], my_rig: 'ic-7300; IC-705' };
    const snapshot = {
      operating,
      presets: [{ operating: { rig_choices: [], equipment: [], my_rig: 'ft-991, X5105' } }],
      rig: rig({ radios: [{ name: 'Remote', host: 'h', port: 1 }] }),
    } as unknown as Parameters<typeof radioNames>[0];
    expect(radioNames(snapshot)).toEqual(['IC-7300', 'FT-991', 'IC-705', 'X5105', 'Remote']);
  });

  it('shows frequencies in MHz with two groups of digits', () => {
    expect(megahertz(14_074_000)).toBe('14.074.00');
    expect(megahertz(7_000_250)).toBe('7.000.25');
  });
});

describe('Hamlib models', () => {
  const models = [
    { id: 3073, maker: 'Icom', name: 'IC-7300' },
    { id: 1035, maker: 'Yaesu', name: 'FT-991' },
    { id: 603, maker: 'Yaesu', name: 'GS-232A' },
  ];
  it('every word must match maker, name or number', () => {
    expect(searchModels(models, 'icom 7300').map((m) => m.id)).toEqual([3073]);
    expect(searchModels(models, 'YAESU').map((m) => m.id)).toEqual([1035, 603]);
    expect(searchModels(models, '603').map((m) => m.id)).toEqual([603]);
    expect(searchModels(models, '  ')).toEqual([]);
  });
  it('takes the version after the word Hamlib', () => {
    expect(versionWord('rigctld Hamlib 4.5.4 Sep 24 13:13:13Z 2023 SHA=')).toBe('Hamlib 4.5.4');
    expect(versionWord(null)).toBe('Hamlib');
  });
});

describe('rotator', () => {
  it.each([
    ['-180', '540', true],
    ['', '', true],
    ['-400', '0', false],
    ['10', '10', false],
    ['0', '', false],
    ['-360', '360', true],
    ['0', '721', false],
    ['1.5', '90', false],
  ])('limits %s to %s: %s', (min, max, valid) => expect(limitsValid(min, max)).toBe(valid));

  it.each([
    ['', true],
    ['0', true],
    ['360', true],
    ['361', false],
    ['12.5', false],
    ['-1', false],
  ])('parking position %s: %s', (text, valid) => expect(parkingValid(text)).toBe(valid));
});

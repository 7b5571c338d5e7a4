import { beforeEach, describe, expect, it } from 'vitest';

import { reloadLanguageForTest } from '../../i18n';
import { fileNameOf, kitPassphraseReady, matchingBackup } from '../shared/recovery';
import { canSaveTqsl, isKnown, lotwState, newAccountUser, tqslLine } from './serviceAccounts';
import {
  backupRowText,
  checkText,
  currentSection,
  moveId,
  scrolledToEnd,
  settingsPlan,
  standsAtSection,
  updateLine,
  type PagePlanInput,
} from './settingsLogic';

beforeEach(() => {
  localStorage.setItem('korvale.language', 'en');
  reloadLanguageForTest();
});

const STATION = [
  { id: 'settings-rig', title: 'Radio · CAT' },
  { id: 'settings-wsjtx', title: 'WSJT-X · JTDX · MSHV' },
];
const ids = (input: Partial<PagePlanInput>) =>
  settingsPlan({ collection: true, ready: true, listener: false, apple: false, lookupTitle: 'QRZ.com · HamQTH', station: STATION, ...input }).map(
    (g) => `${g.title}: ${g.sections.map((s) => s.id.replace('settings-', '')).join(' ')}`,
  );

describe('the settings page plan', () => {
  it.each([
    [
      'a ready logbook',
      {},
      [
        'Callsign directories: lookup',
        'Confirmations: qrz-logbook eqsl lotw',
        'Radio and programs: rig wsjtx',
        'Network and devices: network recovery',
        'Work profiles: profiles',
        'Application: appearance map updates backup data about',
      ],
    ],
    [
      'before the first set-up',
      { collection: false, ready: false },
      ['Callsign directories: lookup', 'Confirmations: qrz-logbook eqsl lotw', 'Application: appearance map updates data about'],
    ],
    [
      'a disconnected device',
      { ready: false },
      [
        'Callsign directories: lookup',
        'Confirmations: qrz-logbook eqsl lotw',
        'Work profiles: profiles',
        'Application: appearance map updates backup data about',
      ],
    ],
    [
      'an Apple platform',
      { collection: false, ready: false, apple: true },
      ['Callsign directories: lookup', 'Confirmations: qrz-logbook eqsl lotw', 'Application: appearance map updates data'],
    ],
    [
      "a listener's logbook",
      { listener: true },
      [
        'Callsign directories: lookup',
        'Confirmations: eqsl',
        'Radio and programs: rig wsjtx',
        'Network and devices: network recovery',
        'Work profiles: profiles',
        'Application: appearance map updates backup data about',
      ],
    ],
  ])('%s', (_, input, expected) => {
    expect(ids(input)).toEqual(expected);
  });
});

describe('the index follows what is in view', () => {
  it.each([
    [['settings-map', 'settings-updates'], false, 'settings-map'],
    [['settings-map', 'settings-updates'], true, 'settings-updates'],
    [[], true, 'settings-lookup'],
  ])('visible %j at the end %s marks %s', (visible, atEnd, expected) => {
    expect(currentSection(visible, atEnd, 'settings-lookup')).toBe(expected);
  });

  it('counts the last 2 px as the end', () => {
    expect(scrolledToEnd({ scrollTop: 498, clientHeight: 500, scrollHeight: 1000 })).toBe(true);
    expect(scrolledToEnd({ scrollTop: 497, clientHeight: 500, scrollHeight: 1000 })).toBe(false);
  });

  const page = { clientHeight: 500, scrollHeight: 2000 };
  it.each([
    ['the section at the top, less its margin', 300, 12, 12, true],
    ['within 2 px of that', 300, 14, 12, true],
    ['scrolled on past it', 1500, -1188, 12, false],
    ['short of it', 300, 400, 12, false],
    ['a section the end keeps below the top', 1500, 200, 12, true],
    ['a section the start keeps within its margin', 0, 5, 12, true],
  ])('a click on a section: %s', (_, scrollTop, offset, margin, expected) => {
    expect(standsAtSection({ ...page, scrollTop }, offset, margin)).toBe(expected);
  });
});

describe('backup rows', () => {
  const now = new Date(2026, 5, 15, 12, 0);
  const at = (d: Date) => Math.floor(d.getTime() / 1000);
  const row = { collection: 'c', name: 'Home', contacts: 1234, holds_key: true, kit: false };

  it.each([
    [{ ...row, at: null }, 'no backup yet', false],
    [{ ...row, at: at(new Date(2026, 5, 14, 9, 0)) }, 'yesterday · 1,234 QSOs', false],
    [{ ...row, at: at(now), error: 'The backup folder is not writable.' }, 'The backup folder is not writable.', true],
  ])('%#', (input, text, warning) => {
    expect(backupRowText(input, now)).toEqual({ text, warning });
  });

  it('reads a check: a changed ADIF file warns, anything else is intact', () => {
    expect(checkText({ adif: false, contacts: 3 })).toEqual({
      text: 'The backup is whole, but the ADIF file beside it was changed.',
      warning: true,
    });
    expect(checkText({ adif: true, contacts: 3 })).toEqual({ text: '✓ Backup intact · 3 QSOs', warning: false });
  });
});

describe('the update line', () => {
  const latest = { enabled: true, latest: '0.49.0', newer: true, current: '0.48.1' };
  it.each([
    ['a newer version', latest, '', false, 'Version 0.49.0 is available; you have 0.48.1.'],
    ['the latest', { ...latest, newer: false, latest: '0.48.1' }, '', false, 'You have the latest version (0.48.1).'],
    ['checking off', { ...latest, enabled: false }, '', false, null],
    ['checking off but checked here', { ...latest, enabled: false }, '', true, 'Version 0.49.0 is available; you have 0.48.1.'],
    ['a failure first', latest, 'offline', true, 'Could not check: offline'],
    ['no state yet', null, '', true, null],
  ])('%s', (_, state, failure, here, text) => {
    expect(updateLine(state, failure, here)?.text ?? null).toBe(text);
  });
});

describe('profile order', () => {
  it.each([
    ['b', -1, ['b', 'a', 'c']],
    ['b', 1, ['a', 'c', 'b']],
    ['a', -1, ['a', 'b', 'c']],
    ['c', 1, ['a', 'b', 'c']],
    ['x', 1, ['a', 'b', 'c']],
  ] as const)('moves %s by %i', (id, step, expected) => {
    expect(moveId(['a', 'b', 'c'], id, step)).toEqual(expected);
  });
});

describe('the recovery kit', () => {
  it.each([
    ['elevenchars', 'elevenchars', false],
    ['twelve chars', 'twelve chars', true],
    ['twelve chars', 'twelve charz', false],
    // eleven characters in more than twelve UTF-16 units
    ['zażółć gęś𝄞', 'zażółć gęś𝄞', false],
  ])('%j repeated as %j is ready: %s', (passphrase, repeat, ready) => {
    expect(kitPassphraseReady(passphrase, repeat)).toBe(ready);
  });

  it('names the file after the last separator of either kind', () => {
    expect(fileNameOf('/home/op/kits/home.korvale-kit')).toBe('home.korvale-kit');
    expect(fileNameOf('C:\\Users\\op\\home.korvale-kit')).toBe('home.korvale-kit');
    expect(fileNameOf('home.korvale-kit')).toBe('home.korvale-kit');
  });

  it('takes the first backup of the kit collection, or false', () => {
    const rows = [
      { collection: 'other', file: 'a' },
      { collection: 'mine', file: 'b' },
      { collection: 'mine', file: 'c' },
    ];
    expect(matchingBackup(rows, 'mine')).toEqual({ collection: 'mine', file: 'b' });
    expect(matchingBackup(rows, 'none')).toBe(false);
  });
});

describe('the confirmation service accounts', () => {
  it.each([
    [' sp5me ', [], 'SP5ME'],
    ['SP5ME', ['SP5ME'], ''],
    ['SP5ME', ['SP5ME/P'], 'SP5ME'],
    [undefined, [], ''],
  ])('a new account for station %j with accounts %j starts as %j', (call, keys, user) => expect(newAccountUser(call, keys)).toBe(user));

  it('knows a typed user by its stored key', () => {
    expect(isKnown(' sp5me', ['SP5ME'])).toBe(true);
    expect(isKnown('SP5ME/P', ['SP5ME'])).toBe(false);
  });

  it.each([
    ['2026-10-04T18:05:30Z', 'confirmations up to 2026-10-04'],
    ['', 'Saved'],
  ])('LoTW since %j reads %j', (since, text) => expect(lotwState(since)).toBe(text));

  it.each([
    [' /usr/bin/tqsl ', '/usr/bin/tqsl', false],
    ['/opt/tqsl', '/usr/bin/tqsl', true],
    ['  ', '', false],
    ['', '/usr/bin/tqsl', true],
  ])('TQSL path %j with %j saved can be saved: %s', (text, chosen, ok) => expect(canSaveTqsl(text, chosen)).toBe(ok));

  it('names the TQSL found, or says how to get it', () => {
    expect(tqslLine('/usr/bin/tqsl')).toBe('korvale sends contacts to LoTW with TQSL: /usr/bin/tqsl');
    expect(tqslLine(null)).toMatch(/^TQSL — ARRL’s program/);
  });
});

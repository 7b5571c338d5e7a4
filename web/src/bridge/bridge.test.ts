import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { fixture, installFakeShell, type FakeShell } from '../test-host';
import { reloadLanguageForTest } from '../i18n';
import {
  RequestError,
  activeLogbookId,
  currentContact,
  emptyContact,
  desktopRequest,
  errorText,
  invokeWithLogbook,
  isDeviceRevoked,
  equipmentSources,
  listLogbooks,
  listenAbout,
  listenChanged,
  listenProgress,
  openInviteMail,
  openSite,
  pickAdif,
  pickBackupFolder,
  pickPath,
  pickRecoveryKit,
  pickTqsl,
  rememberPick,
  resetBridgeForTest,
  variantHeads,
  withContactDefaults,
  withSelectionTokens,
  PATH_FIELDS,
  type Change,
  type PickKind,
  type Qso,
  type Request,
  type QsoView,
} from '.';
import { loadRows, NEUTRAL_FILTER } from './log';

const LOGBOOKS = [
  { id: 'other', name: 'Club', active: false },
  { id: 'lb-1', name: 'Home', active: true },
];

let shell: FakeShell | undefined;

function shellWith(handlers: Parameters<typeof installFakeShell>[0] = {}) {
  shell = installFakeShell({ logbooks: () => LOGBOOKS, ...handlers });
  return shell;
}

beforeEach(() => {
  localStorage.setItem('korvale.language', 'pl');
  reloadLanguageForTest();
});

afterEach(() => {
  shell?.remove();
  shell = undefined;
  resetBridgeForTest();
  localStorage.clear();
  reloadLanguageForTest();
});

describe('active logbook', () => {
  it('is asked once and overrides a logbook argument', async () => {
    const s = shellWith({ save_qsl: () => 'a.qsl' });
    const [a, b] = await Promise.all([activeLogbookId(), activeLogbookId()]);
    expect([a, b]).toEqual(['lb-1', 'lb-1']);
    await invokeWithLogbook('save_qsl', { ids: ['x'], logbook: 'stale' });
    expect(s.calls.map((c) => c.command)).toEqual(['logbooks', 'save_qsl']);
    expect(s.calls[1].args).toEqual({ ids: ['x'], logbook: 'lb-1' });
  });

  it('fails, and keeps failing, when none is active', async () => {
    localStorage.setItem('korvale.language', 'en');
    reloadLanguageForTest();
    const s = shellWith({ logbooks: () => [{ id: 'x', active: false }] });
    await expect(activeLogbookId()).rejects.toThrow('There is no active logbook.');
    await expect(invokeWithLogbook('add_logbook')).rejects.toThrow('There is no active logbook.');
    expect(s.calls.filter((c) => c.command === 'logbooks')).toHaveLength(1);
  });

  it('keeps the logbook name of an invitation mail', async () => {
    const s = shellWith({ open_invite_mail: () => null });
    await openInviteMail('p2p:abc', 'Home');
    expect(s.calls.at(-1)).toEqual({ command: 'open_invite_mail', args: { invitation: 'p2p:abc', logbook: 'Home' } });
  });
});

describe('selection tokens', () => {
  it('drops the oldest of 513 paths and keeps a re-picked path in place', () => {
    for (let i = 0; i < 513; i++) rememberPick('adif', { path: `/f${i}.adi`, selection: `t${i}` });
    expect(() => withSelectionTokens({ command: 'import_adif', path: '/f0.adi' })).toThrow('Wybierz plik lub folder ponownie w oknie systemowym.');
    expect(withSelectionTokens({ command: 'import_adif', path: '/f1.adi' })).toEqual({ command: 'import_adif', path: 't1' });
    rememberPick('adif', { path: '/f1.adi', selection: 'newer' });
    expect(withSelectionTokens({ command: 'import_adif', path: '/f1.adi' }).path).toBe('newer');
    // It kept its place, so it is the next to go.
    rememberPick('adif', { path: '/new.adi', selection: 'n' });
    expect(() => withSelectionTokens({ command: 'import_adif', path: '/f1.adi' })).toThrow();
    expect(withSelectionTokens({ command: 'import_adif', path: '/f2.adi' }).path).toBe('t2');
  });

  const PICKED: Array<[PickKind, string, string]> = [
    ['adif', '/log.adi', 'adif-tok'],
    ['recovery', '/kit.json', 'kit'],
    ['backup_file', '/b/one.adi', 'file-tok'],
    ['backup_search', '/b', 'search-tok'],
    ['backup_folder', '/backups', 'folder-tok'],
    ['tqsl', '/usr/bin/tqsl', 'tqsl-tok'],
    ['hamlib', '/usr/bin/rigctld', 'hamlib-tok'],
  ];
  const FAILS = 'fails';
  const SAME = 'same';
  // Every command with chosen paths: with tokens, empty, absent, and with a
  // path picked for another kind.
  const ROWS: Array<[Record<string, unknown> & { command: string }, Record<string, unknown> | typeof FAILS | typeof SAME]> = [
    [
      { command: 'import_adif', path: '/log.adi' },
      { command: 'import_adif', path: 'adif-tok' },
    ],
    [{ command: 'import_adif', path: '' }, FAILS],
    [{ command: 'import_adif' }, FAILS],
    [
      { command: 'inspect_recovery', path: '/kit.json' },
      { command: 'inspect_recovery', path: 'kit' },
    ],
    [{ command: 'inspect_recovery', path: '/log.adi' }, FAILS],
    [
      { command: 'restore_recovery', path: '/kit.json', backup: '/b/one.adi' },
      { command: 'restore_recovery', path: 'kit', backup: 'file-tok' },
    ],
    [
      { command: 'restore_recovery', path: '/kit.json', backup: '' },
      { command: 'restore_recovery', path: 'kit', backup: '' },
    ],
    [
      { command: 'restore_recovery', path: '/kit.json', backup: null },
      { command: 'restore_recovery', path: 'kit', backup: null },
    ],
    [
      { command: 'restore_recovery', path: '/kit.json' },
      { command: 'restore_recovery', path: 'kit' },
    ],
    [{ command: 'restore_recovery', path: '/kit.json', backup: '/b/two.adi' }, FAILS],
    [{ command: 'restore_recovery', path: '', backup: '/b/one.adi' }, FAILS],
    [
      { command: 'find_backups', folder: '/b' },
      { command: 'find_backups', folder: 'search-tok' },
    ],
    [{ command: 'find_backups', folder: '/backups' }, FAILS],
    [{ command: 'find_backups' }, FAILS],
    [
      { command: 'set_backup_folder', folder: '/backups' },
      { command: 'set_backup_folder', folder: 'folder-tok' },
    ],
    [
      { command: 'set_backup_folder', folder: '' },
      { command: 'set_backup_folder', folder: null },
    ],
    [{ command: 'set_backup_folder' }, { command: 'set_backup_folder', folder: null }],
    [{ command: 'set_backup_folder', folder: '/b' }, FAILS],
    [
      { command: 'set_tqsl', path: '/usr/bin/tqsl' },
      { command: 'set_tqsl', path: 'tqsl-tok' },
    ],
    [
      { command: 'set_tqsl', path: '' },
      { command: 'set_tqsl', path: '' },
    ],
    [
      { command: 'set_tqsl', path: 7 },
      { command: 'set_tqsl', path: '' },
    ],
    [{ command: 'set_tqsl', path: '/usr/bin/rigctld' }, FAILS],
    [
      { command: 'hamlib_folder', program: '/usr/bin/rigctld' },
      { command: 'hamlib_folder', program: 'hamlib-tok' },
    ],
    [
      { command: 'hamlib_folder', program: '' },
      { command: 'hamlib_folder', program: null },
    ],
    [{ command: 'hamlib_folder', program: '/usr/bin/tqsl' }, FAILS],
    [{ command: 'snapshot', path: '/not/a/token' }, SAME],
    [{ command: 'toString', path: '/log.adi' }, SAME],
  ];

  it.each(ROWS)('%o is sent as %o', (request, sent) => {
    for (const [kind, path, selection] of PICKED) rememberPick(kind, { path, selection });
    if (sent === FAILS) {
      expect(() => withSelectionTokens(request)).toThrow('Wybierz plik lub folder ponownie w oknie systemowym.');
    } else if (sent === SAME) {
      expect(withSelectionTokens(request)).toBe(request);
    } else {
      expect(withSelectionTokens(request)).toEqual(sent);
    }
  });

  it('has rows for every command with chosen paths', () => {
    const tested = new Set(ROWS.map(([request]) => request.command));
    expect(Object.keys(PATH_FIELDS).filter((command) => !tested.has(command))).toEqual([]);
  });

  it('a path of another kind has no token', () => {
    rememberPick('backup_folder', { path: '/b', selection: 'x' });
    expect(() => withSelectionTokens({ command: 'find_backups', folder: '/b' })).toThrow();
  });
});

describe('outside the desktop shell', () => {
  it('answers without a back end', async () => {
    expect(await listLogbooks()).toEqual([]);
    expect(await equipmentSources()).toEqual([]);
    expect(await openSite()).toBeNull();
    expect(await openInviteMail('p2p:x', 'Home')).toBeNull();
    for (const pick of [pickAdif, pickRecoveryKit, pickTqsl, () => pickBackupFolder(true)]) {
      expect(await pick()).toBeNull();
    }
    const stop = await listenAbout(() => {});
    expect(() => stop()).not.toThrow();
  });
});

describe('pickers', () => {
  it('remember the token of a chosen path and answer null on cancel', async () => {
    const answers: unknown[] = [{ path: '/log.adi', selection: 'tok' }, null];
    const s = shellWith({ pick_adif: () => answers.shift() });
    expect(await pickPath('pick_adif', 'adif')).toBe('/log.adi');
    expect(await pickPath('pick_adif', 'adif')).toBeNull();
    expect(withSelectionTokens({ command: 'import_adif', path: '/log.adi' }).path).toBe('tok');
    expect(s.calls.filter((c) => c.command === 'pick_adif').map((c) => c.args)).toEqual([{ logbook: 'lb-1' }, { logbook: 'lb-1' }]);
  });
});

describe('desktopRequest', () => {
  it('fails at once outside the desktop shell', async () => {
    await expect(desktopRequest({ command: 'snapshot' })).rejects.toThrow(/make run/);
  });

  it('lets found backups be restored without a dialog', async () => {
    const s = shellWith({
      desktop_request: ({ request }) =>
        (request as { command: string }).command === 'find_backups' ? [{ file: '/b/one.adi', selection: 'tok-1' }, { file: 7 }] : null,
    });
    rememberPick('backup_search', { path: '/b', selection: 'search' });
    rememberPick('recovery', { path: '/kit.json', selection: 'kit' });
    await desktopRequest({ command: 'find_backups', folder: '/b' });
    await desktopRequest(fixture<Request<'restore_recovery'>>({ command: 'restore_recovery', path: '/kit.json', backup: '/b/one.adi' }));
    expect(s.calls.filter((c) => c.command === 'desktop_request').map((c) => c.args)).toEqual([
      { request: { command: 'find_backups', folder: 'search' }, logbook: 'lb-1' },
      { request: { command: 'restore_recovery', path: 'kit', backup: 'tok-1' }, logbook: 'lb-1' },
    ]);
  });

  it('asks again for a pending page of rows, and the log screen gets the whole page', async () => {
    const whole = { total: 1, rows: [], confirmations: {}, bands: [{ name: '20m', count: 1 }], modes: [], activities: [] };
    let asked = 0;
    const s = shellWith({ desktop_request: () => (++asked === 1 ? { ...whole, bands: [], pending: true } : whole) });
    const query = { page: 'active' as const, filter: NEUTRAL_FILTER, sort: 'time' as const, descending: true, offset: 0, limit: 100 };
    await expect(loadRows(query)).resolves.toEqual(whole);
    expect(s.calls.filter((c) => c.command === 'desktop_request')).toHaveLength(2);
  });

  it('sends nothing when a path has no token', async () => {
    const s = shellWith({ desktop_request: () => null });
    await expect(desktopRequest({ command: 'import_adif', path: '/never.adi' })).rejects.toThrow();
    expect(s.calls.some((c) => c.command === 'desktop_request')).toBe(false);
  });

  it.each([
    [{ message: 'rejected', completed: true }, new RequestError('rejected', true)],
    [{ message: 'lost', completed: false }, new RequestError('lost', false)],
    [
      { message: 'odd', completed: 'yes' },
      { message: 'odd', completed: 'yes' },
    ],
    ['logbook changed; reopen this view', 'logbook changed; reopen this view'],
  ])('failure %o reaches the view as %o', async (failure, expected) => {
    shellWith({
      desktop_request: () => {
        throw failure;
      },
    });
    const error = await desktopRequest(fixture<Request<'log_entry'>>({ command: 'log_entry' })).catch((e: unknown) => e);
    expect(error).toEqual(expected);
    if (expected instanceof RequestError) {
      expect(error).toBeInstanceOf(RequestError);
      expect((error as RequestError).completed).toBe(expected.completed);
    }
  });
});

describe('errorText', () => {
  it.each([
    ['passphrase must have at least 12 characters', 'Hasło musi mieć co najmniej 12 znaków. Jest jedyną rzeczą chroniącą ten plik.'],
    ['value must be at least 3', 'value must be at least 3'],
    ['nie masz klucza administratora', 'To urządzenie nie ma klucza administratora kolekcji. Pakiet tworzy replika, która ten log założyła.'],
    ['Device Revoked', 'Device Revoked'],
    ['plain failure', 'plain failure'],
    // the back end's refusals of a contact, which reached the Polish screen in English
    ['invalid frequency', 'Nieprawidłowa częstotliwość.'],
    ['database is locked', 'Dziennik jest zajęty innym zapisem, np. importem. Spróbuj ponownie, gdy się skończy.'],
  ])('%s', (message, expected) => {
    expect(errorText(new Error(message))).toBe(expected);
  });

  it('tells keys that are not on this computer by what gets the log back, the storage text under it', () => {
    const detail =
      'identity keys missing from system secure storage; do not reuse this profile; pair a new device with a replica that can enroll peers';
    expect(errorText(`sync failed: ${detail}`)).toBe(
      `Kluczy tego dziennika nie ma na tym komputerze: jego folder danych przeniesiono tu z innego komputera albo systemowy magazyn kluczy wyczyszczono. Ta kopia nie może niczego zapisać. Dziennik odzyskasz z pakietu odzyskiwania razem z kopią zapasową albo parując ten komputer z komputerem, który ma ten dziennik.\n${detail}`,
    );
    localStorage.setItem('korvale.language', 'en');
    reloadLanguageForTest();
    expect(errorText(detail)).toBe(
      `This logbook's keys are not on this computer: its data folder was moved here from another computer, or the system keychain was reset. This copy cannot write anything. To get the log back, restore it from the recovery kit together with a backup, or pair this computer with one that has the log.\n${detail}`,
    );
  });

  it('puts the whole message into the secure-storage text, in English too', () => {
    localStorage.setItem('korvale.language', 'en');
    reloadLanguageForTest();
    expect(errorText('secure-storage locked')).toBe('The device keys cannot be used. Check the system keychain. secure-storage locked');
    expect(errorText(new RequestError('stale or incomplete heads', false))).toMatch(/^The entry changed on another device/);
    expect(errorText(new RequestError('database is locked', false))).toBe(
      'The logbook is busy with another write, such as an import. Try again once it ends.',
    );
  });
});

describe('events', () => {
  it('subscribe with a callback id and leave again', async () => {
    let next = 40;
    const s = shellWith({ 'plugin:event|listen': () => next++, 'plugin:event|unlisten': () => null });
    const seen: unknown[] = [];
    const stop = await listenProgress((p) => seen.push(p));
    const stopChanged = await listenChanged(() => seen.push('changed'));
    const listen = s.calls.filter((c) => c.command === 'plugin:event|listen');
    expect(listen[0].args).toEqual({ event: 'korvale-progress', target: { kind: 'Any' }, handler: expect.any(Number) });
    const handler = listen[0].args.handler as number;
    s.emit(handler, { event: 'korvale-progress', id: 40, payload: { stage: 'sign', done: 1, total: 2 } });
    s.emit(listen[1].args.handler as number, { event: 'korvale-changed', id: 41, payload: null });
    expect(seen).toEqual([{ stage: 'sign', done: 1, total: 2 }, 'changed']);

    stop();
    stopChanged();
    await vi.waitFor(() => expect(s.calls.filter((c) => c.command === 'plugin:event|unlisten')).toHaveLength(2));
    expect(s.calls.find((c) => c.command === 'plugin:event|unlisten')?.args).toEqual({ event: 'korvale-progress', eventId: 40 });
    s.emit(handler, { event: 'korvale-progress', id: 40, payload: {} });
    expect(seen).toHaveLength(2);
  });
});

describe('contacts', () => {
  const contact: Qso = {
    station_callsign: 'SP1XYZ',
    call: 'SP1ABC',
    operator: 'SP1XYZ',
    start_utc: '2024-05-01T10:00:00Z',
    band: '20m',
    mode: 'CW',
    frequency_hz: null,
    references: [],
    comment: '',
  };
  const view = (...changes: Change[]): QsoView => ({
    id: 'q',
    deleted: false,
    conflict: false,
    variants: changes.map((change, i) => ({ head: `h${i + 1}`, author: 'a', change })),
  });

  it('takes the first variant that does not delete, with what the back end left out filled in', () => {
    const v = view({ kind: 'delete' }, { kind: 'put', qso: contact });
    expect(currentContact(v)).toEqual({ ...contact, end_utc: null, submode: '', rst_sent: '', rst_rcvd: '', gridsquare: '', my_gridsquare: '' });
    expect(variantHeads(v)).toEqual(['h1', 'h2']);
    expect(currentContact(view({ kind: 'restore', qso: { ...contact, call: 'SP2ABC' } }))?.call).toBe('SP2ABC');
    // A confirmation is no contact: only the defaults remain.
    expect(currentContact(view({ kind: 'confirm', qso: { channel: 'lotw', fields: { a: 'b' } } }))).toEqual(emptyContact());
    expect(currentContact(view({ kind: 'delete' }))).toBeUndefined();
    expect(withContactDefaults({ call: 'X' })).toMatchObject({ call: 'X', comment: '', end_utc: null, references: [] });
  });

  it.each([
    [{ device: { id: 'me' }, devices: [{ device: { id: 'me' }, revoked: true }] }, true],
    [{ device: { id: 'me' }, devices: [{ device: { id: 'other' }, revoked: true }] }, false],
    [{ device: { id: 'me' }, devices: [{ device: { id: 'me' }, revoked: false }] }, false],
    [{ devices: [{ device: {}, revoked: true }] }, false],
  ])('revocation of %o is %s', (snapshot, revoked) => {
    expect(isDeviceRevoked(snapshot)).toBe(revoked);
  });
});

// The one place where views reach the back end. Views call these functions,
// never the command channel itself.
import { invokeCommand, isDesktopShell, type CommandName } from '../host';
import { translate } from '../i18n';
import { RequestError } from './errors';

export { invokeCommand } from '../host';
export { RequestError, errorText } from './errors';
export * from './contacts';

type Args = Record<string, unknown>;
type Request = { command: string } & Args;

// ---- active logbook ------------------------------------------------------

export interface LogbookEntry {
  id: string;
  name: string | null;
  active: boolean;
  unreadable?: boolean;
}

let activeLogbook: Promise<string> | undefined;

// Asked once per page load: a logbook switch reloads the page, and the back
// end still checks the id on every logbook-bound command.
export function activeLogbookId(): Promise<string> {
  activeLogbook ??= invokeCommand<unknown>('logbooks').then((list) => {
    const active = Array.isArray(list) ? (list as LogbookEntry[]).find((e) => e && e.active === true) : undefined;
    if (!active) throw new Error(translate('Nie ma aktywnego dziennika.'));
    return active.id;
  });
  return activeLogbook;
}

export async function invokeWithLogbook<T = unknown>(command: CommandName, args: Args = {}): Promise<T> {
  const logbook = await activeLogbookId();
  return invokeCommand<T>(command, { ...args, logbook });
}

// ---- files chosen in system dialogs --------------------------------------

export type PickKind = 'adif' | 'recovery' | 'backup_file' | 'backup_search' | 'backup_folder' | 'tqsl' | 'hamlib';
const MAX_TOKENS = 512;
const pickerTokens = new Map<string, string>();

export interface Pick {
  path: string;
  selection: string;
}

export function rememberPick(kind: PickKind, pick: Pick): string {
  const key = `${kind}:${pick.path}`;
  if (!pickerTokens.has(key) && pickerTokens.size >= MAX_TOKENS) {
    const first = pickerTokens.keys().next().value;
    if (first !== undefined) pickerTokens.delete(first);
  }
  // Map.set keeps an existing key's place and takes the new token.
  pickerTokens.set(key, pick.selection);
  return pick.path;
}

export function tokenForPath(kind: PickKind, path: string): string {
  const token = pickerTokens.get(`${kind}:${path}`);
  if (token === undefined) throw new Error(translate('Wybierz plik lub folder ponownie w oknie systemowym.'));
  return token;
}

export async function pickPath(command: CommandName, kind: PickKind, args: Args = {}): Promise<string | null> {
  const answer = await invokeWithLogbook<Pick | null>(command, args);
  if (answer === null || answer === undefined) return null;
  return rememberPick(kind, answer);
}

function stringField(request: Request, key: string): string {
  const v = request[key];
  return typeof v === 'string' ? v : '';
}

// A request member that carries a path chosen in a system dialog: it is
// sent as the dialog's token for that path. A required path without a token
// fails; an optional one, when empty, is sent as `whenEmpty` says (null, ''
// or the value as given).
export interface PathField {
  field: string;
  kind: PickKind;
  whenEmpty?: null | '' | 'as given';
}

// The request commands whose members carry chosen paths.
export const PATH_FIELDS: Readonly<Record<string, readonly PathField[]>> = {
  import_adif: [{ field: 'path', kind: 'adif' }],
  inspect_recovery: [{ field: 'path', kind: 'recovery' }],
  restore_recovery: [
    { field: 'path', kind: 'recovery' },
    { field: 'backup', kind: 'backup_file', whenEmpty: 'as given' },
  ],
  find_backups: [{ field: 'folder', kind: 'backup_search' }],
  set_backup_folder: [{ field: 'folder', kind: 'backup_folder', whenEmpty: null }],
  set_tqsl: [{ field: 'path', kind: 'tqsl', whenEmpty: '' }],
  hamlib_folder: [{ field: 'program', kind: 'hamlib', whenEmpty: null }],
};

export function withSelectionTokens(request: Request): Request {
  if (!Object.hasOwn(PATH_FIELDS, request.command)) return request;
  const sent: Request = { ...request };
  for (const { field, kind, whenEmpty } of PATH_FIELDS[request.command]) {
    const path = stringField(request, field);
    if (path || whenEmpty === undefined) sent[field] = tokenForPath(kind, path);
    else if (whenEmpty !== 'as given') sent[field] = whenEmpty;
  }
  return sent;
}

// ---- requests --------------------------------------------------------------

export const OUTSIDE_SHELL_TEXT =
  'Ten interfejs działa w aplikacji korvale na komputerze. Przeglądarka nie ma dostępu do logu ani do kluczy urządzenia. Wersję deweloperską uruchomisz poleceniem make run.';

function isEntryFailure(error: unknown): error is { message: string; completed: boolean } {
  if (typeof error !== 'object' || error === null || error instanceof Error) return false;
  const e = error as Record<string, unknown>;
  return typeof e.completed === 'boolean' && typeof e.message === 'string';
}

export async function desktopRequest<T = unknown>(request: Request): Promise<T> {
  if (!isDesktopShell()) throw new Error(translate(OUTSIDE_SHELL_TEXT));
  const sent = withSelectionTokens(request);
  let reply: unknown;
  try {
    reply = await invokeWithLogbook('desktop_request', { request: sent });
  } catch (error) {
    if (isEntryFailure(error)) throw new RequestError(error.message, error.completed);
    throw error;
  }
  if (request.command === 'find_backups' && Array.isArray(reply)) {
    for (const entry of reply as Array<{ file?: unknown; selection?: unknown }>) {
      if (typeof entry?.file === 'string' && typeof entry?.selection === 'string') {
        rememberPick('backup_file', { path: entry.file, selection: entry.selection });
      }
    }
  }
  return reply as T;
}

// ---- events ----------------------------------------------------------------

export type Unlisten = () => void;
export interface Progress {
  stage: 'sign' | 'verify' | 'save';
  done: number;
  total: number;
}

async function subscribe<T>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
  if (!isDesktopShell()) return () => {};
  const { listen } = await import('./event');
  return listen<T>(event, (m) => handler(m.payload));
}

export function listenChanged(handler: () => void): Promise<Unlisten> {
  return subscribe('korvale-changed', () => handler());
}

export function listenProgress(handler: (progress: Progress) => void): Promise<Unlisten> {
  return subscribe<Progress>('korvale-progress', handler);
}

export function listenAbout(handler: () => void): Promise<Unlisten> {
  return subscribe('korvale-about', () => handler());
}

// ---- shell command wrappers ------------------------------------------------

const shellOnly = <T>(outside: T, run: () => Promise<T>): Promise<T> =>
  isDesktopShell() ? run() : Promise.resolve(outside);
const reloadPage = () => window.location.reload();

export const listLogbooks = (): Promise<LogbookEntry[]> =>
  shellOnly([], async () => {
    const list = await invokeCommand<unknown>('logbooks');
    return Array.isArray(list) ? (list as LogbookEntry[]) : [];
  });
export interface LogbookSummary {
  name: string;
  contacts: number;
  devices: number;
  elsewhere: boolean;
  holds_key: boolean;
}

export const removeLogbookPlan = (id: string) => invokeWithLogbook<LogbookSummary>('logbook_removal', { id });
export const deleteLogbook = (id: string, name: string) => invokeWithLogbook('delete_logbook', { id, name });
export const switchLogbook = async (id: string) => {
  await invokeWithLogbook('switch_logbook', { id });
  reloadPage();
};
export const addLogbook = async () => {
  await invokeWithLogbook('add_logbook');
  reloadPage();
};
export const saveProgramFile = (text: string) => invokeCommand<string | null>('save_program', { text });
export const openDownloadPage = () => shellOnly(null, () => invokeCommand('open_download_page'));
export const openMail = () => shellOnly(null, () => invokeCommand('open_mail'));
// The logbook's name goes in `logbook` here, so the id must not replace it.
export const openInviteMail = (invitation: string, logbook: string) =>
  shellOnly(null, () => invokeCommand('open_invite_mail', { invitation, logbook }));
export const openSite = () => shellOnly(null, () => invokeCommand('open_site'));
export const openMapCopyright = () => shellOnly(null, () => invokeCommand('open_map_copyright'));
export const openSupport = () => shellOnly(null, () => invokeCommand('open_support'));
export const openProfilePage = (provider: string, call: string) =>
  shellOnly(null, () => invokeCommand('open_profile_page', { provider, call }));
export const sendSpot = (spot: unknown, send: boolean) => invokeCommand('spot', { spot, send });
export const fetchHeard = (sources: string[]) => invokeCommand('heard', { sources });
export const equipmentSources = () => shellOnly<unknown>([], () => invokeWithLogbook('equipment_sources'));
export const saveQslFile = (ids: string[]) => invokeWithLogbook<string | null>('save_qsl', { ids });
export const saveQslFolder = (ids: string[]) => invokeWithLogbook('save_qsl_folder', { ids });
export const savePackage = (preview: string) => invokeWithLogbook('save_package', { preview });
export const showBackupFolder = () => shellOnly(null, () => invokeWithLogbook('show_backup_folder'));
export const saveRecoveryKit = (passphrase: string) => invokeWithLogbook('save_recovery', { passphrase });
export const saveAdif = (ids: string[], filter: unknown, count?: number | null) =>
  invokeWithLogbook('save_adif', { ids, filter, count: count ?? null });
export const saveCabrillo = (contest: string, start: string, options: unknown) =>
  invokeWithLogbook('save_cabrillo', { contest, start, options });
// Outside the shell no dialog can be shown: every picker answers null.
export const pickAdif = () => shellOnly(null, () => pickPath('pick_adif', 'adif'));
export const pickRecoveryKit = () => shellOnly(null, () => pickPath('pick_recovery', 'recovery'));
export const pickBackupFolder = (restore = false) =>
  shellOnly(null, () => pickPath('pick_backup_folder', restore ? 'backup_search' : 'backup_folder', { restore }));
export const pickTqsl = () => shellOnly(null, () => pickPath('pick_tqsl', 'tqsl', { hamlib: false }));
export const pickHamlibFolder = () => shellOnly(null, () => pickPath('pick_tqsl', 'hamlib', { hamlib: true }));

// For tests: the state a fresh page load starts with.
export function resetBridgeForTest(): void {
  activeLogbook = undefined;
  pickerTokens.clear();
}

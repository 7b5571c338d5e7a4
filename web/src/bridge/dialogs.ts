// Files and folders chosen in the system's dialogs, which the back end
// shows. A pick answers the chosen path for display and a token; requests
// carry the token where the path belongs. A save runs its export with the
// chosen path itself, so the page never names a file to be written. Every
// dialog command answers null when the person cancels.
import type { PathChoice } from '../generated/records';
import type { CommandName } from '../host';
import { translate } from '../i18n';
import { invokeWithLogbook, shellOnly, type Args } from './calls';
import type { ReplyOf } from './requests';

type Request = { command: string } & Args;

export type PickKind = 'adif' | 'recovery' | 'backup_file' | 'backup_search' | 'backup_folder' | 'tqsl' | 'hamlib';
const MAX_TOKENS = 512;
const pickerTokens = new Map<string, string>();

export type Pick = PathChoice;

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

// ---- the dialog commands ---------------------------------------------------

// The saves answer what their requests answer once the file is written.
export type AdifSaved = ReplyOf<'export_adif'>;
export type CabrilloSaved = ReplyOf<'cabrillo'>;
// The header of a recovery kit, as export_recovery and inspect_recovery
// answer it; the page shows `fingerprint`.
export type RecoveryKitHeader = ReplyOf<'export_recovery'>;

export interface RecoveryKitSaved {
  path: string;
  header: RecoveryKitHeader;
}

// One QSL file per other station, the paths in writing order.
export interface QslFilesSaved {
  files: string[];
}

export interface PackageSaved {
  directory: string;
}

// The ADIF export of the contacts `ids`, or of the list filter when `ids` is
// empty; `count` only names the proposed file.
export const saveAdif = (ids: string[], filter: unknown, count?: number | null) =>
  invokeWithLogbook<AdifSaved | null>('save_adif', { ids, filter, count: count ?? null });
// The Cabrillo log of the contest session starting at `start`.
export const saveCabrillo = (contest: string, start: string, options: unknown) =>
  invokeWithLogbook<CabrilloSaved | null>('save_cabrillo', { contest, start, options });
// Into a new folder named in the dialog; `preview` is a prepared export's id.
export const savePackage = (preview: string) => invokeWithLogbook<PackageSaved | null>('save_package', { preview });
export const saveRecoveryKit = (passphrase: string) => invokeWithLogbook<RecoveryKitSaved | null>('save_recovery', { passphrase });
export const saveQslFile = (ids: string[]) => invokeWithLogbook<string | null>('save_qsl', { ids });
export const saveQslFolder = (ids: string[]) => invokeWithLogbook<QslFilesSaved | null>('save_qsl_folder', { ids });

// Outside the shell no dialog can be shown: every picker answers null.
export const pickAdif = () => shellOnly(null, () => pickPath('pick_adif', 'adif'));
export const pickRecoveryKit = () => shellOnly(null, () => pickPath('pick_recovery', 'recovery'));
export const pickBackupFolder = (restore = false) =>
  shellOnly(null, () => pickPath('pick_backup_folder', restore ? 'backup_search' : 'backup_folder', { restore }));
export const pickTqsl = () => shellOnly(null, () => pickPath('pick_tqsl', 'tqsl', { hamlib: false }));
export const pickHamlibFolder = () => shellOnly(null, () => pickPath('pick_tqsl', 'hamlib', { hamlib: true }));

export function forgetPicksForTest(): void {
  pickerTokens.clear();
}

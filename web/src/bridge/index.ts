// The one place where views reach the back end. Views call these functions,
// never the command channel itself.
import { invokeCommand, isDesktopShell } from '../host';
import { translate } from '../i18n';
import { forgetActiveLogbookForTest, invokeWithLogbook, shellOnly, type LogbookEntry } from './calls';
import { forgetPicksForTest, rememberPick, withSelectionTokens } from './dialogs';
import { RequestError } from './errors';
import type { BasemapArgs, LogbookSummary, Spot, SpotAnswer, SpotList, SpotProgram } from '../generated/records';
import type { ReplyOf, Request, RequestKind } from './requests';

export { invokeCommand } from '../host';
export { RequestError, errorText } from './errors';
export * from './calls';
export * from './contacts';
export * from './dialogs';
export type * from './requests';
export type { LogbookSummary } from '../generated/records';

// ---- requests --------------------------------------------------------------

export const OUTSIDE_SHELL_TEXT =
  'Ten interfejs działa w aplikacji korvale na komputerze. Przeglądarka nie ma dostępu do dziennika ani do kluczy urządzenia. Wersję deweloperską uruchomisz poleceniem make run.';

function isEntryFailure(error: unknown): error is { message: string; completed: boolean } {
  if (typeof error !== 'object' || error === null || error instanceof Error) return false;
  const e = error as Record<string, unknown>;
  return typeof e.completed === 'boolean' && typeof e.message === 'string';
}

export async function desktopRequest<K extends RequestKind>(request: Request<K>): Promise<ReplyOf<K>> {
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
  return reply as ReplyOf<K>;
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

const reloadPage = () => window.location.reload();

export const listLogbooks = (): Promise<LogbookEntry[]> =>
  shellOnly([], async () => {
    const list = await invokeCommand<unknown>('logbooks');
    return Array.isArray(list) ? (list as LogbookEntry[]) : [];
  });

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
export const openProfilePage = (provider: string, call: string) => shellOnly(null, () => invokeCommand('open_profile_page', { provider, call }));
// One piece of the base map, fetched by the back end: a byte range of the
// detail archive or one glyph file. No logbook: the map is the operator's.
export type BasemapPart = BasemapArgs['part'];
export const basemapPart = (part: BasemapPart) => invokeCommand<ArrayBuffer>('basemap', { part });
export const sendSpot = (spot: Spot, send: boolean) => invokeCommand<SpotAnswer>('spot', { spot, send });
export const fetchHeard = (sources: SpotProgram[]) => invokeCommand<SpotList>('heard', { sources });
export const equipmentSources = () => shellOnly<unknown>([], () => invokeWithLogbook('equipment_sources'));
export const showBackupFolder = () => shellOnly(null, () => invokeWithLogbook('show_backup_folder'));

// For tests: the state a fresh page load starts with.
export function resetBridgeForTest(): void {
  forgetActiveLogbookForTest();
  forgetPicksForTest();
}

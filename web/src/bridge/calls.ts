// The active logbook, which every logbook-bound command names, and the
// calls that carry it.
import { invokeCommand, isDesktopShell, type CommandName } from '../host';
import type { LogbookEntry } from '../generated/records';
import { translate } from '../i18n';

export type Args = Record<string, unknown>;

export type { LogbookEntry } from '../generated/records';

let activeLogbook: Promise<LogbookEntry> | undefined;

// Asked once per page load: a logbook switch reloads the page, and the back
// end still checks the id on every logbook-bound command. The entry has a
// name once the logbook is set up; before that, as the page first opened.
export function activeLogbookEntry(): Promise<LogbookEntry> {
  activeLogbook ??= invokeCommand<unknown>('logbooks').then((list) => {
    const active = Array.isArray(list) ? (list as LogbookEntry[]).find((e) => e && e.active === true) : undefined;
    if (!active) throw new Error(translate('Nie ma aktywnego dziennika.'));
    return active;
  });
  return activeLogbook;
}

export const activeLogbookId = (): Promise<string> => activeLogbookEntry().then((entry) => entry.id);

export async function invokeWithLogbook<T = unknown>(command: CommandName, args: Args = {}): Promise<T> {
  const logbook = await activeLogbookId();
  return invokeCommand<T>(command, { ...args, logbook });
}

// Outside the desktop shell a command that only shows or opens something
// answers `outside` at once.
export const shellOnly = <T>(outside: T, run: () => Promise<T>): Promise<T> => (isDesktopShell() ? run() : Promise.resolve(outside));

export function forgetActiveLogbookForTest(): void {
  activeLogbook = undefined;
}

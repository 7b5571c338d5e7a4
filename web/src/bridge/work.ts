// The work screen's requests to the back end.
import type { Entry, Operating, OperatingForm, VocabularyReply } from '../generated/records';
import { activeLogbookEntry } from './calls';
import { desktopRequest } from './index';
import type { Request } from './requests';

// What the screens read of the vocabulary: a failed request reads as empty
// lists.
export type VocabularyAnswer = Pick<VocabularyReply, 'bands' | 'modes'> & Partial<VocabularyReply>;

let vocabulary: Promise<VocabularyAnswer> | undefined;

// Asked once per page; a failure is not asked again and reads as empty lists.
export function readVocabulary(): Promise<VocabularyAnswer> {
  vocabulary ??= desktopRequest({ command: 'vocabulary' }).then(
    (a) => ({ ...a, bands: Array.isArray(a?.bands) ? a.bands : [], modes: Array.isArray(a?.modes) ? a.modes : [] }),
    () => {
      // not kept: a refusal while the logbook opens must not leave the
      // screen without bands for the rest of the page's life
      vocabulary = undefined;
      return { bands: [], modes: [] };
    },
  );
  return vocabulary;
}

export function resetVocabularyForTest(): void {
  vocabulary = undefined;
}

export const contactHistory = (call: string, band: string, mode: string, contest: string) =>
  desktopRequest({ command: 'contact_history', call, band, mode, contest });
export const lookupCall = (call: string) => desktopRequest({ command: 'lookup', call });

// Bumped when the stored callbook answers are forgotten, so that answers the
// page still holds are asked for again.
let lookupEpoch = 0;
const lookupEpochListeners = new Set<() => void>();
export function lookupAnswersForgotten(): void {
  lookupEpoch++;
  for (const listener of lookupEpochListeners) listener();
}
export const lookupAnswersEpoch = () => lookupEpoch;
export function onLookupAnswersForgotten(listener: () => void): () => void {
  lookupEpochListeners.add(listener);
  return () => lookupEpochListeners.delete(listener);
}

export type { RowsReply as RowsAnswer } from '../generated/records';

// A log not yet read answers the newest rows at once with `pending` set:
// the new-one marks and counts come when the page is asked again.
export const recentRows = (limit: number, day = '') =>
  desktopRequest({
    command: 'rows',
    page: 'active',
    query: '',
    sort: 'time',
    descending: true,
    offset: 0,
    limit,
    ...(day ? { day } : {}),
  });

// The newest rows the work screen lists under the entry line.
export const RECENT_LIMIT = 60;

let earlyRecent: ReturnType<typeof recentRows> | undefined;

// Asked by the start-up while the views' chunk loads: the first screen
// waits for these rows, and the back end can read them meanwhile. A logbook
// not set up yet (the first start, the welcome) has no rows, and the back
// end would only refuse the request.
export function askRecentRowsEarly(): void {
  earlyRecent = activeLogbookEntry().then((entry) => {
    if (!entry.name) throw new Error('the logbook is not set up');
    return recentRows(RECENT_LIMIT);
  });
  earlyRecent.catch(() => {});
}

// The newest rows: the start-up's answer for the first to ask, else asked
// now; a failed early answer is asked again.
export function newestRows(): ReturnType<typeof recentRows> {
  const early = earlyRecent;
  earlyRecent = undefined;
  return early ? early.catch(() => recentRows(RECENT_LIMIT)) : recentRows(RECENT_LIMIT);
}

// The start-up's answer is for the first screen only: taken later, it could
// be older than the changes made meanwhile.
export function dropEarlyRecentRows(): void {
  earlyRecent = undefined;
}

// A contact logged from the entry line, as the screen keeps it until the
// back end has it: the request, and beside it the screen's own record of
// the contact (`entered`), which the request does not carry.
export interface Submission {
  id: string;
  entry: Entry;
  expected_operating: Operating | null;
  // The station a contact that waited was entered on.
  station?: Request<'log_entry'>['station'];
  radio_split?: boolean;
  entered?: unknown;
}

export const logEntryRequest = (s: Submission): Request<'log_entry'> => ({
  command: 'log_entry',
  id: s.id,
  entry: s.entry,
  expected_operating: s.expected_operating,
  ...(s.station ? { station: s.station } : {}),
  ...(s.radio_split ? { radio_split: true } : {}),
});
export const setOperatingRequest = (operating: OperatingForm): Request<'set_operating'> => ({ command: 'set_operating', operating });
export const savePresetRequest = (name: string, operating: OperatingForm, here?: boolean): Request<'save_preset'> => ({
  command: 'save_preset',
  name,
  operating,
  ...(here === undefined ? {} : { here }),
});
export const updatePresetRequest = (id: string, name: string, operating: OperatingForm, here?: boolean): Request<'update_preset'> => ({
  command: 'update_preset',
  id,
  name,
  operating,
  ...(here === undefined ? {} : { here }),
});
// `hardware` is another profile's radio and rotator connections, copied
// into this device's settings as the profile is saved.
export const saveEquipmentPresetRequest = (
  id: string | null,
  name: string,
  operating: OperatingForm,
  hardware: Request<'save_equipment_preset'>['hardware'],
  here?: boolean,
): Request<'save_equipment_preset'> => ({
  command: 'save_equipment_preset',
  id,
  name,
  operating,
  hardware,
  ...(here === undefined ? {} : { here }),
});
export const activatePresetRequest = (id: string): Request<'activate_preset'> => ({ command: 'activate_preset', id });
export const deletePresetRequest = (id: string): Request<'delete_preset'> => ({ command: 'delete_preset', id });

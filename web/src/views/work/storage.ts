// Writing the work screen's stored records (reading, with its checks, is in
// shared/storedRecords.ts, which the error boundary shares).
import type { Submission } from '../../bridge/work';
import { writeStorage, writeStorageOrThrow } from '../../storage';
import { storedKey } from '../shared/storedRecords';
import type { Entered, Origin } from './entered';
import type { Entry, TypedTime } from './workLogic';

export interface DraftRecord {
  entry: Entry;
  // What the line's contact was at its first Enter, when it came back into the line.
  origin: Origin | null;
  time: TypedTime | null;
  details: boolean;
  // What the context filled in and what the operator set by hand, so that a
  // restored draft still empties the callbook's values for another call.
  filled: Record<string, string>;
  hand: string[];
  // What the line held when a contact came back into it.
  held: Entered[];
  // Contacts handed over by Enter and not yet saved.
  queued: Entered[];
}

// false when the storage refused the write.
export function storeDraft(collection: string, device: string, draft: DraftRecord): boolean {
  return writeStorage('local', storedKey('draft', collection, device), JSON.stringify(draft));
}

export function removeDraft(collection: string, device: string): void {
  writeStorage('local', storedKey('draft', collection, device), null);
}

// Throws when the storage refuses: nothing may be sent then.
export function storePending(collection: string, device: string, submission: Submission): void {
  writeStorageOrThrow('local', storedKey('pending', collection, device), JSON.stringify(submission));
}

export function removePending(collection: string, device: string): void {
  writeStorage('local', storedKey('pending', collection, device), null);
}

export { PRESET_ORDER_KEY, readPresetOrder, sortByOrder } from '../shared/presetOrder';

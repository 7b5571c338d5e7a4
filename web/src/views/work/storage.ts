// Writing the work screen's stored records (reading, with its checks, is in
// shared/storedRecords.ts, which the error boundary shares).
import type { Submission } from '../../bridge/work';
import { readStorage, writeStorage, writeStorageOrThrow } from '../../storage';
import { storedKey } from '../shared/storedRecords';
import type { Entry, TypedTime } from './rules';

export interface DraftRecord {
  entry: Entry;
  time: TypedTime | null;
  details: boolean;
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

export const PRESET_ORDER_KEY = 'korvale.presetOrder';

export function readPresetOrder(): string[] {
  try {
    const v: unknown = JSON.parse(readStorage('local', PRESET_ORDER_KEY) ?? '[]');
    return Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : [];
  } catch {
    return [];
  }
}

export function sortByOrder<T extends { id: string }>(items: readonly T[], order: readonly string[]): T[] {
  const place = (id: string) => {
    const i = order.indexOf(id);
    return i < 0 ? order.length : i;
  };
  return items.map((item, i) => ({ item, i })).sort((a, b) => place(a.item.id) - place(b.item.id) || a.i - b.i).map((x) => x.item);
}

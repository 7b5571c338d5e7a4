// The work screen's records kept in local storage between page loads: the
// submission not yet settled and the draft of the entry. A record that can
// not be read stops the screen with a StoredRecordError, which the error
// boundary shows with the record's text, so that a contact that never
// reached the log is never lost without the operator seeing it.
import { readStorage } from '../../storage';

export type StoredKind = 'pending' | 'draft';

export const storedKey = (kind: StoredKind, collection: string, device: string) => `korvale.desktop.${kind}.${collection}.${device}`;

export class StoredRecordError extends Error {
  readonly kind: StoredKind;
  readonly key: string;
  readonly raw: string;
  constructor(kind: StoredKind, key: string, raw: string) {
    // The same English texts in both languages.
    super(kind === 'pending' ? 'Invalid pending QSO' : 'Invalid QSO draft');
    this.name = 'StoredRecordError';
    this.kind = kind;
    this.key = key;
    this.raw = raw;
  }
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

function parse(raw: string): unknown {
  try {
    return JSON.parse(raw);
  } catch {
    return undefined;
  }
}

export interface PendingEntry {
  id: string;
  entry: Record<string, unknown>;
  expected_operating: unknown;
}

export function readPendingEntry(collection: string, device: string): PendingEntry | null {
  const key = storedKey('pending', collection, device);
  const raw = readStorage('local', key);
  if (raw === null) return null;
  const value = parse(raw);
  if (!isObject(value) || typeof value.id !== 'string' || !isObject(value.entry) || !('expected_operating' in value)) {
    throw new StoredRecordError('pending', key, raw);
  }
  return value as unknown as PendingEntry;
}

export interface Draft {
  entry: { call: string } & Record<string, unknown>;
  origin?: unknown;
  time?: unknown;
  details?: unknown;
  filled?: unknown;
  hand?: unknown;
  // Entries set aside while a contact came back to the line, and contacts
  // handed over by Enter and not yet sent.
  held?: unknown;
  queued?: unknown;
}

export function readDraft(collection: string, device: string): Draft | null {
  const key = storedKey('draft', collection, device);
  const raw = readStorage('local', key);
  if (raw === null) return null;
  const value = parse(raw);
  if (!isObject(value) || !isObject(value.entry) || typeof value.entry.call !== 'string') {
    throw new StoredRecordError('draft', key, raw);
  }
  return value as unknown as Draft;
}

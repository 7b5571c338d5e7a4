// The page's local and session storage. Storage may be missing or throw
// (private modes, full disks): a failed read counts as not stored and a
// failed write is reported, never thrown, except where a caller must not go
// on without the record.
export type StorageKind = 'local' | 'session';

const storage = (kind: StorageKind): Storage => (kind === 'local' ? window.localStorage : window.sessionStorage);

export function readStorage(kind: StorageKind, key: string): string | null {
  try {
    return storage(kind).getItem(key);
  } catch {
    return null;
  }
}

// Removes the key for null. false when the storage refused.
export function writeStorage(kind: StorageKind, key: string, value: string | null): boolean {
  try {
    if (value === null) storage(kind).removeItem(key);
    else storage(kind).setItem(key, value);
    return true;
  } catch {
    return false;
  }
}

// For a record that must be kept before anything is sent: the storage's
// own error reaches the caller.
export function writeStorageOrThrow(kind: StorageKind, key: string, value: string): void {
  storage(kind).setItem(key, value);
}

// Whether the storage answers at all, which a missing key does not tell.
export function storageReadable(kind: StorageKind, key: string): boolean {
  try {
    void storage(kind).getItem(key);
    return true;
  } catch {
    return false;
  }
}

// A stored JSON object, or {} for none, bad JSON or another JSON value.
export function readStoredObject(kind: StorageKind, key: string): Record<string, unknown> {
  try {
    const v: unknown = JSON.parse(readStorage(kind, key) ?? '{}');
    return v && typeof v === 'object' && !Array.isArray(v) ? (v as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

// Removes every key that starts with prefix.
export function removeStoredKeys(kind: StorageKind, prefix: string): void {
  try {
    const s = storage(kind);
    const keys: string[] = [];
    for (let i = 0; i < s.length; i++) {
      const key = s.key(i);
      if (key?.startsWith(prefix)) keys.push(key);
    }
    for (const key of keys) s.removeItem(key);
  } catch {
    // storage unavailable: nothing to remove
  }
}

import { afterEach, describe, expect, it, vi } from 'vitest';

import { readStorage, readStoredObject, removeStoredKeys, storageReadable, writeStorage, writeStorageOrThrow } from '.';

afterEach(() => {
  vi.restoreAllMocks();
  localStorage.clear();
  sessionStorage.clear();
});

const refuse = (method: 'getItem' | 'setItem' | 'removeItem') =>
  vi.spyOn(Storage.prototype, method).mockImplementation(() => {
    throw new DOMException('refused', 'SecurityError');
  });

describe('the page storage', () => {
  it('reads and writes each kind apart, and null removes', () => {
    expect(writeStorage('local', 'k', 'local')).toBe(true);
    expect(writeStorage('session', 'k', 'session')).toBe(true);
    expect([readStorage('local', 'k'), readStorage('session', 'k')]).toEqual(['local', 'session']);
    expect(writeStorage('local', 'k', null)).toBe(true);
    expect([readStorage('local', 'k'), readStorage('session', 'k')]).toEqual([null, 'session']);
  });

  it('a storage that throws reads as empty and refuses writes without throwing', () => {
    localStorage.setItem('k', 'v');
    refuse('getItem');
    refuse('setItem');
    refuse('removeItem');
    expect(readStorage('local', 'k')).toBeNull();
    expect(storageReadable('local', 'k')).toBe(false);
    expect(writeStorage('local', 'k', 'w')).toBe(false);
    expect(writeStorage('local', 'k', null)).toBe(false);
    expect(readStoredObject('local', 'k')).toEqual({});
    expect(() => writeStorageOrThrow('local', 'k', 'w')).toThrow('refused');
  });

  it.each([
    ['an object', '{"a":1}', { a: 1 }],
    ['nothing stored', null, {}],
    ['an array', '[1]', {}],
    ['null', 'null', {}],
    ['a number', '3', {}],
    ['bad JSON', '{', {}],
  ])('a stored object from %s', (_name, text, expected) => {
    if (text !== null) localStorage.setItem('obj', text);
    expect(readStoredObject('local', 'obj')).toEqual(expected);
  });

  it('removes the keys with a prefix and no others', () => {
    for (const key of ['korvale.table', 'korvale.table.log', 'korvale.tab', 'x.korvale.table']) localStorage.setItem(key, '1');
    removeStoredKeys('local', 'korvale.table');
    expect(Object.keys(localStorage).sort()).toEqual(['korvale.tab', 'x.korvale.table']);
  });
});

// The operator's order of the work profiles, kept in local storage and
// shared by the profile menu and the settings list; and the page events that
// ask for a profile to be edited or tell that the order changed.
import { readStorage, writeStorage } from '../../storage';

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
  return items
    .map((item, i) => ({ item, i }))
    .sort((a, b) => place(a.item.id) - place(b.item.id) || a.i - b.i)
    .map((x) => x.item);
}

const ORDER_EVENT = 'korvale-preset-order';

export function storePresetOrder(ids: readonly string[]): void {
  writeStorage('local', PRESET_ORDER_KEY, JSON.stringify(ids));
  window.dispatchEvent(new CustomEvent(ORDER_EVENT));
}

// Calls `handler` after every stored change of the order; answers the
// unsubscriber.
export function onPresetOrder(handler: () => void): () => void {
  window.addEventListener(ORDER_EVENT, handler);
  return () => window.removeEventListener(ORDER_EVENT, handler);
}

// Opens the profile dialog of the work screen: a profile's id, or null for a
// new one.
export const requestProfileEdit = (id: string | null) => window.dispatchEvent(new CustomEvent('korvale-edit-profile', { detail: id }));

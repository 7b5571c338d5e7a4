// Keyboard shortcuts: one table, one matching rule for every view, and the
// labels that name them.
export interface Shortcut {
  key: string;
  shift?: boolean;
}

export const SHORTCUTS = {
  palette: { key: 'k' },
  station: { key: 's', shift: true },
  references: { key: 'r', shift: true },
  settings: { key: ',' },
  rotorShort: { key: 't' },
  rotorLong: { key: 't', shift: true },
  selfSpot: { key: 'p', shift: true },
} as const satisfies Record<string, Shortcut>;

export function isApplePlatform(): boolean {
  if (typeof navigator === 'undefined') return false;
  const text = `${navigator.platform ?? ''} ${navigator.userAgent ?? ''}`;
  return /Mac|iPhone|iPad/.test(text);
}

type KeyEventLike = Pick<KeyboardEvent, 'key' | 'code' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey'>;

export function matchesShortcut(event: KeyEventLike, shortcut: Shortcut, apple = isApplePlatform()): boolean {
  const modifier = apple ? event.metaKey && !event.ctrlKey : event.ctrlKey && !event.metaKey;
  if (!modifier || event.altKey || event.shiftKey !== (shortcut.shift ?? false)) return false;
  if ((event.key ?? '').toLowerCase() === shortcut.key) return true;
  return /^[0-9]$/.test(shortcut.key) && event.code === `Digit${shortcut.key}`;
}

const cap = (key: string) => (key.length === 1 ? key.toUpperCase() : key);

export function shortcutKeys(shortcut: Shortcut, apple = isApplePlatform()): string[] {
  const keys = [apple ? '⌘' : 'Ctrl'];
  if (shortcut.shift) keys.push(apple ? '⇧' : 'Shift');
  keys.push(cap(shortcut.key));
  return keys;
}

export function shortcutLabel(shortcut: Shortcut, apple = isApplePlatform()): string {
  return shortcutKeys(shortcut, apple).join(apple ? '' : '+');
}

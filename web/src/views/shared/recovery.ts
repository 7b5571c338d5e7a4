// The rules of the recovery kit's two forms: the passphrase a new kit takes,
// the name of a chosen file, the kit's date and the backup that belongs to a
// kit.
import { localDateTime } from './dates';

export const KIT_PASSPHRASE_MIN = 12;

// Characters as the person counts them, not UTF-16 units.
export const kitPassphraseReady = (passphrase: string, repeat: string): boolean =>
  [...passphrase].length >= KIT_PASSPHRASE_MIN && repeat === passphrase;

// The last part of a path, after the last "/" or "\".
export const fileNameOf = (path: string): string => path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);

// A timestamp text as local YYYY-MM-DD HH:MM; the text itself when it does
// not read as a time.
export function kitDate(text: string): string {
  const ms = Date.parse(text);
  return Number.isNaN(ms) ? text : localDateTime(ms / 1000);
}

// The first backup of the kit's collection, or false when the folder holds
// none of it.
export function matchingBackup<T extends { collection: string }>(rows: readonly T[], collection: string): T | false {
  return rows.find((r) => r.collection === collection) ?? false;
}

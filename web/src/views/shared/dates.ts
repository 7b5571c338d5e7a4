// Dates as the devices and the backups show them: the calendar day relative
// to today, and a local date and time written out by hand.
import { translate } from '../../i18n';

const two = (n: number) => String(n).padStart(2, '0');

export function relativeDay(seconds: number, now = new Date()): string {
  const then = new Date(seconds * 1000);
  const midnight = (d: Date) => new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
  const days = Math.round((midnight(now) - midnight(then)) / 86_400_000);
  if (days <= 0) return translate('dziś {0}', { 0: `${two(then.getHours())}:${two(then.getMinutes())}` });
  if (days === 1) return translate('wczoraj');
  if (days <= 60) return translate('{0} dni temu', { 0: days });
  return `${then.getFullYear()}-${two(then.getMonth() + 1)}-${two(then.getDate())}`;
}

// Local date and time as YYYY-MM-DD HH:MM.
export function localDateTime(seconds: number): string {
  const d = new Date(seconds * 1000);
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())} ${two(d.getHours())}:${two(d.getMinutes())}`;
}

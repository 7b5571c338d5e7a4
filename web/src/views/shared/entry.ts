// What the work screen's entry shares with the contact editor: the form of
// a callsign, the default reports of a mode and the time typed by hand.

// A callsign as the back end takes it: letters, digits and "/", 1 to 32. As
// an input's `pattern` the browsers compile it with the `v` flag, where a
// "/" inside a class must be escaped; the check in code compiles it the same
// way, so the two cannot drift apart.
export const CALL_PATTERN = '[A-Za-z0-9\\/]{1,32}';
const WHOLE_CALL = new RegExp(`^(?:${CALL_PATTERN})$`, 'v');
export const callWellFormed = (call: string) => WHOLE_CALL.test(call.trim());

const REPORT_599 = new Set(['CW', 'RTTY', 'PSK', 'PSK31']);
const REPORT_59 = new Set(['SSB', 'USB', 'LSB', 'FM', 'AM']);

export function defaultReport(mode: string): string {
  const m = mode.toUpperCase();
  if (REPORT_599.has(m)) return '599';
  if (REPORT_59.has(m)) return '59';
  return '';
}

// Reports that still hold the old mode's default follow the new mode.
export function reportsForMode<T extends { rst_sent: string; rst_rcvd: string }>(entry: T, oldMode: string, newMode: string): T {
  const before = defaultReport(oldMode);
  const after = defaultReport(newMode);
  const follow = (r: string) => (r === '' || r === before ? after : r);
  const rst_sent = follow(entry.rst_sent);
  const rst_rcvd = follow(entry.rst_rcvd);
  return rst_sent === entry.rst_sent && rst_rcvd === entry.rst_rcvd ? entry : { ...entry, rst_sent, rst_rcvd };
}

// ---- typed time --------------------------------------------------------------

export interface TypedTime {
  date: string;
  clock: string;
}

export function liveTime(now: Date = new Date()): TypedTime {
  const iso = now.toISOString();
  return { date: iso.slice(0, 10), clock: iso.slice(11, 19) };
}

export function parseTypedTime(time: TypedTime): string | null {
  if (!/^\d{4}-\d{2}-\d{2}$/.test(time.date)) return null;
  const m = /^(\d{2}):(\d{2})(:\d{2})?$/.exec(time.clock);
  if (!m) return null;
  const text = `${time.date}T${m[1]}:${m[2]}${m[3] ?? ':00'}Z`;
  const instant = new Date(text);
  if (Number.isNaN(instant.getTime())) return null;
  return instant.toISOString().replace('.000Z', 'Z') === text ? text : null;
}

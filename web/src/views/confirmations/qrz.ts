// What the QRZ logbook tab reads from its answers and how it words them.
import { formatNumber, plural, translate } from '../../i18n';
import type { AmbiguousGroup, QrzCheckReport, QrzContactOutcome, ReviewRow } from '../../generated/records';
import { minuteTime } from './forms';

// The comparison's rows and report as the back end writes them.
export type QrzRow = ReviewRow;
export type QrzGroup = AmbiguousGroup;
export type QrzReport = QrzCheckReport;
export type QrzOutcome = QrzContactOutcome;

export const CLOSE_KINDS = ['near', 'bare', 'same_day'] as const;
export type CloseKind = (typeof CLOSE_KINDS)[number];

export function closeKindLabel(kind: CloseKind): string {
  switch (kind) {
    case 'near':
      return translate('do 5 minut różnicy albo inny zapis emisji');
    case 'bare':
      return translate('ten sam znak z /P lub bez, do 15 minut');
    case 'same_day':
      return translate('ta sama stacja tego dnia, o innej godzinie');
  }
}

// Own callsigns of the ticked rows that have no key, with selected ids only.
export function missingKeys(ownCalls: readonly string[], accounts: readonly string[], selected: boolean): string[] {
  if (!selected) return [];
  const keyed = new Set(accounts.map((a) => a.toUpperCase()));
  return ownCalls.filter((c) => !keyed.has(c));
}

export function toSend(ids: readonly string[], report: QrzReport | null, waiting: number): number {
  if (ids.length > 0) return ids.length;
  if (report) return report.not_in_qrz.length;
  return waiting;
}

const STATUS_LABELS: Record<string, () => string> = {
  confirmed: () => translate('potwierdzone'),
  waiting: () => translate('w QRZ, czeka na potwierdzenie'),
  missing: () => translate('brak w QRZ'),
};

export function outcomeLine(list: readonly (Pick<QrzOutcome, 'status' | 'call'> & { error?: string | null })[]): string {
  if (list.length === 0) return translate('Nic do wysłania — QRZ ma wszystkie.');
  const parts: string[] = [];
  for (const status of ['confirmed', 'waiting', 'missing']) {
    const n = list.filter((o) => o.status === status).length;
    if (n > 0) parts.push(`${STATUS_LABELS[status]!()}: ${formatNumber(n)}`);
  }
  const errors = list.filter((o) => o.status === 'error');
  if (errors.length > 0) {
    const first = errors
      .slice(0, 3)
      .map((o) => `${o.call}: ${o.error ?? ''}`)
      .join('; ');
    parts.push(`${translate('nie udało się')}: ${formatNumber(errors.length)} — ${first}`);
  }
  return parts.join(' · ');
}

export function addedLine(added: number): string {
  return translate('Dodano do dziennika: {0}.', { 0: plural(added, 'łączność', 'łączności', 'łączności') });
}

export function trashedLine(trashed: number): string {
  return translate('Przeniesiono do kosza: {0}.', { 0: plural(trashed, 'łączność', 'łączności', 'łączności') });
}

// QRZ returned fewer entries than it says it holds.
export function shortfall(report: QrzReport): string | null {
  if (report.expected <= report.remote + report.unreadable) return null;
  return translate('QRZ podaje {0} łączności, a oddał {1}. Liczby w QRZ bywają opóźnione; przy dużej różnicy pobierz jeszcze raz za jakiś czas.', {
    0: formatNumber(report.expected),
    1: formatNumber(report.remote),
  });
}

export function comparisonLine(row: QrzRow): string {
  let line =
    `${row.call} · ${row.band.toLowerCase()} · ${row.here_utc.slice(0, 10)} ${row.here_utc.slice(11, 16)} ${row.here_mode}` +
    ` → QRZ: ${row.there_call} ${row.there_utc.slice(11, 16)} ${row.there_mode}`;
  if (row.differs.includes('time')) line += ` (${row.minutes > 0 ? '+' : ''}${row.minutes} min)`;
  return line;
}

export function groupLine(group: QrzGroup): string {
  return (
    `${group.call} · ${group.band.toLowerCase()} · ${minuteTime(group.start_utc)} ${group.mode} — ` +
    `${translate('tutaj')}: ${group.here}, ${translate('w QRZ')}: ${group.there}`
  );
}

// Where QRZ has one entry and this log several: all but the oldest go.
export const spareGroups = (groups: readonly QrzGroup[]) => groups.filter((g) => g.there === 1 && g.here >= 2);
export const spareCount = (groups: readonly QrzGroup[]) => spareGroups(groups).reduce((n, g) => n + g.here - 1, 0);

// The duplicates left to show once the back end moved `trashed` of the spare
// copies in `offered`. The answer is a bare count, so only when it covers every
// copy offered is it known that each group is down to one; short of that the
// rows stay, since a group the back end left alone still needs looking at.
export function afterTrash(groups: readonly QrzGroup[], offered: readonly QrzGroup[], trashed: number): QrzGroup[] {
  if (trashed < spareCount(offered)) return [...groups];
  const gone = new Set(spareGroups(offered));
  return groups.filter((g) => !gone.has(g));
}

export function unreadableLine(row: { call: string; reason: string }): string {
  return `${row.call || '?'} — ${row.reason}`;
}

export function reviewTotal(report: QrzReport): number {
  return (
    report.not_in_log_count +
    report.near.length +
    report.close.length +
    report.ambiguous_list.length +
    report.same_day.length +
    report.missing_closest.length +
    report.unreadable_list.length
  );
}

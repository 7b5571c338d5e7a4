// Texts of a spot shared by the panel and the screen.
import { translate } from '../../../i18n';
import { formatMhzDotted } from '../../shared/vocabulary';
import type { Spot, SpotKind } from './spotLogic';

export function spotTooltip(spot: Spot, kind: SpotKind): string {
  const lines = [`${spot.call} ${formatMhzDotted(spot.frequency_hz)} ${spot.mode}`.trim()];
  lines.push(spot.references.map((r) => [r.code, r.name].filter(Boolean).join(' · ')).join(', '));
  const facts: string[] = [];
  if (kind.news.length > 0) facts.push(translate('nowe w: {0}', { 0: kind.news.join(', ') }));
  if (kind.fresh.length > 0) facts.push(translate('nowa referencja {0}', { 0: kind.fresh.join(', ') }));
  if (kind.dupe) facts.push(translate('B4 na tym paśmie i emisji'));
  facts.push(translate('{0} min temu', { 0: kind.minutes }));
  lines.push(facts.join(' · '));
  if (spot.comment) lines.push(spot.comment);
  return lines.join('\n');
}

export const spotTag = (spot: Spot, kind: SpotKind) => (kind.hot ? 'NEW' : kind.dupe ? 'B4' : (spot.references[0]?.program ?? ''));

export function spotClass(spot: Spot, kind: SpotKind, entryCall: string): string {
  const c = ['spot'];
  if (kind.hot) c.push('hot');
  else if (kind.dupe) c.push('dupe');
  if (kind.old) c.push('old');
  if (entryCall.trim().toUpperCase() === spot.call) c.push('picked');
  return c.join(' ');
}

export const mhz3 = (hz: number) => (hz / 1_000_000).toFixed(3);

// The line in place of spots.
export function spotsPlaceholder(o: { answered: boolean; error: string; spots: number; marked: boolean; gain: boolean }): string {
  if (!o.answered) return o.error || translate('Pobieram spoty…');
  if (o.spots > 0 && !o.marked) return translate('Sprawdzam w dzienniku…');
  if (o.spots > 0) return o.gain ? translate('Nic nowego w eterze.') : translate('Nic na wybranych pasmach i emisjach.');
  return translate('Brak spotów.');
}

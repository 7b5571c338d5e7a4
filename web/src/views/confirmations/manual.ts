// Marking contacts confirmed by hand: the channels, the card route, the
// request and the words of the choice.
import type { ContactSelection, MarkChannel, QslRoute } from '../../generated/records';
import { formatNumber, plural, translate } from '../../i18n';
import { readStorage, writeStorage } from '../../storage';

export const VIA_KEY = 'korvale.cardVia';

export const CHANNELS: readonly MarkChannel[] = ['card_received', 'card_sent', 'lotw', 'eqsl'];

export function channelLabel(channel: MarkChannel): string {
  switch (channel) {
    case 'card_received':
      return translate('Karta QSL otrzymana');
    case 'card_sent':
      return translate('Karta QSL wysłana');
    case 'lotw':
      return translate('LoTW — potwierdzone');
    case 'eqsl':
      return translate('eQSL — potwierdzone');
  }
}

export const viaLabel = (via: QslRoute) => (via === 'direct' ? 'Direct' : translate('Biuro'));

export const hasCard = (channels: readonly MarkChannel[]) => channels.includes('card_received') || channels.includes('card_sent');

export function storedVia(): QslRoute {
  return readStorage('local', VIA_KEY) === 'direct' ? 'direct' : 'bureau';
}

export function storeVia(via: QslRoute): void {
  writeStorage('local', VIA_KEY, via);
}

export function todayDate(now = new Date()): string {
  const two = (n: number) => String(n).padStart(2, '0');
  return `${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}`;
}

// In the order of CHANNELS whatever order they were ticked in; the route
// only goes with a card.
export function markRequest(selection: ContactSelection, ticked: readonly MarkChannel[], date: string, via: QslRoute, dryRun: boolean) {
  const channels = CHANNELS.filter((c) => ticked.includes(c));
  return {
    command: 'mark_confirmation' as const,
    selection,
    channels,
    date,
    ...(hasCard(channels) ? { via } : {}),
    ...(dryRun ? { dry_run: true } : {}),
  };
}

export function choiceLabel(ticked: readonly MarkChannel[], via: QslRoute): string {
  const channels = CHANNELS.filter((c) => ticked.includes(c));
  const names = channels.map((c) => `„${channelLabel(c)}”`).join(', ');
  if (!hasCard(channels)) return names;
  return `${names} · ${via === 'direct' ? 'direct' : translate('przez biuro')}`;
}

export const contacts = (n: number) => plural(n, 'łączność', 'łączności', 'łączności');

// The hint under the fields; `count` is the dry run's answer, null before it.
export function markHint(ticked: readonly MarkChannel[], via: QslRoute, count: { changed: number; unchanged: number } | null): string {
  if (ticked.length === 0) return translate('Zaznacz, co przyszło — można kilka naraz.');
  if (!count) return translate('Liczenie…');
  const label = choiceLabel(ticked, via);
  if (count.changed === 0) return translate('Zaznaczone łączności już mają {0}.', { 0: label });
  const parts = [
    translate('{0} {1} z tą datą.', { 0: plural(count.changed, 'łączność dostanie', 'łączności dostaną', 'łączności dostanie'), 1: label }),
  ];
  if (count.unchanged > 0) {
    parts.push(translate('Bez zmian: {0} — już mają wszystko, co zaznaczone.', { 0: formatNumber(count.unchanged) }));
  }
  parts.push(translate('Każda dostaje zwykłą poprawkę, widoczną w jej historii i na innych urządzeniach.'));
  return parts.join(' ');
}

// The log table's locator cells: the display form of a stored square and the
// distance between the contact's two squares. Cases: logLogic.test.ts.
import { formatLocator, locatorBounds, locatorDistance } from '../../geo/locator';
import { formatNumber, translate } from '../../i18n';

const isLocator = (text: string | undefined | null) => locatorBounds(text ?? '') !== null;

// Field and square in capitals, the subsquare in small letters; empty for a
// text that is no locator.
export function gridDisplay(text: string | undefined | null): string {
  return isLocator(text) ? formatLocator((text ?? '').trim().toUpperCase()) : '';
}

// The distance cell: from the contact's own square, else (marked "≈ ") from
// the current station's.
export function distanceText(own: string | undefined, theirs: string | undefined, myGrid: string): { text: string; title?: string } {
  if (isLocator(own)) {
    const d = locatorDistance(own!, theirs ?? '');
    return d === null ? { text: '—' } : { text: formatNumber(d.km) };
  }
  const d = locatorDistance(myGrid, theirs ?? '');
  if (d === null) return { text: '—' };
  return {
    text: `≈ ${formatNumber(d.km)}`,
    title: translate('Od lokatora bieżącej stacji {0} — łączność nie ma zapisanego własnego.', { 0: gridDisplay(myGrid) }),
  };
}

// The operator's own POTA spot: what the dialog starts from, what the back
// end is asked to check and send, what its outcome says, and when this
// activator was last spotted at these parks.
import type { SpotAnswer, SpotOutcome } from '../../generated/records';
import { translate } from '../../i18n';
import { readStoredObject, writeStorage } from '../../storage';
import type { Operating } from './workLogic';

export const LAST_SPOT_KEY = 'korvale.lastSpot';
export const SPOT_EVENT = 'korvale-spot';
export const CHECK_WAIT_MS = 150;
export const COMMENT_LIMIT = 200;

export interface SelfSpotStart {
  activator: string;
  spotter: string;
  frequency_hz: number | null;
  mode: string;
  references: string[];
}

// What the `spot` command takes and answers.
export type { Spot as SpotForm, SpotAnswer, SpotOutcome } from '../../generated/records';

// The profile's own POTA parks, upper case, in their order.
export function ownParks(operating: Operating | undefined): string[] {
  const parks = (operating?.references ?? [])
    .filter((r) => r.side === 'local' && r.program.trim().toUpperCase() === 'POTA')
    .map((r) => r.code.trim().toUpperCase())
    .filter(Boolean);
  return [...new Set(parks)];
}

// The submode says more than the mode (FT4 rather than MFSK) when the
// belt still shows the profile's mode; SSB stays SSB.
export function spotMode(beltMode: string, operating: Operating | undefined): string {
  const mode = beltMode.trim().toUpperCase();
  const own = (operating?.mode ?? '').trim().toUpperCase();
  const sub = (operating?.submode ?? '').trim();
  return mode && mode === own && mode !== 'SSB' && sub ? sub : beltMode;
}

export function selfSpotStart(
  operating: Operating | undefined,
  belt: { frequencyHz: number | null; mode: string },
  parks: readonly string[],
): SelfSpotStart {
  const station = operating?.station_callsign ?? '';
  return {
    activator: station,
    spotter: operating?.operator?.trim() || station,
    frequency_hz: belt.frequencyHz ?? operating?.frequency_hz ?? null,
    mode: spotMode(belt.mode, operating),
    references: [...parks],
  };
}

const spotKey = (activator: string, park: string) => `${activator.trim().toUpperCase()}:${park.trim().toUpperCase()}`;

// The time of the newest accepted self-spot of this activator at any of
// the parks, in ms; none when there was none.
export function lastSelfSpot(activator: string, parks: readonly string[]): number | null {
  const stored = readStoredObject('local', LAST_SPOT_KEY);
  let newest: number | null = null;
  for (const park of parks) {
    const at = stored[spotKey(activator, park)];
    if (typeof at === 'number' && Number.isFinite(at) && (newest === null || at > newest)) newest = at;
  }
  return newest;
}

export function recordSelfSpot(activator: string, park: string, at = Date.now()): void {
  const stored = readStoredObject('local', LAST_SPOT_KEY);
  stored[spotKey(activator, park)] = at;
  writeStorage('local', LAST_SPOT_KEY, JSON.stringify(stored));
  window.dispatchEvent(new Event(SPOT_EVENT));
}

// What the dialog says of an outcome, and whether it is a warning.
export function outcomeText(outcome: SpotOutcome): { text: string; alert: boolean } {
  switch (outcome.status) {
    case 'accepted':
      return { text: translate('POTA przyjęło spot.'), alert: false };
    case 'unknown':
      return {
        text: `${outcome.message ?? ''} ${translate('Zanim wyślesz ponownie, sprawdź publiczną listę spotów POTA.')}`,
        alert: true,
      };
    case 'rejected':
      return { text: translate('POTA odrzuciło spot: {0}', { 0: outcome.message ?? '' }), alert: true };
    default:
      return { text: outcome.message ?? '', alert: true };
  }
}

export function submitLabel(sending: boolean, outcome: SpotOutcome | null): string {
  if (sending) return translate('Wysyłanie…');
  if (outcome?.status === 'unknown') return translate('Wyślij mimo to');
  if (outcome) return translate('Wyślij ponownie');
  return translate('Wyślij spot');
}

// The preview line of what would be sent.
export function previewParts(body: SpotAnswer['body']): string[] {
  const parts = [body.reference, `${body.frequency} kHz`, body.mode];
  if (body.comments) parts.push(body.comments);
  return parts;
}

// The rotator tile's rules: whether the rotator turns the antenna in use,
// the two paths to the other station and the heading the operator types.
import type { RotorView } from '../../generated/records';
import { translate } from '../../i18n';
import type { Operating } from './workLogic';

// Within this many degrees the antenna already points along a path.
export const THERE_DEGREES = 3;

const clean = (name: string) => name.trim().toLowerCase();

// Whether any settings name antennas of their radios.
export function namesAntennas(settings: readonly (Operating | undefined)[]): boolean {
  return settings.some((o) => (o?.equipment ?? []).some((r) => r.antennas.some((a) => a.name.trim() !== '')));
}

// None when the rotator turns the antenna in effect; otherwise the name to
// show for the antenna it does not turn. A rotator whose settings list no
// antennas turns every antenna only while no settings name one.
export function rotorElsewhere(rotor: RotorView | undefined, antenna: string, anyAntennaNamed: boolean): string | null {
  if (!rotor?.preferences?.enabled) return null;
  const listed = (rotor.preferences.antennas ?? []).map(clean).filter(Boolean);
  const covers = listed.length > 0 ? listed.includes(clean(antenna)) : !anyAntennaNamed;
  return covers ? null : antenna.trim() || translate('Antena');
}

export const longPath = (bearing: number) => (bearing + 180) % 360;

// The smaller angle between two headings, in degrees.
export function angleBetween(a: number, b: number): number {
  const d = Math.abs((((a - b) % 360) + 360) % 360);
  return Math.min(d, 360 - d);
}

export const wholeHeading = (azimuth: number) => ((Math.round(azimuth) % 360) + 360) % 360;

// The bearing a typed heading turns to: a whole number 0…360, where 360 is
// north again; none for anything else.
export function typedHeading(text: string): number | null {
  if (!/^\d{1,3}$/.test(text)) return null;
  const n = Number(text);
  return n <= 360 ? n % 360 : null;
}

export function rotorUsable(rotor: RotorView | undefined, elsewhere: string | null): boolean {
  return !!rotor?.status?.connected && elsewhere === null;
}

// The link dot's title: where the rotator is and where it points, else
// why it is not there yet.
export function rotorLinkTitle(rotor: RotorView): string {
  const s = rotor.status;
  const address = s.address || `${rotor.preferences.host}:${rotor.preferences.port}`;
  if (s.connected && !s.error) {
    const parts = [translate('Rotor przez rotctld ({0}): {1}', { 0: address, 1: s.model ?? '' })];
    if (s.azimuth != null) parts.push(translate('antena {0}°', { 0: wholeHeading(s.azimuth) }));
    return parts.join(' · ');
  }
  return rotor.daemon?.message || s.error || translate('Łączenie z rotctld ({0})…', { 0: address });
}

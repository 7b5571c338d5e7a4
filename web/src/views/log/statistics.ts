// The statistics view's rules that need no page: the band orders, the heat
// of a count, entity names and the DXCC table's segments.
import type { LogStatistics } from '../../generated/records';
import { DXCC_ENTITIES } from '../shared/countries';

export type DxccMap = LogStatistics['dxcc'];
export type DxccSegment = 'all' | 'held' | 'missing';

// Locator squares in the world: 18 × 18 fields of 10 × 10 squares.
export const ALL_SQUARES = 32_400;

export const DXCC_BANDS = ['160m', '80m', '40m', '30m', '20m', '17m', '15m', '12m', '10m', '6m'] as const;

const CARD_BANDS = [...DXCC_BANDS, '2m', '70cm'];

// The twelve standard bands first, then the reply's others in its order.
export function cardBands(replyBands: readonly string[]): string[] {
  return [...CARD_BANDS, ...replyBands.filter((b) => !CARD_BANDS.includes(b))];
}

// "2m" as "2 m", "70cm" as "70 cm".
export const spacedBand = (band: string) => band.replace(/^(\d+(?:\.\d+)?)(mm|cm|m)$/i, '$1 $2');

// The share of the heat colour in a cell, in whole percent.
export function heatShare(count: number, largest: number): number {
  return Math.round(100 * (0.07 + 0.6 * (count / Math.max(1, largest)) ** 0.6));
}

export const percent = (part: number, whole: number) => (whole > 0 ? Math.round((part / whole) * 100) : 0);

// Lower case with a capital at the start and after a space, "(", "/", "&" or "-".
export const titleCase = (name: string) =>
  name.toLowerCase().replace(/(^|[\s(/&-])(\p{L})/gu, (_, before: string, letter: string) => before + letter.toUpperCase());

export const DXCC_LIST = DXCC_ENTITIES.filter((e) => !e.deleted && e.code !== '0').map((e) => ({ code: e.code, name: titleCase(e.name) }));

const heldIn = (dxcc: DxccMap, code: string) => Object.keys(dxcc[code] ?? {}).length > 0;

export function dxccCounts(dxcc: DxccMap) {
  let held = 0;
  let confirmed = 0;
  for (const e of DXCC_LIST) {
    if (!heldIn(dxcc, e.code)) continue;
    held++;
    if (Object.values(dxcc[e.code]).includes('confirmed')) confirmed++;
  }
  return { all: DXCC_LIST.length, held, missing: DXCC_LIST.length - held, confirmed };
}

export function dxccRows(dxcc: DxccMap, segment: DxccSegment, search: string, locale: string) {
  const needle = search.trim().toLowerCase();
  return DXCC_LIST.filter((e) => {
    const held = heldIn(dxcc, e.code);
    if (segment === 'held' && !held) return false;
    if (segment === 'missing' && held) return false;
    return !needle || e.name.toLowerCase().includes(needle) || e.code === needle;
  }).sort((a, b) => a.name.localeCompare(b.name, locale));
}

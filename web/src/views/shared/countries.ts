// The page names DXCC entities from the same list the back end embeds
// (TrustedQSL's config.xml, turned into src/generated/dxcc.ts by the build),
// so a country the page fills in reads exactly as one the back end fills in.
import { DXCC_ENTITIES, DXCC_NAMES } from '../../generated/dxcc';
import { interfaceLanguage } from '../../i18n';
import { ENTITY_REGIONS, POLISH_ENTITY_NAMES } from './entityNames';

export { DXCC_ENTITIES } from '../../generated/dxcc';

const BY_CODE = new Map(DXCC_ENTITIES.filter((e) => e.code !== '0').map((e) => [Number(e.code), e]));

// A code as typed: trimmed, leading zeros allowed ("0269" is 269); "0",
// blank and unknown codes name nothing.
function codeOf(code: string | number | null | undefined): number {
  const n = Number(String(code ?? '').trim());
  return Number.isInteger(n) && n > 0 ? n : 0;
}

// The upper-case entity name, the text the COUNTRY field holds.
export function entityName(code: string | number | null | undefined): string {
  return BY_CODE.get(codeOf(code))?.name ?? '';
}

let regions: Intl.DisplayNames | null | undefined;

// The browser's Polish region names, or none where it has none.
function polishRegions(): Intl.DisplayNames | null {
  if (regions === undefined) {
    try {
      regions = new Intl.DisplayNames('pl', { type: 'region', fallback: 'none' });
    } catch {
      regions = null;
    }
  }
  return regions;
}

// The name shown to a person, in the interface language: mixed case, with
// its diacritics. A Polish interface names the entity in Polish where a
// Polish name is known, and in English otherwise.
export function countryName(code: string | number | null | undefined): string {
  const n = codeOf(code);
  const english = DXCC_NAMES[n] ?? '';
  if (!english || interfaceLanguage() !== 'pl') return english;
  const region = ENTITY_REGIONS[n];
  return POLISH_ENTITY_NAMES[n] ?? (region && polishRegions()?.of(region)) ?? english;
}

// The page names DXCC entities from the same list the back end embeds
// (TrustedQSL's config.xml, turned into src/generated/dxcc.ts by the build),
// so a country the page fills in reads exactly as one the back end fills in.
import { DXCC_ENTITIES, DXCC_NAMES } from '../../generated/dxcc';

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

// The name shown to a person: mixed case, with its diacritics.
export function countryName(code: string | number | null | undefined): string {
  return DXCC_NAMES[codeOf(code)] ?? '';
}

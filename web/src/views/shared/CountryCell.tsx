// A contact's country as the log table and the program grids show it.
import { countryName } from './countries';

// The entity's readable name by its code, else the COUNTRY field as stored;
// the flag set is not part of this build, so the flag keeps its empty place.
export function CountryCell(props: { dxcc?: string; country?: string }) {
  const name = countryName(props.dxcc) || (props.country ?? '').trim();
  if (!name) return <>—</>;
  return (
    <span className="country-cell" title={name}>
      <span className="flag" aria-hidden="true" />
      {name}
    </span>
  );
}

// The caption of a kind of new one that a contact brings (a new locator on a
// band, a new zone); other kinds are shown by their own name.
import { translate } from '../../i18n';

export function newOneLabel(kind: string): string {
  switch (kind) {
    case 'GRID_BAND':
      return translate('GRID/PASMO');
    case 'STREFA':
      return translate('STREFA');
    case 'STAN':
      return translate('STAN');
    default:
      return kind;
  }
}

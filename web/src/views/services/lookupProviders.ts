// The callbook directories the settings offer, in their order, and how the
// snapshot's connected accounts split them.
import type { LookupAccountView } from '../../generated/records';
import { translate } from '../../i18n';

export interface LookupProviderInfo {
  id: string;
  name: string;
  note: () => string;
}

export const LOOKUP_PROVIDERS: readonly LookupProviderInfo[] = [
  {
    id: 'qrz',
    name: 'QRZ.com',
    note: () =>
      translate(
        'Bez płatnej subskrypcji QRZ XML Data odpowiedź jest niepełna — brakuje lokatora, stref CQ/ITU, IOTA i e-maila; imię, QTH i kraj zwykle dochodzą.',
      ),
  },
  {
    id: 'ham_qth',
    name: 'HamQTH',
    note: () => translate('Konto darmowe. Dla wielu znaków bywa pełniejsze niż QRZ bez płatnej subskrypcji.'),
  },
];

// An id the table does not know is shown as written.
export const providerName = (id: string): string => LOOKUP_PROVIDERS.find((p) => p.id === id)?.name ?? id;

// The connected ones in the back end's order, and the known ones still free.
export function splitProviders(connected: readonly LookupAccountView[]): {
  connected: readonly LookupAccountView[];
  free: readonly LookupProviderInfo[];
} {
  const taken = new Set<string>(connected.map((c) => c.provider));
  return { connected, free: LOOKUP_PROVIDERS.filter((p) => !taken.has(p.id)) };
}

// The form can be sent with a user name that is not blank and any password.
export const canSubmit = (username: string, password: string): boolean => username.trim() !== '' && password !== '';

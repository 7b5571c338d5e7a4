// Contact helpers over the back end's contact views, and the settings the
// views fall back to when the snapshot carries none.

export interface Reference {
  [key: string]: unknown;
}

export interface Contact {
  station_callsign: string;
  call: string;
  operator: string;
  band: string;
  mode: string;
  submode: string;
  rst_sent: string;
  rst_rcvd: string;
  gridsquare: string;
  my_gridsquare: string;
  comment: string;
  end_utc: string | null;
  frequency_hz: number | null;
  references: Reference[];
  start_utc?: string;
  fields?: Record<string, string>;
}

export interface Variant {
  head: string;
  author?: string;
  change: { kind: string; qso?: Partial<Contact> };
}

export interface QsoView {
  id: string;
  deleted?: boolean;
  stale?: boolean;
  conflict?: boolean;
  variants: Variant[];
}

export function emptyContact(): Contact {
  return {
    station_callsign: '',
    call: '',
    operator: '',
    band: '',
    mode: '',
    submode: '',
    rst_sent: '',
    rst_rcvd: '',
    gridsquare: '',
    my_gridsquare: '',
    comment: '',
    end_utc: null,
    frequency_hz: null,
    references: [],
  };
}

export function withContactDefaults(contact: Partial<Contact>): Contact {
  return { ...emptyContact(), ...contact };
}

export function currentContact(view: QsoView): Contact | undefined {
  const variant = view.variants.find((v) => v.change.kind !== 'delete');
  return variant ? withContactDefaults(variant.change.qso ?? {}) : undefined;
}

export function variantHeads(view: QsoView): string[] {
  return view.variants.map((v) => v.head);
}

export function contactFields(contact: Partial<Contact>): Record<string, string> {
  return contact.fields ?? {};
}

interface DeviceEntry {
  device?: { id?: string };
  revoked?: boolean;
}

export function isDeviceRevoked(snapshot: { device?: { id?: string }; devices?: DeviceEntry[] } | null | undefined): boolean {
  const own = snapshot?.device?.id;
  if (own === undefined) return false;
  return (snapshot?.devices ?? []).some((d) => d.device?.id === own && d.revoked === true);
}

export const defaultSyncPreferences = Object.freeze({
  enabled: true,
  start_on_launch: false,
  lan: true,
  internet: false,
  retry_seconds: 300,
  version: 1,
});
export const defaultWsjtxPreferences = Object.freeze({ enabled: false, port: 2237, multicast: '' });
export const defaultRigPreferences = Object.freeze({ enabled: false, host: '127.0.0.1', port: 4532 });
export const defaultRotorPreferences = Object.freeze({ enabled: false, host: '127.0.0.1', port: 4533 });

// Contact helpers over the back end's contact views, and the settings the
// views fall back to when the snapshot carries none.
import type { Device, Qso, QsoView } from '../generated/records';

export type { Change, Qso, QsoView, Reference, Variant } from '../generated/records';

// Members the back end leaves out when empty.
type LeftOutWhenEmpty = 'end_utc' | 'submode' | 'rst_sent' | 'rst_rcvd' | 'gridsquare' | 'my_gridsquare';

// A contact as the views hold it: what the back end leaves out is filled in;
// a new contact has no start time yet.
export type Contact = Omit<Qso, 'start_utc'> & Required<Pick<Qso, LeftOutWhenEmpty>> & Partial<Pick<Qso, 'start_utc'>>;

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

// The first variant that does not delete; only puts and restores carry a contact.
export function currentContact(view: QsoView): Contact | undefined {
  const change = view.variants.find((v) => v.change.kind !== 'delete')?.change;
  if (!change) return undefined;
  return withContactDefaults(change.kind === 'put' || change.kind === 'restore' ? change.qso : {});
}

export function variantHeads(view: QsoView): string[] {
  return view.variants.map((v) => v.head);
}

type DeviceId = Partial<Pick<Device, 'id'>>;
interface DeviceEntry {
  device?: DeviceId;
  revoked?: boolean;
}

export function isDeviceRevoked(snapshot: { device?: DeviceId | null; devices?: readonly DeviceEntry[] } | null | undefined): boolean {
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

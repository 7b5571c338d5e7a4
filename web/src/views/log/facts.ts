// The field catalog: a contact as a list of labelled facts by section, the
// fields the editor edits and those it keeps, the changes between two
// contacts, and a contact's history built from its signed events.
// Cases: facts.test.ts.
import { withContactDefaults, type Contact, type Qso } from '../../bridge';
import { translate } from '../../i18n';
import { formatLocator } from '../../geo/locator';
import type { ProgramInfo } from './layout';

export type Section = 'remote' | 'contact' | 'note' | 'confirmations' | 'station' | 'other';

export const sectionTitle = (s: Section) =>
  ({
    remote: translate('Korespondent'),
    contact: translate('Łączność'),
    note: translate('Notatka'),
    confirmations: translate('Potwierdzenia'),
    station: translate('Moja stacja'),
    other: translate('Pozostałe pola z pliku'),
  })[s];

export const FIELD_CATALOG: ReadonlyArray<readonly [string, Section, string]> = [
  ['NAME', 'remote', 'Imię'],
  ['QTH', 'remote', 'QTH'],
  ['COUNTRY', 'remote', 'Kraj'],
  ['DXCC', 'remote', 'DXCC'],
  ['CONT', 'remote', 'Kontynent'],
  ['CQZ', 'remote', 'Strefa CQ'],
  ['ITUZ', 'remote', 'Strefa ITU'],
  ['IOTA', 'remote', 'IOTA'],
  ['STATE', 'remote', 'Stan / prowincja'],
  ['CNTY', 'remote', 'Powiat / hrabstwo'],
  ['RIG', 'remote', 'Jego sprzęt'],
  ['EMAIL', 'remote', 'E-mail'],
  ['APP_KORVALE_ACTIVITY_NAME', 'contact', 'Aktywność'],
  ['APP_KORVALE_SWL_WITH', 'contact', 'QSO z'],
  ['CONTEST_ID', 'contact', 'Zawody'],
  ['STX', 'contact', 'Numer wysłany'],
  ['SRX', 'contact', 'Numer odebrany'],
  ['STX_STRING', 'contact', 'Wymiana wysłana'],
  ['SRX_STRING', 'contact', 'Wymiana odebrana'],
  ['SAT_NAME', 'contact', 'Satelita'],
  ['PROP_MODE', 'contact', 'Propagacja'],
  ['SAT_MODE', 'contact', 'Tryb satelity'],
  ['TX_PWR', 'station', 'Moc [W]'],
  ['MY_NAME', 'station', 'Moje imię'],
  ['MY_CITY', 'station', 'QTH stacji'],
  ['MY_COUNTRY', 'station', 'Mój kraj'],
  ['MY_DXCC', 'station', 'Mój DXCC'],
  ['MY_RIG', 'station', 'Mój sprzęt'],
  ['MY_ANTENNA', 'station', 'Moja antena'],
  ['MY_IOTA', 'station', 'Moje IOTA'],
  ['NOTES', 'note', 'Notatka z pliku'],
  ['QSL_VIA', 'confirmations', 'QSL via'],
];
const CATALOG_FIELDS = new Set(FIELD_CATALOG.map((c) => c[0]));
export const HIDDEN_FIELDS = new Set(['APP_KORVALE_ACTIVITY_ID', 'APP_KORVALE_QRZ_QSL_RCVD', 'APP_KORVALE_QRZ_QSLRDATE']);
export const CONFIRMATION_FIELDS: ReadonlyArray<readonly [string, string]> = [
  ['QSL_RCVD', 'Karta QSL'],
  ['LOTW_QSL_RCVD', 'LoTW'],
  ['EQSL_QSL_RCVD', 'eQSL'],
  ['QSL_SENT', 'Moja karta QSL'],
];
// The fields of the ten confirmation channels. A contact's events never
// carry them: the back end keeps them as the contact's confirmation records
// and lays them over its current versions only.
export const CHANNEL_FIELDS: readonly string[] = [
  'QSL_RCVD',
  'QSLRDATE',
  'QSL_RCVD_VIA',
  'QSL_SENT',
  'QSLSDATE',
  'QSL_SENT_VIA',
  'LOTW_QSL_RCVD',
  'LOTW_QSLRDATE',
  'LOTW_QSL_SENT',
  'LOTW_QSLSDATE',
  'EQSL_QSL_RCVD',
  'EQSL_QSLRDATE',
  'EQSL_QSL_SENT',
  'EQSL_QSLSDATE',
  'APP_KORVALE_QRZ_QSL_RCVD',
  'APP_KORVALE_QRZ_QSLRDATE',
  'QRZCOM_QSO_UPLOAD_STATUS',
  'QRZCOM_QSO_UPLOAD_DATE',
  'DCL_QSL_RCVD',
  'DCL_QSLRDATE',
  'DCL_QSL_SENT',
  'DCL_QSLSDATE',
];

// A version read from the history with the confirmations the contact holds
// now (from `standing`, a version that carries them). Saved without them,
// the version would clear every channel of the contact.
export function withStandingConfirmations(version: Contact, standing: Partial<Contact> | undefined): Contact {
  if (!standing) return version;
  const fields = { ...(version.fields ?? {}) };
  for (const name of CHANNEL_FIELDS) {
    const value = standing.fields?.[name];
    if (value === undefined) delete fields[name];
    else fields[name] = value;
  }
  return { ...version, fields };
}

const CONFIRMATION_NAMES = new Set(CONFIRMATION_FIELDS.map((f) => f[0]));
const ROUTE_FIELDS = new Set(['QSL_RCVD_VIA', 'QSL_SENT_VIA']);

// The fields the editor has inputs for; every other field but the hidden
// ones is kept: shown, not editable, saved unchanged.
export const EDITABLE_FIELDS: ReadonlySet<string> = new Set([
  'NAME',
  'QTH',
  'COUNTRY',
  'DXCC',
  'CQZ',
  'ITUZ',
  'IOTA',
  'STATE',
  'CNTY',
  'EMAIL',
  'PROP_MODE',
  'SAT_NAME',
  'SAT_MODE',
  'TX_PWR',
  'MY_RIG',
  'MY_ANTENNA',
  'MY_CITY',
  'MY_NAME',
  'MY_COUNTRY',
  'MY_DXCC',
  'NOTES',
  'QSL_VIA',
  'QSL_SENT_VIA',
  'QSL_RCVD_VIA',
  'APP_KORVALE_SWL_WITH',
  'QSL_RCVD',
  'LOTW_QSL_RCVD',
  'EQSL_QSL_RCVD',
  'QSL_SENT',
]);

const CATALOG_LABELS = new Map(FIELD_CATALOG.map(([name, , label]) => [name, label]));

// The label a field is listed under: the catalog's, else its ADIF name.
// Counted-field labels of the programs are not known here yet.
export function fieldLabel(name: string): string {
  const label = CATALOG_LABELS.get(name);
  return label ? translate(label) : name;
}

export function keptFields(contact: Partial<Contact>): Array<[string, string]> {
  return Object.entries(contact.fields ?? {}).filter(([name]) => !EDITABLE_FIELDS.has(name) && !HIDDEN_FIELDS.has(name));
}

const status = (v: string | undefined) => (v ?? '').trim().toUpperCase();
export const isConfirmed = (v: string | undefined) => status(v) === 'Y' || status(v) === 'V';

export interface Fact {
  section: Section;
  label: string;
  value: string;
  headline?: boolean;
  redundant?: boolean;
}

export const factKey = (f: Fact) => `${f.section}:${f.label}`;

export function receivedText(value: string): string {
  switch (status(value)) {
    case 'Y':
      return translate('potwierdzona');
    case 'V':
      return translate('potwierdzona (zweryfikowana)');
    case 'N':
      return translate('niepotwierdzona');
    case 'R':
      return translate('niepotwierdzona — zażądano');
    case 'I':
      return translate('niepotwierdzona — nieważna');
    default:
      return value;
  }
}
export function sentText(value: string): string {
  switch (status(value)) {
    case 'N':
      return translate('Nie wysłana');
    case 'Q':
      return translate('Do wysłania');
    case 'Y':
      return translate('Wysłana');
    case 'R':
      return translate('Do wysłania (prosi korespondent)');
    case 'I':
      return translate('Nie wysyłam');
    default:
      return value;
  }
}
export function routeText(value: string): string {
  switch (status(value)) {
    case 'B':
      return translate('przez biuro');
    case 'D':
      return 'direct';
    case 'E':
      return translate('elektronicznie');
    case 'M':
      return translate('przez managera');
    default:
      return value;
  }
}

export const timeText = (utc: string | null | undefined) => (utc ? `${utc.slice(0, 10)} ${utc.slice(11, 19)}` : '');

export function frequencyText(hz: number | null | undefined): string {
  if (hz == null) return '';
  return `${(hz / 1e6).toFixed(4).replace(/0+$/, '').replace(/\.$/, '')} MHz`;
}

function groupReferences(c: Contact, side: 'local' | 'remote'): Array<[string, string]> {
  const groups = new Map<string, string[]>();
  for (const r of c.references) {
    if (r.side !== side) continue;
    if (!groups.has(r.program)) groups.set(r.program, []);
    groups.get(r.program)!.push(r.code);
  }
  return [...groups].map(([p, codes]) => [p, codes.join(', ')]);
}

// Programs name reference groups; until their answer is known a group is
// labelled by its program as the reference gives it.
export function contactFacts(contact: Partial<Contact>, _programs: readonly ProgramInfo[] = []): Fact[] {
  const c = withContactDefaults(contact);
  const fields = c.fields ?? {};
  const out: Fact[] = [];
  const add = (section: Section, label: string, value: string | undefined | null, extra: Partial<Fact> = {}) => {
    if (value && value.trim()) out.push({ section, label, value, ...extra });
  };
  const catalog = (section: Section, skip: readonly string[] = []) => {
    for (const [name, s, label] of FIELD_CATALOG) if (s === section && !skip.includes(name)) add(section, translate(label), fields[name]);
  };
  const swl = fields.SWL === 'Y';
  add('remote', translate('Znak'), c.call, { headline: true });
  add('remote', translate('Imię'), fields.NAME);
  add('remote', 'QTH', fields.QTH);
  add('remote', translate('Lokator'), formatLocator(c.gridsquare.trim()));
  catalog('remote', ['NAME', 'QTH']);
  for (const [p, codes] of groupReferences(c, 'remote')) add('remote', p, codes);
  add('contact', translate('Pasmo'), c.band, { headline: true });
  add('contact', translate('Emisja'), c.mode);
  add('contact', translate('Data i czas UTC'), timeText(c.start_utc));
  if (c.end_utc && c.end_utc !== c.start_utc) add('contact', translate('Koniec UTC'), timeText(c.end_utc));
  add('contact', translate('Częstotliwość'), frequencyText(c.frequency_hz));
  add('contact', translate('Podemisja'), c.submode);
  if (swl) add('contact', translate('Raport'), c.rst_sent);
  else {
    add('contact', translate('Raport wysłany'), c.rst_sent);
    add('contact', translate('Raport odebrany'), c.rst_rcvd);
  }
  catalog('contact');
  add('note', translate('Notatka'), c.comment);
  catalog('note');
  for (const [name, label] of CONFIRMATION_FIELDS) {
    const value = fields[name] ?? '';
    const via = name === 'QSL_RCVD' ? fields.QSL_RCVD_VIA : name === 'QSL_SENT' ? fields.QSL_SENT_VIA : '';
    const parts = [status(value) ? (name === 'QSL_SENT' ? sentText(value) : receivedText(value)) : '', status(via) ? routeText(via ?? '') : ''];
    add('confirmations', translate(label), parts.filter(Boolean).join(' · '));
  }
  catalog('confirmations');
  add('station', translate('Mój znak'), c.station_callsign);
  add('station', 'Operator', c.operator, { redundant: c.operator === c.station_callsign });
  add('station', translate('Mój lokator'), formatLocator(c.my_gridsquare.trim()));
  catalog('station');
  for (const [p, codes] of groupReferences(c, 'local')) add('station', `Moje ${p}`, codes);
  for (const [name, value] of Object.entries(fields)) {
    if (CATALOG_FIELDS.has(name) || CONFIRMATION_NAMES.has(name) || ROUTE_FIELDS.has(name) || HIDDEN_FIELDS.has(name)) continue;
    add('other', name, value);
  }
  return out;
}

export function contactChanges(before: Partial<Contact>, after: Partial<Contact>, programs: readonly ProgramInfo[] = []): Fact[] {
  const a = contactFacts(before, programs);
  const b = contactFacts(after, programs);
  const old = new Map(a.map((f) => [factKey(f), f.value]));
  const now = new Set(b.map(factKey));
  return [...b.filter((f) => old.get(factKey(f)) !== f.value), ...a.filter((f) => !now.has(factKey(f)))];
}

export function changeSummary(changes: readonly Fact[], most = 3): string {
  const labels = [...new Set(changes.map((c) => c.label))];
  if (labels.length <= most) return labels.join(', ');
  return `${labels.slice(0, most).join(', ')} ${translate('i jeszcze {0}', { 0: labels.length - most })}`;
}

export interface SignedEvent {
  body: {
    event_id: string;
    device_id: string;
    sequence: number;
    timestamp: string;
    payload: { kind: string; qso?: unknown };
  };
}

export interface HistoryEntry {
  event: SignedEvent['body'];
  what: string;
  qso?: Contact;
}

export function changeHistory(events: readonly SignedEvent[], programs: readonly ProgramInfo[] = []): HistoryEntry[] {
  const sorted = [...events].sort((x, y) =>
    x.body.timestamp < y.body.timestamp ? -1 : x.body.timestamp > y.body.timestamp ? 1 : x.body.sequence - y.body.sequence,
  );
  const out: HistoryEntry[] = [];
  let previous: Contact | undefined;
  for (const e of sorted) {
    const p = e.body.payload;
    if (p.kind === 'delete') {
      out.push({ event: e.body, what: translate('Przeniesiono do kosza') });
      continue;
    }
    const qso = withContactDefaults((p.qso ?? {}) as Qso);
    let what: string;
    if (!previous) what = translate('Utworzono wpis');
    else if (p.kind === 'restore') what = translate('Przywrócono z kosza');
    else {
      const changes = contactChanges(previous, qso, programs);
      what = changes.length ? `Zmieniono: ${changeSummary(changes)}` : translate('Zapisano bez zmian treści');
    }
    out.push({ event: e.body, what, qso });
    previous = qso;
  }
  return out.reverse();
}

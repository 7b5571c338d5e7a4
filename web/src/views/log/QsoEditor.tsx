// The contact editor: a working copy of one contact, change marks against
// its base, the kept fields it has no inputs for, and the discard question.
// It sends nothing itself; the caller's onSave does.
import { Fragment, useEffect, useId, useMemo, useRef, useState, type FormEvent, type ReactNode } from 'react';
import { flushSync } from 'react-dom';

import { errorText, withContactDefaults, type Contact } from '../../bridge';
import { formatLocator } from '../../geo/locator';
import { translate } from '../../i18n';
import { readStorage, writeStorage } from '../../storage';
import { formatMhz, formatMhzDotted, parseMhz, useVocabulary } from '../shared/vocabulary';
import { entityName } from '../shared/countries';
import { PropagationField } from '../shared/PropagationField';
import {
  changeSummary,
  contactChanges,
  factKey,
  fieldLabel,
  isConfirmed,
  keptFields,
  routeText,
  sentText,
  type Section,
} from './facts';
import { choicesWith, readStart, sentChoice, sentPatch, startText, submodeChoices, withBand, withFields, withFrequency, withMode } from './editing';
import type { ProgramInfo } from './layout';

export const SECTIONS_KEY = 'korvale.sections.v1';
type Collapsible = 'more-fields' | 'station' | 'kept-fields';

// Unreadable content reads as all closed; a refused write only forgets.
function readSections(): Record<string, boolean> {
  try {
    const value: unknown = JSON.parse(readStorage('local', SECTIONS_KEY) ?? '{}');
    return value && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, boolean>) : {};
  } catch {
    return {};
  }
}

// Changes under these labels sit in the compact form's "more fields".
const MORE_LABELS = ['Kraj', 'DXCC', 'Strefa CQ', 'Strefa ITU', 'IOTA', 'Stan / prowincja', 'Powiat / hrabstwo', 'Podemisja', 'Propagacja', 'Satelita'];

const CALL_PATTERN = '[A-Za-z0-9\\/]+';
const NO_PROGRAMS: readonly ProgramInfo[] = [];
const upper = (v: string) => v.toUpperCase();

export interface QsoEditorProps {
  initial: Contact;
  base?: Contact;
  programs?: readonly ProgramInfo[];
  title?: string;
  busy: boolean;
  onSave: (contact: Contact) => Promise<unknown>;
  onCancel: () => void;
  closeRequested?: boolean;
  onKeepEditing?: () => void;
  saveLabel?: string;
  compact?: boolean;
  cancelLabel?: string;
  beforeFooter?: ReactNode;
  footerStart?: ReactNode;
  beside?: readonly string[];
  equipment?: { rigs: readonly string[]; antennas: readonly string[] };
  onConfirm?: () => void;
  focusField?: boolean;
}

export function QsoEditor(props: QsoEditorProps) {
  const { compact = false, focusField = true } = props;
  const programs = props.programs ?? NO_PROGRAMS;
  const vocabulary = useVocabulary();
  const start = useMemo(() => withContactDefaults(props.initial), [props.initial]);
  const [copy, setCopy] = useState<Contact>(() => structuredClone(start));
  const [timeText, setTimeText] = useState(() => startText(props.initial.start_utc));
  const [freqText, setFreqText] = useState(() => (props.initial.frequency_hz == null ? '' : formatMhz(props.initial.frequency_hz)));
  const [freqFocused, setFreqFocused] = useState(false);
  const [error, setError] = useState('');
  const [discarding, setDiscarding] = useState(false);
  const [stored, setStored] = useState(readSections);
  const [forced, setForced] = useState<ReadonlySet<Collapsible>>(new Set());
  const invalidSections = useRef(new Set<Collapsible>());
  const form = useRef<HTMLFormElement>(null);
  const timeInput = useRef<HTMLInputElement>(null);
  const lists = useId();

  const changed = JSON.stringify(copy) !== JSON.stringify(start);
  const changes = useMemo(() => (props.base ? contactChanges(props.base, copy, programs) : []), [props.base, copy, programs]);
  const changedKeys = new Set(changes.map(factKey));
  const allowed = !props.base || changes.length > 0;
  const listener = copy.fields?.SWL === 'Y';
  const fields = copy.fields ?? {};

  const moreLabels = MORE_LABELS.map((l) => translate(l));
  const touchesMore = changes.some((c) => c.section === 'confirmations' || c.section === 'station' || moreLabels.includes(c.label));
  // Opens without being stored; closing it by hand is then the operator's.
  useEffect(() => {
    if (touchesMore) setForced((f) => new Set(f).add('more-fields'));
  }, [touchesMore]);

  const focusCall = () => form.current?.querySelector<HTMLInputElement>('input[name="call"]')?.focus();
  useEffect(() => {
    if (focusField) focusCall();
    else form.current?.focus({ preventScroll: true });
  }, []); // only when the editor opens

  // A time that matches the form but names no real instant fails as well.
  useEffect(() => {
    timeInput.current?.setCustomValidity(readStart(timeText) ? '' : translate('Data i czas UTC, np. 2026-09-17 21:01:00'));
  }, [timeText]);

  const leave = () => (changed ? setDiscarding(true) : props.onCancel());
  useEffect(() => {
    if (props.closeRequested) leave();
  }, [props.closeRequested]); // answered once, when the request arrives

  const keepEditing = () => {
    setDiscarding(false);
    props.onKeepEditing?.();
    requestAnimationFrame(focusCall);
  };

  const set = (patch: Partial<Contact>) => setCopy((c) => ({ ...c, ...patch }));
  const setFields = (patch: Record<string, string>) => setCopy((c) => withFields(c, patch));
  const field = (name: string) => fields[name] ?? '';

  const isOpen = (name: Collapsible) => !!stored[name] || forced.has(name);
  const toggle = (name: Collapsible) => {
    const next = { ...stored, [name]: !isOpen(name) };
    setStored(next);
    writeStorage('local', SECTIONS_KEY, JSON.stringify(next));
    setForced((f) => {
      const rest = new Set(f);
      rest.delete(name);
      return rest;
    });
  };

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (!allowed || props.busy || !form.current) return;
    invalidSections.current.clear();
    if (!form.current.checkValidity()) {
      const closed = [...invalidSections.current].filter((s) => !isOpen(s));
      if (closed.length) flushSync(() => setForced((f) => new Set([...f, ...closed])));
      form.current.reportValidity();
      return;
    }
    setError('');
    try {
      await props.onSave(copy);
    } catch (err) {
      setError(errorText(err));
    }
  };

  const marked = (keys: readonly string[]) => keys.some((k) => changedKeys.has(k));
  const key = (section: Section, label: string) => `${section}:${translate(label)}`;

  // A labelled input, marked when a fact it shows is among the changes.
  const edit = (label: string, facts: readonly string[], input: ReactNode, wide = false) => (
    <label className={`edit-field${wide ? ' wide' : ''}${marked(facts) ? ' is-changed' : ''}`}>
      <span>{label}</span>
      {input}
    </label>
  );

  const textField = (
    label: string,
    section: Section,
    name: string,
    extra: { maxLength?: number; transform?: (v: string) => string; list?: string; placeholder?: string; mono?: boolean } = {},
  ) =>
    edit(
      translate(label),
      [key(section, label)],
      <input
        name={name}
        className={extra.mono ? 'mono' : undefined}
        value={field(name)}
        maxLength={extra.maxLength ?? 128}
        list={extra.list}
        placeholder={extra.placeholder}
        onChange={(e) => setFields({ [name]: (extra.transform ?? ((v) => v))(e.currentTarget.value) })}
      />,
    );

  type Member = 'call' | 'rst_sent' | 'rst_rcvd' | 'gridsquare' | 'station_callsign' | 'operator' | 'my_gridsquare';
  // An input on one of the contact's own text members, shown under `shown`
  // and marked by the fact labelled `fact`.
  const member = (
    shown: string,
    fact: [Section, string],
    name: Member,
    extra: { maxLength: number; required?: boolean; pattern?: string; transform?: (v: string) => string; placeholder?: string },
  ) =>
    edit(
      translate(shown),
      [key(...fact)],
      <input
        name={name}
        className="mono"
        value={copy[name]}
        maxLength={extra.maxLength}
        required={extra.required}
        pattern={extra.pattern}
        placeholder={extra.placeholder}
        onChange={(e) => set({ [name]: (extra.transform ?? ((v) => v))(e.currentTarget.value) })}
      />,
    );

  // The linked country name and DXCC code; a known code names its entity.
  const countryPair = (own: boolean) => {
    const [country, dxcc] = own ? ['MY_COUNTRY', 'MY_DXCC'] : ['COUNTRY', 'DXCC'];
    const section: Section = own ? 'station' : 'remote';
    const keys = own ? [key(section, 'Mój kraj'), key(section, 'Mój DXCC')] : [key(section, 'Kraj'), key(section, 'DXCC')];
    return (
      <div className={`country-pair${marked(keys) ? ' is-changed' : ''}`}>
        {edit(
          translate(own ? 'Mój kraj / podmiot DXCC' : 'Kraj / podmiot DXCC'),
          keys,
          <input
            name={country}
            maxLength={128}
            placeholder={translate('Szukaj, np. Poland / Polska')}
            value={field(country)}
            onChange={(e) => setFields({ [country]: e.currentTarget.value })}
          />,
        )}
        {edit(
          compact ? 'DXCC' : translate(own ? 'Mój kod DXCC' : 'Kod DXCC'),
          keys,
          <input
            name={dxcc}
            className="mono"
            inputMode="numeric"
            maxLength={3}
            pattern="[0-9]{1,3}"
            placeholder={translate('np. 269')}
            value={field(dxcc)}
            onChange={(e) => {
              const code = e.currentTarget.value;
              const name = code ? entityName(code) : '';
              setFields(name ? { [dxcc]: code, [country]: name.toUpperCase() } : { [dxcc]: code });
            }}
          />,
        )}
      </div>
    );
  };

  // References of one side, shown as they are: the shared reference inputs
  // of the entry line take this place once they land.
  const referenceSlot = (side: 'local' | 'remote') => {
    const refs = copy.references.filter((r) => r.side === side);
    if (refs.length === 0) return null;
    return (
      <p className="reference-slot" data-slot={`references-${side}`}>
        {refs.map((r) => `${r.program} ${r.code}`).join(' · ')}
      </p>
    );
  };

  const callInput = member('Znak', ['remote', 'Znak'], 'call', { maxLength: 32, required: true, pattern: CALL_PATTERN, transform: upper });

  const reports = listener ? (
    <>
      {member(compact ? 'RST' : 'Raport', ['contact', 'Raport'], 'rst_sent', { maxLength: 32 })}
      {edit(
        translate('QSO z'),
        [key('contact', 'QSO z')],
        <input
          name="APP_KORVALE_SWL_WITH"
          className="mono"
          maxLength={32}
          pattern={CALL_PATTERN}
          placeholder="DL1ABC"
          value={field('APP_KORVALE_SWL_WITH')}
          onChange={(e) => setFields({ APP_KORVALE_SWL_WITH: upper(e.currentTarget.value) })}
        />,
      )}
    </>
  ) : (
    <>
      {member(compact ? 'RST w.' : 'Raport wysłany', ['contact', 'Raport wysłany'], 'rst_sent', { maxLength: 32 })}
      {member(compact ? 'RST o.' : 'Raport odebrany', ['contact', 'Raport odebrany'], 'rst_rcvd', { maxLength: 32 })}
    </>
  );

  const modeSelect = edit(
    translate(compact ? 'Em.' : 'Emisja'),
    [key('contact', 'Emisja')],
    <select name="mode" required value={copy.mode} onChange={(e) => {
        const mode = e.currentTarget.value;
        setCopy((c) => withMode(c, mode, vocabulary));
      }}>
      <option value="">—</option>
      {choicesWith(copy.mode, vocabulary.modes).map((m) => (
        <option key={m} value={m}>
          {m}
        </option>
      ))}
    </select>,
  );

  const timeField = edit(
    translate(compact ? 'Data · UTC' : 'Data i czas UTC'),
    [key('contact', 'Data i czas UTC')],
    <input
      ref={timeInput}
      name="start_utc"
      className="mono"
      value={timeText}
      maxLength={19}
      required
      placeholder="2026-09-17 21:01:00"
      title={translate('Data i czas UTC, np. 2026-09-17 21:01:00')}
      pattern="\d{4}-\d{2}-\d{2}[ T]\d{2}:\d{2}(:\d{2})?"
      onChange={(e) => {
        const text = e.currentTarget.value;
        setTimeText(text);
        const utc = readStart(text);
        if (utc) set({ start_utc: utc });
      }}
    />,
  );

  const bandSelect = edit(
    translate('Pasmo'),
    [key('contact', 'Pasmo')],
    <select
      name="band"
      required
      value={copy.band}
      onChange={(e) => {
        const next = withBand(copy, e.currentTarget.value, freqText, vocabulary);
        setFreqText(next.text);
        setCopy(next.contact);
      }}
    >
      <option value="">—</option>
      {choicesWith(
        copy.band,
        vocabulary.bands.map((b) => b.name),
      ).map((b) => (
        <option key={b} value={b}>
          {b}
        </option>
      ))}
    </select>,
  );

  const readHz = parseMhz(freqText);
  const frequencyInput = edit(
    compact ? 'MHz' : translate('Częstotliwość [MHz]'),
    [key('contact', 'Częstotliwość')],
    <input
      name="frequency"
      className="mono"
      inputMode="decimal"
      placeholder="14.250"
      value={freqFocused || readHz === null ? freqText : formatMhzDotted(readHz)}
      pattern="\d+([.,]\d+)?|\d+\.\d{3}\.\d{1,3}"
      onFocus={() => setFreqFocused(true)}
      onBlur={() => {
        setFreqFocused(false);
        if (readHz !== null) setFreqText(formatMhz(readHz));
      }}
      onChange={(e) => {
        const text = e.currentTarget.value;
        setFreqText(text);
        setCopy((c) => withFrequency(c, text, vocabulary));
      }}
    />,
  );

  const submodes = submodeChoices(copy, vocabulary);
  const submodeSelect = edit(
    translate('Podemisja'),
    [key('contact', 'Podemisja')],
    <select name="submode" value={copy.submode} disabled={submodes.length === 0} onChange={(e) => set({ submode: e.currentTarget.value })}>
      <option value="">—</option>
      {submodes.map((s) => (
        <option key={s} value={s}>
          {s}
        </option>
      ))}
    </select>,
  );

  // The shared field hands back the whole map; only what it changed is
  // merged, so that a cleared satellite is removed.
  const replaceFields = (next: Record<string, string>) => {
    const patch: Record<string, string> = {};
    for (const name of new Set([...Object.keys(fields), ...Object.keys(next)])) {
      if ((fields[name] ?? '') !== (next[name] ?? '')) patch[name] = next[name] ?? '';
    }
    setFields(patch);
  };
  const propagationFacts = [key('contact', 'Propagacja'), key('contact', 'Satelita'), key('contact', 'Tryb satelity')];
  const propagation = (
    <div className={`propagation-slot${marked(propagationFacts) ? ' is-changed' : ''}`}>
      <PropagationField fields={fields} labelled disabled={props.busy} onChange={replaceFields} />
    </div>
  );

  const remoteDetails = (
    <>
      {countryPair(false)}
      {textField('Strefa CQ', 'remote', 'CQZ', { maxLength: 2, transform: upper, mono: true })}
      {textField('Strefa ITU', 'remote', 'ITUZ', { maxLength: 2, transform: upper, mono: true })}
      {textField('IOTA', 'remote', 'IOTA', { maxLength: 6, transform: upper, mono: true })}
      {textField('Stan / prowincja', 'remote', 'STATE', { maxLength: 64 })}
      {textField('Powiat / hrabstwo', 'remote', 'CNTY', { maxLength: 64 })}
      {edit(
        'E-mail',
        [key('remote', 'E-mail')],
        <input name="EMAIL" maxLength={128} value={field('EMAIL')} onChange={(e) => setFields({ EMAIL: e.currentTarget.value.trim() })} />,
      )}
    </>
  );

  const notes = (
    <>
      {edit(
        translate('Notatka'),
        [key('note', 'Notatka')],
        <textarea name="comment" maxLength={4096} value={copy.comment} onChange={(e) => set({ comment: e.currentTarget.value })} />,
        true,
      )}
      {('NOTES' in (start.fields ?? {}) || 'NOTES' in fields) &&
        edit(
          translate('Notatka z pliku'),
          [key('note', 'Notatka z pliku')],
          <textarea name="NOTES" maxLength={4096} value={field('NOTES')} onChange={(e) => setFields({ NOTES: e.currentTarget.value })} />,
          true,
        )}
    </>
  );

  const confirmations = (
    <Confirmations
      fields={fields}
      marked={(label) => marked([key('confirmations', label)])}
      beside={props.beside}
      busy={props.busy}
      unsaved={props.base ? changes.length > 0 : changed}
      onConfirm={props.onConfirm}
      onFields={setFields}
    />
  );

  const stationPattern = listener ? '[A-Z0-9\\/\\-]+' : '[A-Z0-9\\/]+';
  const myGrid = formatLocator(copy.my_gridsquare.trim());
  const kept = keptFields(copy);

  const collapsible = (name: Collapsible, summary: ReactNode, body: ReactNode) => (
    <details className={`editor-section ${name}`} data-section={name} open={isOpen(name)}>
      <summary
        onClick={(e) => {
          e.preventDefault();
          toggle(name);
        }}
      >
        {summary}
      </summary>
      {body}
    </details>
  );

  const station = collapsible(
    'station',
    <>
      {translate('Moja stacja')}
      <span className="summary-hint">
        {' '}
        {copy.station_callsign}
        {myGrid && ` · ${myGrid}`}
      </span>
    </>,
    <div className="edit-grid">
      {member('Mój znak', ['station', 'Mój znak'], 'station_callsign', { maxLength: 32, required: true, pattern: stationPattern, transform: upper })}
      {member('Operator', ['station', 'Operator'], 'operator', { maxLength: 32, required: true, pattern: stationPattern, transform: upper })}
      {member('Mój lokator', ['station', 'Mój lokator'], 'my_gridsquare', { maxLength: 8, transform: formatLocator })}
      {textField('Moc [W]', 'station', 'TX_PWR')}
      {textField('Mój sprzęt', 'station', 'MY_RIG', { list: `${lists}-rigs` })}
      {textField('Moja antena', 'station', 'MY_ANTENNA', { list: `${lists}-antennas` })}
      {textField('QTH stacji', 'station', 'MY_CITY')}
      {textField('Moje imię', 'station', 'MY_NAME')}
      {countryPair(true)}
      {referenceSlot('local')}
      <datalist id={`${lists}-rigs`}>
        {(props.equipment?.rigs ?? []).map((r) => (
          <option key={r} value={r} />
        ))}
      </datalist>
      <datalist id={`${lists}-antennas`}>
        {(props.equipment?.antennas ?? []).map((a) => (
          <option key={a} value={a} />
        ))}
      </datalist>
    </div>,
  );

  const keptSection =
    kept.length > 0 &&
    collapsible(
      'kept-fields',
      <>
        {translate('Pola bez edycji (')}
        {kept.length})
      </>,
      <>
        <dl className="kept-list">
          {kept.map(([name, value]) => (
            <div key={name}>
              <dt>{fieldLabel(name)}</dt>
              <dd>{value}</dd>
            </div>
          ))}
        </dl>
        <p className="hint">{translate('Zostaną zapisane bez zmian.')}</p>
      </>,
    );

  const gridInput = member('Lokator', ['remote', 'Lokator'], 'gridsquare', { maxLength: 8, transform: formatLocator });

  return (
    <form
      ref={form}
      noValidate
      tabIndex={-1}
      className={`qso-editor${compact ? ' compact' : ''}`}
      aria-label={props.title ?? translate('Edycja łączności')}
      onSubmit={(e) => void submit(e)}
      onInvalidCapture={(e) => {
        const section = (e.target as Element).closest<HTMLElement>('details[data-section]')?.dataset.section;
        if (section) invalidSections.current.add(section as Collapsible);
      }}
      onKeyDown={(e) => {
        if (e.key === 'Escape') {
          e.preventDefault();
          e.stopPropagation();
          if (discarding) keepEditing();
          else leave();
        } else if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) {
          e.preventDefault();
          if (allowed && !props.busy) form.current?.requestSubmit();
        }
      }}
    >
      <fieldset className="editor-body" disabled={props.busy}>
        {compact ? (
          <>
            <div className="edit-row first">
              {callInput}
              {reports}
              {modeSelect}
            </div>
            <div className="edit-row when">
              {timeField}
              {bandSelect}
              {frequencyInput}
            </div>
            <div className="edit-row">
              {textField('QTH', 'remote', 'QTH')}
              {gridInput}
              {textField('Imię', 'remote', 'NAME')}
            </div>
            {notes}
            {referenceSlot('remote')}
            {collapsible(
              'more-fields',
              translate('Więcej pól'),
              <>
                <div className="edit-grid">
                  {remoteDetails}
                  {submodeSelect}
                </div>
                {propagation}
                <h3 className="editor-heading">{translate('Potwierdzenia')}</h3>
                {confirmations}
              </>,
            )}
          </>
        ) : (
          <>
            <fieldset className="editor-section">
              <legend>{translate('Korespondent')}</legend>
              <div className="edit-grid">
                {callInput}
                {textField('Imię', 'remote', 'NAME')}
                {textField('QTH', 'remote', 'QTH')}
                {gridInput}
                {remoteDetails}
              </div>
              {referenceSlot('remote')}
            </fieldset>
            <fieldset className="editor-section">
              <legend>{translate('Łączność')}</legend>
              <div className="edit-grid">
                {timeField}
                {bandSelect}
                {modeSelect}
                {frequencyInput}
                {submodeSelect}
                {reports}
              </div>
              {propagation}
            </fieldset>
            <fieldset className="editor-section">
              <legend>{translate('Notatka')}</legend>
              {notes}
            </fieldset>
            <fieldset className="editor-section">
              <legend>{translate('Potwierdzenia')}</legend>
              {confirmations}
            </fieldset>
          </>
        )}
        {station}
        {keptSection}
        {error && (
          <p className="editor-error" role="alert">
            {error}
          </p>
        )}
        {props.beforeFooter}
        <footer className="editor-footer">
          {discarding ? (
            <>
              <span className="discard-question">{translate('Odrzucić zmiany?')}</span>
              <button type="button" autoFocus onClick={keepEditing}>
                {translate('Wróć do wpisu')}
              </button>
              <button type="button" className="danger" onClick={props.onCancel}>
                {translate('Odrzuć zmiany')}
              </button>
            </>
          ) : (
            <>
              {props.footerStart}
              {props.base && (
                <span className="change-status" role="status">
                  {changes.length ? `Zmiany: ${changeSummary(changes)}` : translate('Brak zmian')}
                </span>
              )}
              <button type="button" onClick={leave}>
                {props.cancelLabel ?? translate('Anuluj')}
              </button>
              <button type="submit" className="primary" title="Ctrl+Enter" disabled={!allowed}>
                {props.busy ? translate('Zapisywanie…') : (props.saveLabel ?? translate('Zapisz zmiany'))}
              </button>
            </>
          )}
        </footer>
      </fieldset>
    </form>
  );
}

const RECEIVED: ReadonlyArray<readonly [string, string, string]> = [
  ['QSL_RCVD', 'Q', 'Karta QSL'],
  ['LOTW_QSL_RCVD', 'L', 'LoTW'],
  ['EQSL_QSL_RCVD', 'e', 'eQSL'],
];

// The note beside a received status other than Y and N.
function statusNote(value: string): string {
  switch (value) {
    case 'V':
      return translate('zweryfikowana');
    case 'R':
      return translate('zażądano');
    case 'I':
      return translate('nieważna');
    default:
      return value;
  }
}

function Confirmations(props: {
  fields: Readonly<Record<string, string>>;
  marked: (label: string) => boolean;
  beside?: readonly string[];
  busy: boolean;
  unsaved: boolean;
  onConfirm?: () => void;
  onFields: (patch: Record<string, string>) => void;
}) {
  const { fields } = props;
  const value = (name: string) => (fields[name] ?? '').trim().toUpperCase();
  const sent = sentChoice(fields);
  const sentVia = value('QSL_SENT_VIA');
  const routeIn = value('QSL_RCVD_VIA');
  const row = (mark: string, lit: boolean, name: string, changed: boolean, body: ReactNode, className = '') => (
    <li className={`confirmation-row${className}${changed ? ' is-changed' : ''}`}>
      <span className={`confirm-mark${lit ? ' lit' : ''}`} aria-hidden="true">
        {mark}
      </span>
      <span className="confirm-name">{name}</span>
      {body}
    </li>
  );
  return (
    <div className="confirmations">
      <ul aria-label={translate('Potwierdzenia tej łączności')}>
        {RECEIVED.map(([field, mark, label]) => {
          const status = value(field);
          const on = isConfirmed(status);
          const card = field === 'QSL_RCVD';
          const caption = translate(card ? 'otrzymana' : 'potwierdzona');
          const name = translate(label);
          return (
            <Fragment key={field}>
              {row(
                mark,
                on,
                name,
                props.marked(name),
                <>
                  <label className="confirm-check">
                    <input
                      type="checkbox"
                      checked={on}
                      aria-label={`${name}: ${caption}`}
                      onChange={(e) =>
                        props.onFields(
                          e.currentTarget.checked ? { [field]: 'Y' } : card ? { [field]: 'N', QSL_RCVD_VIA: '' } : { [field]: 'N' },
                        )
                      }
                    />
                    {caption}
                  </label>
                  {status && status !== 'Y' && status !== 'N' && (
                    <span className="hint">{card ? `(${statusNote(status)})` : statusNote(status)}</span>
                  )}
                  {card && on && (
                    <label className="confirm-route">
                      <span>{translate('Karta otrzymana przez')}</span>
                      <select value={routeIn} onChange={(e) => props.onFields({ QSL_RCVD_VIA: e.currentTarget.value })}>
                        <option value="">—</option>
                        <option value="B">{translate('biuro')}</option>
                        <option value="D">direct</option>
                        {routeIn && routeIn !== 'B' && routeIn !== 'D' && <option value={routeIn}>{routeText(routeIn)}</option>}
                      </select>
                    </label>
                  )}
                </>,
              )}
              {card &&
                row(
                  '',
                  sent === 'Y' || sent === 'YB' || sent === 'YD',
                  translate('Moja karta'),
                  props.marked(translate('Moja karta QSL')),
                  <select
                    aria-label={translate('Moja karta QSL')}
                    value={sent}
                    onChange={(e) => props.onFields(sentPatch(e.currentTarget.value, fields))}
                  >
                    <option value={sent ? 'N' : ''}>{translate('Nie wysłana')}</option>
                    <option value="Q">{translate('Do wysłania')}</option>
                    <option value="YB">{translate('Wysłana przez biuro')}</option>
                    <option value="YD">{translate('Wysłana direct')}</option>
                    {sent === 'Y' && <option value="Y">{sentVia ? `${translate('Wysłana')} · ${routeText(sentVia)}` : translate('Wysłana')}</option>}
                    {sent && !['N', 'Q', 'Y', 'YB', 'YD'].includes(sent) && <option value={sent}>{sentText(sent)}</option>}
                  </select>,
                  ' sent',
                )}
            </Fragment>
          );
        })}
        {props.beside &&
          (
            [
              ['R', 'QRZ', 'QRZ', translate('ustala korvale z QRZ')],
              ['P', translate('Plik QSL'), 'Plik', translate('ustala korvale z pliku QSL')],
            ] as const
          ).map(([mark, name, tag, note]) => {
            const has = props.beside!.includes(tag);
            return (
              <Fragment key={tag}>
                {row(
                  mark,
                  has,
                  name,
                  false,
                  <>
                    <span>{has ? translate('potwierdzona') : '—'}</span>
                    <span className="hint">{note}</span>
                  </>,
                  ' learned',
                )}
              </Fragment>
            );
          })}
      </ul>
      <label className={`edit-field${props.marked('QSL via') ? ' is-changed' : ''}`}>
        <span>QSL via</span>
        <input
          name="QSL_VIA"
          className="mono"
          maxLength={64}
          value={fields.QSL_VIA ?? ''}
          onChange={(e) => props.onFields({ QSL_VIA: e.currentTarget.value.toUpperCase() })}
        />
      </label>
      {props.onConfirm && (
        <button
          type="button"
          disabled={props.busy || props.unsaved}
          title={props.unsaved ? translate('Najpierw zapisz zmiany.') : undefined}
          onClick={props.onConfirm}
        >
          {translate('Potwierdzenia…')}
        </button>
      )}
    </div>
  );
}

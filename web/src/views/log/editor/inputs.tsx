// The inputs of the contact editor, built once per render and placed by the
// compact or the full layout.
import { translate } from '../../../i18n';
import { formatMhz, formatMhzDotted, parseMhz } from '../../shared/vocabulary';
import { PropagationField } from '../../shared/PropagationField';
import { formatLocator } from '../../../geo/locator';
import { CALL_PATTERN } from '../../shared/entry';
import { choicesWith, readStart, submodeChoices, withBand, withFrequency, withMode } from '../editing';
import { fieldLabel, keptFields } from '../facts';
import { Confirmations } from './Confirmations';
import type { FieldKit } from './fields';
import type { QsoEditorProps } from './props';
import type { QsoEditorState } from './useQsoEditor';

const upper = (v: string) => v.toUpperCase();

export function editorInputs(editor: QsoEditorState, kit: FieldKit, props: QsoEditorProps, lists: string) {
  const { compact = false } = props;
  return {
    ...contactInputs(editor, kit, compact),
    ...frequencyInputs(editor, kit, compact),
    ...detailInputs(editor, kit, props),
    ...stationInputs(editor, kit, props, lists),
  };
}

// Whom the contact was with, its reports, its mode and its time.
function contactInputs(editor: QsoEditorState, kit: FieldKit, compact: boolean) {
  const { copy, setCopy, set, setFields, vocabulary, timeText, setTimeText, timeInput } = editor;
  const { key, field, edit, member } = kit;
  const listener = copy.fields?.SWL === 'Y';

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
    <select
      name="mode"
      required
      value={copy.mode}
      onChange={(e) => {
        const mode = e.currentTarget.value;
        setCopy((c) => withMode(c, mode, vocabulary));
      }}
    >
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

  const gridInput = member('Lokator', ['remote', 'Lokator'], 'gridsquare', { maxLength: 8, transform: formatLocator });

  return { callInput, reports, modeSelect, timeField, gridInput };
}

function frequencyInputs(editor: QsoEditorState, kit: FieldKit, compact: boolean) {
  const { copy, setCopy, set, vocabulary, freqText, setFreqText, freqFocused, setFreqFocused } = editor;
  const { key, edit } = kit;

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

  return { bandSelect, frequencyInput, submodeSelect };
}

// Propagation, the other station's details, the notes and the confirmations.
function detailInputs(editor: QsoEditorState, kit: FieldKit, props: QsoEditorProps) {
  const { copy, set, setFields } = editor;
  const { marked, key, field, edit, textField, countryPair } = kit;
  const fields = copy.fields ?? {};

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
      {('NOTES' in (editor.start.fields ?? {}) || 'NOTES' in fields) &&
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
      unsaved={props.base ? editor.changes.length > 0 : editor.changed}
      onConfirm={props.onConfirm}
      onFields={setFields}
    />
  );

  return { propagation, remoteDetails, notes, confirmations };
}

// The own station, and the fields kept without an input.
function stationInputs(editor: QsoEditorState, kit: FieldKit, props: QsoEditorProps, lists: string) {
  const { copy } = editor;
  const { member, textField, countryPair, referenceSlot, collapsible } = kit;
  const listener = copy.fields?.SWL === 'Y';

  const stationPattern = listener ? '[A-Z0-9\\/\\-]+' : '[A-Z0-9\\/]+';
  const myGrid = formatLocator(copy.my_gridsquare.trim());
  const kept = keptFields(copy);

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

  return { station, keptSection };
}

// The equipment controls: the belt's combo of a typed name and a list, and
// the work profile's equipment editor with its copy from another profile.
import { useEffect, useState } from 'react';

import { equipmentSources } from '../../bridge';
import { useLatestOperation } from '../../hooks/useOperation';
import { translate } from '../../i18n';
import { useVocabulary } from '../shared/vocabulary';
import {
  AUTO,
  connectionsPreview,
  copyHardware,
  copyRadio,
  copySources,
  equipmentOf,
  equipmentPreview,
  MAX_ANTENNAS,
  MAX_RADIOS,
  sourceGroups,
  sourceValue,
  typedPower,
  withEquipment,
  type EquipmentSource,
  type Hardware,
  type RadioEquipment,
} from './equipment.ts';
import type { Operating } from './workLogic';

export function EquipmentCombo(props: {
  label: string;
  chooseLabel: string;
  title?: string;
  value: string;
  choices: string[];
  selection?: string;
  autoLabel?: string;
  disabled: boolean;
  field: string;
  onType: (value: string) => void;
  onChoose: (value: string) => void;
}) {
  const selection = props.selection ?? props.value;
  const auto = props.autoLabel !== undefined && selection === AUTO;
  const custom = !auto && props.value !== '' && !props.choices.includes(props.value);
  return (
    <span className="equipment-combo" title={props.title}>
      <input
        aria-label={props.label}
        maxLength={128}
        autoComplete="off"
        autoCorrect="off"
        autoCapitalize="off"
        spellCheck={false}
        data-equipment-edit={props.field}
        value={props.value}
        disabled={props.disabled}
        onChange={(e) => props.onType(e.currentTarget.value)}
      />
      <select aria-label={props.chooseLabel} value={selection} disabled={props.disabled} onChange={(e) => props.onChoose(e.currentTarget.value)}>
        {props.autoLabel !== undefined && <option value={AUTO}>{props.autoLabel}</option>}
        {props.value === '' && !auto && <option value="">—</option>}
        {custom && (
          <option value={props.value}>
            {props.value} · {translate('własny wpis')}
          </option>
        )}
        {props.choices.map((c) => (
          <option key={c} value={c}>
            {c}
          </option>
        ))}
      </select>
    </span>
  );
}

const bandsText = (bands: string[]) => (bands.length ? bands.join(' · ') : translate('Wszystkie pasma'));

export function ProfileEquipment(props: {
  value: Operating;
  onChange: (operating: Operating) => void;
  hardware: Hardware | null;
  onHardware: (hardware: Hardware | null) => void;
  currentProfile: string | null;
}) {
  const { value } = props;
  const radios = equipmentOf(value);
  const vocabulary = useVocabulary();
  const [open, setOpen] = useState<number | null>(null);
  const [picker, setPicker] = useState<Picker | null>(null);
  const [copying, setCopying] = useState(false);
  const allAntennas = [...new Set(radios.flatMap((r) => r.antennas.map((a) => a.name)).filter(Boolean))];

  const change = (next: RadioEquipment[]) => props.onChange(withEquipment(value, next));
  const editRadio = (i: number, edit: (r: RadioEquipment) => RadioEquipment) => change(radios.map((r, j) => (j === i ? edit(r) : r)));
  const editAntennas = (i: number, edit: (a: RadioEquipment['antennas']) => RadioEquipment['antennas']) =>
    editRadio(i, (r) => ({ ...r, antennas: edit(r.antennas) }));
  const remove = (i: number) => {
    setOpen(null);
    setPicker(null);
    change(radios.filter((_, j) => j !== i));
  };

  return (
    <section className="profile-equipment" aria-label={translate('Sprzęt profilu')}>
      <div className="equipment-head">
        <h4 title={translate('Pierwszy transceiver jest domyślny.')}>{translate('Sprzęt')}</h4>
        {!copying && (
          <button type="button" className="quiet" onClick={() => setCopying(true)}>
            {translate('Kopiuj konfigurację')}
          </button>
        )}
      </div>
      {copying && (
        <CopyPanel
          currentProfile={props.currentProfile}
          onCancel={() => setCopying(false)}
          onUse={(source, withConnections) => {
            props.onChange(withEquipment(value, source.equipment.map(copyRadio), source.tx_pwr, source.my_antenna));
            props.onHardware(withConnections ? copyHardware(source.hardware) : null);
            setOpen(null);
            setPicker(null);
            setCopying(false);
          }}
        />
      )}
      {props.hardware && (
        <p className="hint equipment-copied">
          {translate('CAT i rotor zostaną skopiowane przy zapisie profilu.')}{' '}
          <button type="button" className="quiet" onClick={() => props.onHardware(null)}>
            {translate('Pomiń połączenia')}
          </button>
        </p>
      )}
      {radios.length > 0 ? (
        <div className="equipment-radios">
          <div className="equipment-row equipment-header" aria-hidden="true">
            <span>{translate('Transceiver')}</span>
            <span>{translate('Moc [W]')}</span>
            <span>{translate('Anteny')}</span>
          </div>
          {radios.map((radio, i) => (
            <EquipmentRadio
              key={i}
              radio={radio}
              index={i}
              bands={vocabulary.bands}
              open={open === i}
              onOpen={() => {
                setOpen(open === i ? null : i);
                setPicker(null);
              }}
              picker={picker}
              onPicker={setPicker}
              onEdit={(edit) => editRadio(i, edit)}
              onAntennas={(edit) => editAntennas(i, edit)}
              onRemove={() => remove(i)}
            />
          ))}
          <datalist id="equipment-antenna-names">
            {allAntennas.map((a) => (
              <option key={a} value={a} />
            ))}
          </datalist>
        </div>
      ) : (
        <PlainEquipment value={value} onChange={props.onChange} />
      )}
      <button
        type="button"
        className="equipment-add"
        disabled={radios.length >= MAX_RADIOS}
        onClick={() => {
          change([...radios, { name: '', power: value.tx_pwr, antennas: [] }]);
          setOpen(radios.length);
          setPicker(null);
        }}
      >
        {translate('+ Dodaj transceiver')}
      </button>
    </section>
  );
}

// The antenna whose band picker is open.
interface Picker {
  radio: number;
  antenna: number;
}

type Antennas = RadioEquipment['antennas'];

type Bands = ReturnType<typeof useVocabulary>['bands'];

interface EquipmentRadioProps {
  radio: RadioEquipment;
  index: number;
  bands: Bands;
  open: boolean;
  onOpen: () => void;
  picker: Picker | null;
  onPicker: (picker: Picker | null) => void;
  onEdit: (edit: (r: RadioEquipment) => RadioEquipment) => void;
  onAntennas: (edit: (a: Antennas) => Antennas) => void;
  onRemove: () => void;
}

// One transceiver: its name and power, and when open its antennas.
function EquipmentRadio({ radio, index: i, bands, open, onOpen, picker, onPicker, onEdit, onAntennas, onRemove }: EquipmentRadioProps) {
  return (
    <div className="equipment-radio">
      <div className="equipment-row">
        <input
          required
          maxLength={128}
          aria-label={translate('Transceiver {0}', { 0: i + 1 })}
          placeholder="IC-7610"
          value={radio.name}
          onChange={(e) => {
            const name = e.currentTarget.value;
            onEdit((r) => ({ ...r, name }));
          }}
        />
        <input
          className="mono"
          maxLength={16}
          inputMode="decimal"
          aria-label={translate('Moc transceivera {0}', { 0: i + 1 })}
          value={radio.power}
          onChange={(e) => {
            const power = typedPower(e.currentTarget.value);
            if (power !== null) onEdit((r) => ({ ...r, power }));
          }}
        />
        <span className="equipment-antennas">{radio.antennas.map((a) => a.name).join(' · ') || '—'}</span>
        <button type="button" className="quiet" aria-label={translate('Anteny transceivera {0}', { 0: i + 1 })} aria-expanded={open} onClick={onOpen}>
          {open ? '▴' : '▾'}
        </button>
      </div>
      {open && (
        <div className="equipment-open">
          {radio.antennas.map((antenna, k) => (
            <EquipmentAntenna
              key={k}
              antenna={antenna}
              radio={i}
              index={k}
              bands={bands}
              picking={picker?.radio === i && picker.antenna === k}
              onPicker={onPicker}
              onAntennas={onAntennas}
            />
          ))}
          <div className="equipment-actions">
            <button
              type="button"
              disabled={radio.antennas.length >= MAX_ANTENNAS}
              onClick={() => onAntennas((list) => [...list, { name: '', bands: [] }])}
            >
              {translate('+ Dodaj antenę')}
            </button>
            <button type="button" className="danger subtle" onClick={onRemove}>
              {translate('Usuń transceiver')}
            </button>
          </div>
        </div>
      )}
    </div>
  );
}

interface EquipmentAntennaProps {
  antenna: Antennas[number];
  radio: number;
  index: number;
  bands: Bands;
  picking: boolean;
  onPicker: (picker: Picker | null) => void;
  onAntennas: (edit: (a: Antennas) => Antennas) => void;
}

// One antenna of a transceiver, with the picker of its bands.
function EquipmentAntenna({ antenna, radio: i, index: k, bands, picking, onPicker, onAntennas }: EquipmentAntennaProps) {
  const toggleBand = (band: string) =>
    onAntennas((list) =>
      list.map((a, j) => (j !== k ? a : { ...a, bands: a.bands.includes(band) ? a.bands.filter((b) => b !== band) : [...a.bands, band] })),
    );
  return (
    <div className="equipment-antenna">
      <div className="equipment-row">
        <input
          required
          maxLength={128}
          list="equipment-antenna-names"
          aria-label={translate('Antena {0} transceivera {1}', { 0: k + 1, 1: i + 1 })}
          value={antenna.name}
          onChange={(e) => {
            const name = e.currentTarget.value;
            onAntennas((list) => list.map((a, j) => (j === k ? { ...a, name } : a)));
          }}
        />
        <span className="equipment-bands">{bandsText(antenna.bands)}</span>
        <button
          type="button"
          aria-label={translate('Pasma anteny {0}', { 0: antenna.name })}
          aria-expanded={picking}
          onClick={() => onPicker(picking ? null : { radio: i, antenna: k })}
        >
          {translate('Pasma')}
        </button>
        <button
          type="button"
          className="quiet"
          aria-label={translate('Usuń antenę {0} transceivera {1}', { 0: k + 1, 1: i + 1 })}
          onClick={() => {
            onPicker(null);
            onAntennas((list) => list.filter((_, j) => j !== k));
          }}
        >
          ×
        </button>
      </div>
      {picking && (
        <div className="band-picker" role="group" aria-label={translate('Pasma anteny {0}', { 0: antenna.name })}>
          {bands.map((b) => (
            <button type="button" key={b.name} aria-pressed={antenna.bands.includes(b.name)} onClick={() => toggleBand(b.name)}>
              {b.name}
            </button>
          ))}
          <button
            type="button"
            aria-pressed={antenna.bands.length === 0}
            onClick={() => onAntennas((list) => list.map((a, j) => (j === k ? { ...a, bands: [] } : a)))}
          >
            {translate('Wszystkie pasma')}
          </button>
        </div>
      )}
    </div>
  );
}

// A profile without transceivers: its power and antenna as plain text.
function PlainEquipment({ value, onChange }: { value: Operating; onChange: (operating: Operating) => void }) {
  return (
    <div className="equipment-plain">
      <label>
        <span className="caption">{translate('Moc [W]')}</span>
        <input
          className="mono"
          inputMode="decimal"
          value={value.tx_pwr}
          onChange={(e) => onChange({ ...value, tx_pwr: e.currentTarget.value.replace(',', '.') })}
        />
      </label>
      <label>
        <span className="caption">{translate('Moja antena')}</span>
        <input maxLength={128} value={value.my_antenna} onChange={(e) => onChange({ ...value, my_antenna: e.currentTarget.value })} />
      </label>
    </div>
  );
}

function CopyPanel(props: {
  currentProfile: string | null;
  onCancel: () => void;
  onUse: (source: EquipmentSource, withConnections: boolean) => void;
}) {
  const [sources, setSources] = useState<EquipmentSource[] | null>(null);
  const { error, load, drop } = useLatestOperation<unknown>();
  const [chosen, setChosen] = useState('');
  const [connections, setConnections] = useState(false);
  useEffect(() => {
    void load(
      equipmentSources,
      (answer) => {
        const list = copySources(answer, props.currentProfile);
        setSources(list);
        setChosen(list[0] ? sourceValue(list[0]) : '');
      },
      { idle: true, keepError: true },
    );
    return drop;
  }, [props.currentProfile, load, drop]);
  const source = sources?.find((s) => sourceValue(s) === chosen) ?? null;
  return (
    <div className="copy-panel" role="group" aria-label={translate('Kopiuj konfigurację')}>
      {error ? (
        <p className="page-message error" role="alert">
          {error}
        </p>
      ) : sources === null ? (
        <p className="hint">{translate('Wczytywanie…')}</p>
      ) : sources.length === 0 ? (
        <p className="hint">{translate('Brak innych profili na tym komputerze.')}</p>
      ) : (
        <>
          <label>
            <span className="caption">{translate('Z dziennika i profilu')}</span>
            <select value={chosen} onChange={(e) => setChosen(e.currentTarget.value)}>
              {sourceGroups(sources).map((g) => (
                <optgroup key={g.logbook} label={g.name}>
                  {g.sources.map((s) => (
                    <option key={sourceValue(s)} value={sourceValue(s)}>
                      {s.profile_name}
                    </option>
                  ))}
                </optgroup>
              ))}
            </select>
          </label>
          {source && (
            <ul className="copy-preview">
              {equipmentPreview(source).map((line, i) => (
                <li key={i}>{line}</li>
              ))}
            </ul>
          )}
          <label className="check">
            <input type="checkbox" checked={connections} onChange={(e) => setConnections(e.currentTarget.checked)} />
            {translate('Zastąp także lokalne ustawienia CAT i rotora')}
          </label>
          {source && connections && (
            <ul className="copy-preview mono">
              {connectionsPreview(source.hardware).map((line, i) => (
                <li key={i}>{line}</li>
              ))}
            </ul>
          )}
        </>
      )}
      <p className="hint">{translate('Jednorazowa kopia konfiguracji. Znak, operator i lokalizacja pozostają z tego profilu.')}</p>
      <div className="copy-actions">
        <button type="button" onClick={props.onCancel}>
          {translate('Anuluj')}
        </button>
        <button type="button" className="primary" disabled={!source} onClick={() => source && props.onUse(source, connections)}>
          {translate('Użyj w profilu')}
        </button>
      </div>
    </div>
  );
}

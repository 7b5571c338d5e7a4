// The station controls in the header strip: the work-profile card, the
// activation counters, the VFO (band, frequency, mode), the radio with its
// power, and the antenna. The belt never asks the radio: the radio worker
// writes what the radio reports into the operating settings, and the belt
// follows them; only tuning goes the other way.
import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';

import type { PresetView } from '../../bridge/snapshot';
import type { VocabularyAnswer } from '../../bridge/work';
import { shortcutLabel, SHORTCUTS } from '../../components/shortcuts';
import { translate } from '../../i18n';
import {
  antennaInEffect,
  antennaList,
  antennaTitle,
  AUTO,
  autoLabel,
  beltResolution,
  beltWithChosenAntenna,
  beltWithRig,
  beltWithTypedAntenna,
  formatAge,
  resolveBelt,
  rigAddress,
  rigList,
  rigState,
  STALE_MINUTES,
  type RigView,
} from './equipment.ts';
import { EquipmentCombo } from './EquipmentControls';
import { ActivationBar } from './fields/ActivationBar';
import type { ActivationEntry } from './fields/marks';
import { formatLocator } from '../../geo/locator';
import { RotorControl } from './RotorControl';
import { SelfSpotButton } from './SelfSpotDialog';
import type { useRotorAndSelfSpot } from './useRotorAndSelfSpot';
import {
  bandOfFrequency,
  formatMhz,
  formatMhzDotted,
  frequencyInBand,
  frequencyWithinLimits,
  parseMhz,
  type Belt,
  type Operating,
} from './workLogic';

export interface TuneRequest {
  frequency_hz?: number;
  mode?: string;
}

const MINUTE_MS = 60_000;

function RigLink({ view }: { view: RigView }) {
  const status = view.status ?? {};
  const ok = !!status.connected && !status.error;
  const address = rigAddress(view);
  const tip = ok
    ? translate('Radio przez rigctld ({0}): {1}. Pasmo, częstotliwość i emisja idą z radia.', {
        0: address,
        1: `${status.frequency_hz != null ? `${formatMhzDotted(status.frequency_hz)} MHz` : '—'}${status.rig_mode ? ` ${status.rig_mode}` : ''}`,
      })
    : view.daemon?.message || status.error || translate('Łączenie z rigctld ({0})…', { 0: address });
  return (
    <span
      className={`rig-link ${ok ? 'ok' : status.error ? 'lost error' : 'lost'}`}
      role="img"
      aria-label={ok ? translate('Radio połączone') : translate('Radio niepołączone')}
      title={tip}
    />
  );
}

export interface StationBeltProps {
  belt: Belt;
  onBelt: (belt: Belt) => void;
  vocabulary: VocabularyAnswer;
  disabled: boolean;
  hasStation: boolean;
  operating: Operating | undefined;
  rig: RigView | undefined;
  onTune: (request: TuneRequest) => void;
  activity: { id: string; name: string } | null;
  presets: PresetView[];
  menuOpen: boolean;
  onMenu: () => void;
  busy: boolean;
  menu: ReactNode;
  confirm: ReactNode;
  activation?: readonly ActivationEntry[];
  outside?: ReturnType<typeof useRotorAndSelfSpot>;
}

export function StationBelt(props: StationBeltProps) {
  const { belt } = props;
  const [editing, setEditing] = useState(false);
  const hz = belt.frequency.trim() ? parseMhz(belt.frequency) : null;
  const radio = rigState(props.rig);
  const status: Partial<RigView['status']> = props.rig?.status ?? {};
  const { age, touch } = useBeltAge(belt);
  const byHand = !radio.inUse && props.hasStation;
  const stale = byHand && age >= STALE_MINUTES;
  const tile: BeltTile = { props, hz, radio, status, stale };

  return (
    <div className={`belt${props.outside?.rotor ? ' with-rotor' : ''}`} role="group" aria-label={translate('Stacja')}>
      <ProfileCard props={props} />
      <VfoTile tile={tile} editing={editing} setEditing={setEditing} touch={touch} />
      <RigTile tile={tile} editing={editing} byHand={byHand} age={age} />
      <AntennaTile props={props} />
      {props.outside?.rotor && <RotorControl {...props.outside.rotor} />}
    </div>
  );
}

// What the tiles read of the belt alike.
interface BeltTile {
  props: StationBeltProps;
  hz: number | null;
  radio: ReturnType<typeof rigState>;
  status: Partial<RigView['status']>;
  stale: boolean;
}

// By hand, the band and frequency age: the operator is reminded to check
// the radio still sits there. `touch` starts the age again.
function useBeltAge(belt: Belt) {
  const [touched, setTouched] = useState(() => Date.now());
  const [now, setNow] = useState(() => Date.now());
  const touch = () => {
    const t = Date.now();
    setTouched(t);
    setNow(t);
  };
  // eslint-disable-next-line react-hooks/set-state-in-effect -- a change from the radio or the operator is timed when it is shown
  useEffect(touch, [belt.band, belt.frequency]);
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), MINUTE_MS);
    return () => clearInterval(timer);
  }, []);
  return { age: Math.max(0, Math.floor((now - touched) / MINUTE_MS)), touch };
}

function ProfileCard({ props }: { props: StationBeltProps }) {
  const op = props.operating;
  const activeName = props.activity?.name ?? '';
  return (
    <div className="belt-profile">
      <button
        type="button"
        className={`belt-card${!op?.station_callsign && props.presets.length === 0 ? ' needs' : ''}`}
        aria-label={translate('Profil pracy: {0}', { 0: activeName || '—' })}
        aria-expanded={props.menuOpen}
        aria-haspopup="menu"
        title={`${translate('Profil pracy')} · ${shortcutLabel(SHORTCUTS.station)}`}
        disabled={props.busy}
        onClick={props.onMenu}
      >
        <span className="belt-card-name">{activeName || translate('Wybierz profil')}</span>
        <span className="belt-card-call mono">
          {op?.station_callsign || '—'}
          {op?.my_gridsquare ? ` · ${formatLocator(op.my_gridsquare)}` : ''}
        </span>
        {op?.contest_id && (
          <span className="belt-card-contest">
            {translate('Zawody')} · {op.contest_id} {translate('nr')} {op.serial}
          </span>
        )}
      </button>
      <ActivationBar entries={props.activation ?? []} />
      {props.outside && props.outside.parks.length > 0 && (
        <SelfSpotButton
          activator={op?.station_callsign ?? ''}
          parks={props.outside.parks}
          disabled={props.busy || props.outside.spotStart !== null}
          onOpen={props.outside.openSpot}
        />
      )}
      {props.menu}
      {props.confirm}
    </div>
  );
}

interface VfoTileProps {
  tile: BeltTile;
  editing: boolean;
  setEditing: (editing: boolean) => void;
  touch: () => void;
}

function VfoTile({ tile, editing, setEditing, touch }: VfoTileProps) {
  const { props, hz, radio, status, stale } = tile;
  const { belt, vocabulary } = props;
  const op = props.operating;
  const remembered = useRef({ band: belt.band, frequency: belt.frequency });
  const escaped = useRef(false);
  const pointed = useRef(false);
  const selectOnEdit = useRef(false);
  const frequencyRef = useRef<HTMLInputElement>(null);
  // The text shown changes on focus; chosen again before the next key comes.
  useLayoutEffect(() => {
    if (!editing || !selectOnEdit.current) return;
    selectOnEdit.current = false;
    if (document.activeElement === frequencyRef.current) frequencyRef.current?.select();
  }, [editing]);
  // Marked as well when the back end would refuse it, as one in kHz or Hz is.
  const outOfBand = hz !== null && ((vocabulary.bands.length > 0 && bandOfFrequency(hz, vocabulary.bands) === '') || !frequencyWithinLimits(hz));
  const shownFrequency = editing || hz === null ? belt.frequency : formatMhzDotted(hz);
  const needsBand = props.hasStation && !belt.band;
  const needsMode = props.hasStation && !belt.mode;
  const split = radio.inUse && !!status.split;
  const splitTx = status.split_tx_hz ?? null;
  const update = (next: Belt) => props.onBelt(resolveBelt(op, next));
  const setFrequency = (text: string) => {
    const read = text.trim() ? parseMhz(text) : null;
    // One the back end refuses names no band, however far up the table reaches.
    const band = read === null ? belt.band : frequencyWithinLimits(read) ? bandOfFrequency(read, vocabulary.bands) : '';
    update({ ...belt, frequency: text, band });
  };
  return (
    <div
      className={`belt-tile belt-vfo${split ? ' split-room' : ''}${stale ? ' stale' : ''}`}
      role="group"
      aria-label={translate('Pasmo i częstotliwość')}
      onFocus={touch}
    >
      <div className="belt-tile-head">
        <span className={`caption${needsBand ? ' needs' : ''}`} title={translate('QRG — częstotliwość pracy')}>
          VFO A
        </span>
        {split && (
          <span
            className="split"
            title={
              splitTx !== null
                ? translate('Split: odbiór na VFO A, nadawanie na VFO B. Łączność zapisze obie częstotliwości.')
                : translate('Split: radio nadaje na innej częstotliwości.')
            }
          >
            SPLIT{splitTx !== null ? ` · TX ${formatMhzDotted(splitTx)}` : ''}
          </span>
        )}
      </div>
      <div className="belt-controls">
        <select
          aria-label={translate('Pasmo')}
          className={needsBand ? 'needs' : undefined}
          aria-invalid={needsBand || undefined}
          value={belt.band}
          disabled={props.disabled}
          onChange={(e) => {
            const band = e.currentTarget.value;
            const keep = hz !== null && frequencyInBand(hz, band, vocabulary.bands);
            update({ ...belt, band, frequency: keep ? belt.frequency : '' });
          }}
        >
          <option value="">—</option>
          {belt.band && !vocabulary.bands.some((b) => b.name === belt.band) && <option value={belt.band}>{belt.band}</option>}
          {vocabulary.bands.map((b) => (
            <option key={b.name} value={b.name}>
              {b.name}
            </option>
          ))}
        </select>
        <label className="belt-frequency">
          <input
            ref={frequencyRef}
            className={`mono${outOfBand ? ' needs' : ''}`}
            aria-label={translate('Częstotliwość w MHz')}
            aria-invalid={outOfBand || undefined}
            inputMode="decimal"
            value={shownFrequency}
            disabled={props.disabled}
            onMouseDown={() => (pointed.current = true)}
            onFocus={() => {
              remembered.current = { band: belt.band, frequency: belt.frequency };
              // Reached by the keyboard, the whole frequency is chosen, as in
              // the entry line, so the next one typed replaces it; the text
              // changes from the dotted display on focus, which loses the
              // browser's own selection.
              selectOnEdit.current = !pointed.current;
              pointed.current = false;
              setEditing(true);
            }}
            onChange={(e) => setFrequency(e.currentTarget.value)}
            onKeyDown={(e) => {
              if (e.key === 'Escape') {
                e.preventDefault();
                e.stopPropagation();
                update({ ...belt, ...remembered.current });
                escaped.current = true;
                setEditing(false);
                e.currentTarget.blur();
              } else if (e.key === 'Enter' && radio.canTune && hz !== null) {
                e.preventDefault();
                props.onTune({ frequency_hz: hz });
                e.currentTarget.blur();
              }
            }}
            onBlur={() => {
              setEditing(false);
              // Escape has put the remembered text back: nothing to rewrite.
              if (escaped.current) {
                escaped.current = false;
                return;
              }
              if (hz !== null && belt.frequency !== formatMhz(hz)) props.onBelt({ ...belt, frequency: formatMhz(hz) });
            }}
          />
          <span className="unit">MHz</span>
        </label>
        <select
          aria-label={translate('Emisja')}
          className={needsMode ? 'needs' : undefined}
          aria-invalid={needsMode || undefined}
          value={belt.mode}
          disabled={props.disabled}
          onChange={(e) => {
            const mode = e.currentTarget.value;
            props.onBelt({ ...belt, mode });
            if (radio.canTune && mode) props.onTune({ mode });
          }}
        >
          <option value="">—</option>
          {belt.mode && !vocabulary.modes.includes(belt.mode) && <option value={belt.mode}>{belt.mode}</option>}
          {vocabulary.modes.map((m) => (
            <option key={m} value={m}>
              {m}
            </option>
          ))}
        </select>
      </div>
    </div>
  );
}

function RigTile({ tile, editing, byHand, age }: { tile: BeltTile; editing: boolean; byHand: boolean; age: number }) {
  const { props, hz, radio, status, stale } = tile;
  const { belt } = props;
  const op = props.operating;
  const differsFromRadio = radio.inUse && !editing && hz !== null && hz !== (status.frequency_hz ?? null);
  return (
    <div className="belt-tile belt-rig" role="group" aria-label="TRX">
      <div className="belt-tile-head">
        <span className="caption">TRX</span>
        {props.rig?.preferences?.enabled && status.polling && <RigLink view={props.rig} />}
        {differsFromRadio && (
          <span
            className="badge"
            title={translate('Wpisana częstotliwość różni się od radia ({0} MHz). Łączność zapisze się z wpisaną.', {
              0: status.frequency_hz != null ? formatMhzDotted(status.frequency_hz) : '—',
            })}
          >
            {translate('ręcznie')}
          </span>
        )}
        {byHand && (
          <span
            className={`badge${stale ? ' stale' : ''}`}
            title={
              stale
                ? translate(
                    'Pasmo i częstotliwość wpisane ręcznie {0} temu. Sprawdź, czy radio nadal na nich jest — kliknięcie w pole gasi przypomnienie.',
                    {
                      0: formatAge(age),
                    },
                  )
                : translate('Pasmo i częstotliwość wpisujesz ręcznie: radio nie podaje ich przez CAT.')
            }
          >
            {translate('ręcznie')}
            {stale ? ` · ${formatAge(age)}` : ''}
          </span>
        )}
      </div>
      <div className="belt-controls">
        <EquipmentCombo
          label={translate('Transceiver')}
          chooseLabel={translate('Wybierz transceiver')}
          value={belt.rig}
          choices={rigList(op)}
          disabled={props.disabled}
          field="rig"
          onType={(rig) => props.onBelt(beltWithRig(op, belt, rig))}
          onChoose={(rig) => props.onBelt(beltWithRig(op, belt, rig))}
        />
        <label className="belt-power">
          <input
            className="mono"
            aria-label={translate('Moc')}
            maxLength={8}
            inputMode="decimal"
            value={belt.power}
            disabled={props.disabled}
            data-equipment-edit="power"
            onChange={(e) => props.onBelt({ ...belt, power: e.currentTarget.value })}
          />
          <span className="unit">W</span>
        </label>
      </div>
    </div>
  );
}

function AntennaTile({ props }: { props: StationBeltProps }) {
  const { belt } = props;
  const op = props.operating;
  const withEquipment = !!op?.equipment?.length;
  const resolution = beltResolution(op, belt);
  const antenna = antennaInEffect(belt, resolution);
  return (
    <div className="belt-tile belt-antenna" role="group" aria-label={translate('Antena')}>
      <div className="belt-tile-head">
        <span className="caption">
          {translate('Antena')}
          {withEquipment && belt.antennaManual ? ` · ${translate('ręcznie')}` : ''}
        </span>
        {resolution && !antenna && !resolution.manual && (
          <span className="belt-note">{resolution.matches.length > 1 ? translate('Wybierz antenę') : translate('Brak przypisania')}</span>
        )}
      </div>
      <div className="belt-controls">
        <EquipmentCombo
          label={translate('Antena')}
          chooseLabel={translate('Wybierz antenę')}
          title={resolution ? antennaTitle(resolution) : undefined}
          value={antenna}
          choices={antennaList(op, resolution)}
          selection={resolution && !resolution.manual ? AUTO : antenna}
          autoLabel={resolution ? autoLabel(resolution) : undefined}
          disabled={props.disabled}
          field="antenna"
          onType={(text) => props.onBelt(beltWithTypedAntenna(op, belt, text))}
          onChoose={(choice) => props.onBelt(beltWithChosenAntenna(op, belt, choice))}
        />
      </div>
    </div>
  );
}

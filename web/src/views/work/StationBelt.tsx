// The station controls in the header strip: the work-profile card, the VFO
// (band, frequency, mode) and the power. No radio is read here: the belt
// follows the operating settings, which the radio worker would write.
import { useRef, useState, type ReactNode } from 'react';

import type { PresetView } from '../../bridge/snapshot';
import type { VocabularyAnswer } from '../../bridge/work';
import { shortcutLabel, SHORTCUTS } from '../../components/shortcuts';
import { translate } from '../../i18n';
import { bandOfFrequency, formatLocator, formatMhz, formatMhzDotted, frequencyInBand, parseMhz, type Belt, type Operating } from './rules';

export function StationBelt(props: {
  belt: Belt;
  onBelt: (belt: Belt) => void;
  vocabulary: VocabularyAnswer;
  disabled: boolean;
  hasStation: boolean;
  operating: Operating | undefined;
  activity: { id: string; name: string } | null;
  presets: PresetView[];
  menuOpen: boolean;
  onMenu: () => void;
  busy: boolean;
  menu: ReactNode;
  confirm: ReactNode;
}) {
  const { belt, vocabulary } = props;
  const [editing, setEditing] = useState(false);
  const remembered = useRef({ band: belt.band, frequency: belt.frequency });
  const hz = belt.frequency.trim() ? parseMhz(belt.frequency) : null;
  const outOfBand = vocabulary.bands.length > 0 && hz !== null && bandOfFrequency(hz, vocabulary.bands) === '';
  const shownFrequency = editing || hz === null ? belt.frequency : formatMhzDotted(hz);
  const op = props.operating;
  const activeName = props.activity?.name ?? '';
  const needsBand = props.hasStation && !belt.band;
  const needsMode = props.hasStation && !belt.mode;

  const setFrequency = (text: string) => {
    const read = text.trim() ? parseMhz(text) : null;
    props.onBelt({ ...belt, frequency: text, band: read !== null ? bandOfFrequency(read, vocabulary.bands) : belt.band });
  };

  return (
    <div className="belt" role="group" aria-label={translate('Stacja')}>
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
        {props.menu}
        {props.confirm}
      </div>
      <div className="belt-vfo" role="group" aria-label={translate('Pasmo i częstotliwość')}>
        <span className={`caption${needsBand ? ' needs' : ''}`} title={translate('QRG — częstotliwość pracy')}>
          VFO A
        </span>
        <select
          aria-label={translate('Pasmo')}
          className={needsBand ? 'needs' : undefined}
          aria-invalid={needsBand || undefined}
          value={belt.band}
          disabled={props.disabled}
          onChange={(e) => {
            const band = e.currentTarget.value;
            const keep = hz !== null && frequencyInBand(hz, band, vocabulary.bands);
            props.onBelt({ ...belt, band, frequency: keep ? belt.frequency : '' });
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
            className={`mono${outOfBand ? ' needs' : ''}`}
            aria-label={translate('Częstotliwość w MHz')}
            aria-invalid={outOfBand || undefined}
            inputMode="decimal"
            placeholder="14.250"
            value={shownFrequency}
            disabled={props.disabled}
            onFocus={() => {
              remembered.current = { band: belt.band, frequency: belt.frequency };
              setEditing(true);
            }}
            onChange={(e) => setFrequency(e.currentTarget.value)}
            onKeyDown={(e) => {
              if (e.key === 'Escape') {
                e.preventDefault();
                e.stopPropagation();
                props.onBelt({ ...belt, ...remembered.current });
                setEditing(false);
                e.currentTarget.blur();
              }
            }}
            onBlur={() => {
              setEditing(false);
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
          onChange={(e) => props.onBelt({ ...belt, mode: e.currentTarget.value })}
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
      <div className="belt-rig">
        <span className="caption">TRX</span>
        {props.hasStation && (
          <span className="badge" title={translate('Pasmo i częstotliwość wpisujesz ręcznie: radio nie podaje ich przez CAT.')}>
            {translate('ręcznie')}
          </span>
        )}
        <label className="belt-power">
          <input
            className="mono"
            aria-label={translate('Moc')}
            maxLength={8}
            inputMode="decimal"
            placeholder="100"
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

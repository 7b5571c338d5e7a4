// The propagation path, and the satellite with its mode when the path is
// one. `labelled` shows the captions of the editor instead of the entry
// line's short "PROP" caption.
import { translate } from '../../i18n';
import { withFieldValue } from './fieldValues';
import { PROPAGATION_MODES, propagationShort, withPropagation } from './propagation';
import { upperCaseInput } from './upperCase';

export interface PropagationFieldProps {
  fields: Record<string, string>;
  onChange: (fields: Record<string, string>, name: string) => void;
  disabled?: boolean;
  labelled?: boolean;
}

export function PropagationField(props: PropagationFieldProps) {
  const mode = props.fields.PROP_MODE ?? '';
  const known = PROPAGATION_MODES.some(([code]) => code === mode);
  const satellite = (name: 'SAT_NAME' | 'SAT_MODE', label: string, placeholder: string, maxLength?: number) => (
    <label className="entry-field satellite">
      <span className="caption">{label}</span>
      <input
        className="mono"
        maxLength={maxLength}
        autoComplete="off"
        placeholder={placeholder}
        value={props.fields[name] ?? ''}
        disabled={props.disabled}
        onChange={(e) => {
          const value = upperCaseInput(e);
          props.onChange(withFieldValue(props.fields, name, value.trim() ? value : ''), name);
        }}
      />
    </label>
  );
  return (
    <>
      <label className="entry-field propagation">
        <span className="caption">{props.labelled ? translate('Propagacja') : `PROP ${propagationShort(mode)}`}</span>
        <select
          aria-label={translate('Propagacja')}
          value={mode}
          disabled={props.disabled}
          onChange={(e) => props.onChange(withPropagation(props.fields, e.currentTarget.value), 'PROP_MODE')}
        >
          <option value="">—</option>
          {mode && !known && <option value={mode}>{mode}</option>}
          {PROPAGATION_MODES.map(([code, label]) => (
            <option key={code} value={code}>
              {translate(label)}
            </option>
          ))}
        </select>
      </label>
      {mode === 'SAT' && (
        <>
          {satellite('SAT_NAME', translate('Satelita'), 'QO-100')}
          {satellite('SAT_MODE', translate('Tryb satelity'), 'S/X', 8)}
        </>
      )}
    </>
  );
}

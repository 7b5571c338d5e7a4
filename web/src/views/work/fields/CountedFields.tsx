// The fields award programs count (a district, a county code): one input
// each, and a hint when no program's definition accepts the value.
import { translate } from '../../../i18n';
import { acceptsValue, countedValue, type CountedField } from './fields';
import { upperCaseInput } from '../../shared/upperCase';

export interface CountedFieldsProps {
  fields: Record<string, string>;
  counted: readonly CountedField[];
  onChange: (adif: string, value: string) => void;
  disabled?: boolean;
}

export function CountedFields(props: CountedFieldsProps) {
  return (
    <>
      {props.counted.map((field) => {
        const raw = props.fields[field.adif] ?? '';
        const value = countedValue(raw);
        const counts = !value || field.accepts.some((d) => acceptsValue(d, value));
        const chars = Math.max(field.example ? field.example.length : 3, raw.length, 2);
        return (
          <div key={field.adif} className="counted-field">
            <label className="entry-field coded" style={{ '--code-chars': chars } as React.CSSProperties}>
              <span className="caption">{field.label}</span>
              <input
                className="mono"
                maxLength={32}
                autoComplete="off"
                spellCheck={false}
                data-fill={field.adif}
                placeholder={field.example || undefined}
                value={raw}
                disabled={props.disabled}
                onChange={(e) => props.onChange(field.adif, upperCaseInput(e))}
              />
            </label>
            {!counts && <p className="hint ref-hint unusual">{translate('Nie liczy się: {0}', { 0: value })}</p>}
          </div>
        );
      })}
    </>
  );
}

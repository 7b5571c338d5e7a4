// A CQ or ITU zone: two characters on a numeric keyboard.
import { upperCaseInput } from '../../shared/upperCase';

export function ZoneField(props: { field: string; label: string; value: string; onChange: (value: string) => void; disabled?: boolean }) {
  return (
    <label className="entry-field zone-field">
      <span className="caption">{props.label}</span>
      <input
        className="mono zone"
        inputMode="numeric"
        maxLength={2}
        data-fill={props.field}
        autoComplete="off"
        value={props.value}
        disabled={props.disabled}
        onChange={(e) => props.onChange(upperCaseInput(e))}
      />
    </label>
  );
}

// A setting that is on or off: a switch with its title and an optional hint.
import type { ReactNode } from 'react';

export function SwitchRow(props: {
  label: string;
  hint?: ReactNode;
  title?: string;
  checked: boolean;
  disabled?: boolean;
  onChange: (on: boolean) => void;
}) {
  return (
    <label className="switch station-switch" title={props.title}>
      <input
        type="checkbox"
        role="switch"
        checked={props.checked}
        disabled={props.disabled}
        onChange={(e) => props.onChange(e.currentTarget.checked)}
      />
      <span>
        <strong>{props.label}</strong>
        {props.hint && <span className="hint">{props.hint}</span>}
      </span>
    </label>
  );
}

// A setting that is on or off: a switch with its title and an optional hint.
import type { ReactNode } from 'react';

import { useOperation } from '../hooks/useOperation';

// What a switch shows: the state it was clicked to while the promise its
// change gave runs, then the caller's `checked` again. A slow request does
// not make the switch spring back meanwhile.
export function useSwitchState(checked: boolean, onChange: (on: boolean) => void | Promise<unknown>) {
  const { working, perform } = useOperation<'on' | 'off'>();
  const change = (on: boolean) => {
    const result = onChange(on);
    if (!result) return;
    void perform(() => result, on ? 'on' : 'off');
  };
  return [working === null ? checked : working === 'on', change] as const;
}

export function SwitchRow(props: {
  label: string;
  hint?: ReactNode;
  title?: string;
  checked: boolean;
  disabled?: boolean;
  onChange: (on: boolean) => void | Promise<unknown>;
}) {
  const [checked, change] = useSwitchState(props.checked, props.onChange);
  return (
    <label className="switch station-switch" title={props.title}>
      <input type="checkbox" role="switch" checked={checked} disabled={props.disabled} onChange={(e) => change(e.currentTarget.checked)} />
      <span>
        <strong>{props.label}</strong>
        {props.hint && <span className="hint">{props.hint}</span>}
      </span>
    </label>
  );
}

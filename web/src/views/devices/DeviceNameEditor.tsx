// This device's name, renamed in place: Enter keeps the new name, Escape
// drops it, and a failure keeps the field open with its reason.
import { useEffect, useRef, useState } from 'react';

import { useRun } from '../../hooks/shell';
import { useOperation } from '../../hooks/useOperation';
import { translate } from '../../i18n';

export function DeviceNameEditor(props: { name: string; busy: boolean }) {
  const run = useRun();
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState('');
  const rename = useOperation();
  const abandoned = useRef(false);
  const field = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (!editing) return;
    field.current?.focus();
    field.current?.select();
  }, [editing]);

  const close = () => {
    setEditing(false);
    rename.setError('');
  };
  const leave = () => {
    if (abandoned.current) return;
    const name = text.trim();
    if (!name || name === props.name.trim()) return close();
    // The reason of the last failure stays until the next one or the close.
    void rename.perform(() => run({ command: 'rename_device', name }).then(close), { keepError: true });
  };

  if (!editing) {
    return (
      <span className="device-name">
        <strong>{props.name}</strong>
        <button
          type="button"
          className="icon-button"
          title={translate('Zmień nazwę tego urządzenia')}
          aria-label={translate('Zmień nazwę tego urządzenia')}
          disabled={props.busy}
          onClick={() => {
            abandoned.current = false;
            setText(props.name);
            setEditing(true);
          }}
        >
          ✎
        </button>
      </span>
    );
  }
  return (
    <span className="device-name editing">
      <input
        aria-label={translate('Nazwa tego urządzenia')}
        maxLength={64}
        value={text}
        ref={field}
        onChange={(e) => setText(e.target.value)}
        onBlur={leave}
        onKeyDown={(e) => {
          if (e.key === 'Enter') {
            e.preventDefault();
            e.currentTarget.blur();
          } else if (e.key === 'Escape') {
            e.preventDefault();
            abandoned.current = true;
            close();
          }
        }}
      />
      {rename.error && <span className="warning">{rename.error}</span>}
    </span>
  );
}

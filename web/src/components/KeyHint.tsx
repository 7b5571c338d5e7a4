// A shortcut drawn as key caps.
import { shortcutKeys, type Shortcut } from './shortcuts';

export function KeyHint(props: { shortcut: Shortcut }) {
  return (
    <span className="key-hint">
      {shortcutKeys(props.shortcut).map((k, i) => (
        <kbd key={i} className={k.length === 1 && !/^\w$/.test(k) ? 'symbol' : undefined}>
          {k}
        </kbd>
      ))}
    </span>
  );
}

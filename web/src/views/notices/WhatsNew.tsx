// The release notes of the versions not seen yet. Polish only, like the
// notes themselves. A panel beside the screen, not a dialog: it takes no
// focus, and closing it gives the focus back to where it came from.
import { useRef, useState, type FocusEvent, type MouseEvent } from 'react';

import { flattenChanges, type Release } from './releases';
import { SupportActions } from './SupportActions';

export function WhatsNew(props: { releases: readonly Release[]; onClose: () => void }) {
  const [expanded, setExpanded] = useState(false);
  const changes = flattenChanges(props.releases);
  const majors = changes.filter((c) => !c.minor).length;
  const collapsedCount = majors === 0 ? 5 : Math.min(5, majors);
  const shown = expanded ? changes : changes.slice(0, collapsedCount);
  const [newest, ...older] = props.releases;
  const others = older.map((r) => r.version).reverse();
  const cameFrom = useRef<HTMLElement | null>(null);
  const onFocus = (e: FocusEvent<HTMLElement>) => {
    const from = e.relatedTarget;
    if (from instanceof HTMLElement && !e.currentTarget.contains(from)) cameFrom.current = from;
  };
  const close = (e: MouseEvent<HTMLElement>) => {
    const panel = e.currentTarget.closest('aside');
    const back = cameFrom.current;
    const inside = !!panel?.contains(document.activeElement);
    props.onClose();
    if ((inside || document.activeElement === document.body) && back?.isConnected) back.focus();
  };

  return (
    <aside className="whats-new" aria-label="Co nowego" onFocus={onFocus}>
      <header>
        <h2>
          Co nowego w {newest?.version}
          {others.length > 0 && <small> i {others.join(', ')}</small>}
        </h2>
        <button type="button" className="quiet" aria-label="Zamknij" onClick={close}>
          ×
        </button>
      </header>
      <ul>
        {shown.map((c, i) => (
          <li key={`${c.version}-${i}`}>
            {c.minor && i > 0 && !shown[i - 1].minor && <p className="group-line">Drobne zmiany</p>}
            {c.text ? (
              <details>
                <summary>{c.title}</summary>
                <p>{c.text}</p>
              </details>
            ) : (
              <span>{c.title}</span>
            )}
          </li>
        ))}
      </ul>
      {!expanded && changes.length > shown.length && (
        <button type="button" className="link" onClick={() => setExpanded(true)}>
          i {changes.length - shown.length} więcej
        </button>
      )}
      <footer>
        <p>Jeśli korvale Ci się przydaje, możesz wesprzeć mój projekt.</p>
        <SupportActions />
      </footer>
    </aside>
  );
}

// The release notes of the versions not seen yet. Polish only, like the
// notes themselves.
import { useState } from 'react';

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

  return (
    <aside className="whats-new" aria-label="Co nowego">
      <header>
        <h2>
          Co nowego w {newest?.version}
          {others.length > 0 && <small> i {others.join(', ')}</small>}
        </h2>
        <button type="button" className="quiet" aria-label="Zamknij" onClick={props.onClose}>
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

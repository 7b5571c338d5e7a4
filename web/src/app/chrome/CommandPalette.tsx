// The command palette: the screens, the profiles and a few actions, found
// by typing words of their names.
import { useEffect, useRef, useState } from 'react';

import { PlusLabel } from '../../components/Icon';
import { ModalDialog } from '../../components/ModalDialog';
import { numberLocale, translate } from '../../i18n';

export interface PaletteCommand {
  id: string;
  label: string;
  hint: string;
  run: () => void;
}

// Every typed word must occur in the label or the hint.
export function filterCommands(commands: readonly PaletteCommand[], query: string): PaletteCommand[] {
  const words = query.toLocaleLowerCase(numberLocale()).split(/\s+/).filter(Boolean);
  return commands.filter((c) => {
    const text = `${c.label} ${c.hint}`.toLocaleLowerCase(numberLocale());
    return words.every((w) => text.includes(w));
  });
}

export function CommandPalette(props: { commands: readonly PaletteCommand[]; onClose: () => void }) {
  const [query, setQuery] = useState('');
  const [index, setIndex] = useState(0);
  const list = useRef<HTMLUListElement>(null);
  const shown = filterCommands(props.commands, query);

  useEffect(() => {
    list.current?.children[index]?.scrollIntoView?.({ block: 'nearest' });
  }, [index]);

  const run = (command: PaletteCommand | undefined) => {
    if (!command) return;
    props.onClose();
    command.run();
  };

  return (
    <ModalDialog title={translate('Polecenia')} onClose={props.onClose} className="palette">
      <input
        autoFocus
        type="text"
        role="combobox"
        aria-expanded="true"
        aria-controls="palette-list"
        aria-label={translate('Polecenia')}
        aria-activedescendant={shown[index] ? `palette-${shown[index].id}` : undefined}
        placeholder={translate('Wpisz, co zrobić…')}
        value={query}
        onChange={(e) => {
          setQuery(e.target.value);
          setIndex(0);
        }}
        onKeyDown={(e) => {
          if (e.key === 'ArrowDown') {
            e.preventDefault();
            setIndex((i) => Math.min(i + 1, Math.max(shown.length - 1, 0)));
          } else if (e.key === 'ArrowUp') {
            e.preventDefault();
            setIndex((i) => Math.max(i - 1, 0));
          } else if (e.key === 'Enter') {
            e.preventDefault();
            run(shown[index]);
          }
        }}
      />
      {shown.length === 0 ? (
        <p className="hint">{translate('Nic takiego.')}</p>
      ) : (
        <ul id="palette-list" ref={list} role="listbox" aria-label={translate('Polecenia')} className="palette-list">
          {shown.map((c, i) => (
            <li
              key={c.id}
              id={`palette-${c.id}`}
              role="option"
              aria-selected={i === index}
              className={i === index ? 'highlighted' : undefined}
              onMouseMove={() => setIndex(i)}
              onClick={() => run(c)}
            >
              <span className="palette-label">
                <PlusLabel text={c.label} />
              </span>
              {c.hint && <span className="hint">{c.hint}</span>}
            </li>
          ))}
        </ul>
      )}
    </ModalDialog>
  );
}

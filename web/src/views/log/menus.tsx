// Small menus of the log screen: a button that toggles a panel, closed by a
// press outside or Escape, and the facet menu built on it.
import { useId, useRef, useState, type ReactNode } from 'react';

import type { Facet } from '../../bridge/log';
import { useDismiss } from '../../hooks/useDismiss';
import { formatNumber, translate } from '../../i18n';
import { facetButtonText, facetChosen, facetLabel, toggleFacet } from './logLogic';

export function DropMenu(props: {
  label: string;
  button?: ReactNode;
  pressed?: boolean;
  titled?: boolean;
  disabled?: boolean;
  role?: string;
  className?: string;
  eyebrow?: boolean;
  children: (close: () => void) => ReactNode;
}) {
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  const id = useId();
  useDismiss(open, box, (how, e) => {
    if (how === 'escape') e.preventDefault();
    setOpen(false);
  });
  const close = () => setOpen(false);
  return (
    <div className={`drop-menu ${props.className ?? ''}`} ref={box}>
      <button
        type="button"
        id={id}
        className={props.pressed ? 'pressed' : ''}
        aria-haspopup="true"
        aria-expanded={open}
        aria-pressed={props.pressed === undefined ? undefined : props.pressed}
        title={props.titled ? props.label : undefined}
        aria-label={props.titled ? props.label : undefined}
        disabled={props.disabled}
        onClick={() => setOpen((o) => !o)}
      >
        {props.button ?? props.label}
      </button>
      {open && (
        <div className="drop-panel" role={props.role ?? 'menu'} aria-labelledby={id}>
          {props.eyebrow && <p className="eyebrow">{props.label}</p>}
          {props.children(close)}
        </div>
      )}
    </div>
  );
}

export function FacetMenu(props: {
  label: string;
  clearLabel: string;
  facets: readonly Facet[];
  chosen: readonly string[];
  onChange: (chosen: string[]) => void;
}) {
  if (props.facets.length === 0 && props.chosen.length === 0) return null;
  const wide = props.facets.some((f) => facetLabel(f).length > 10);
  const text = facetButtonText(props.label, props.chosen, props.facets);
  return (
    <div className={`filter-pill${props.chosen.length ? ' active' : ''}`}>
      <DropMenu label={props.label} button={text} pressed={props.chosen.length > 0} role="group">
        {() => (
          <div className={`facet-grid${wide ? ' wide' : ''}`}>
            <button type="button" className="facet-clear" onClick={() => props.onChange([])}>
              {props.clearLabel}
            </button>
            {props.facets.map((f) => (
              <button
                type="button"
                key={f.name}
                className={`facet${f.count === 0 ? ' empty' : ''}`}
                aria-pressed={facetChosen(props.chosen, f.name)}
                onClick={() => props.onChange(toggleFacet(props.chosen, f.name))}
              >
                <span>{facetLabel(f)}</span> <span className="count">{formatNumber(f.count)}</span>
              </button>
            ))}
          </div>
        )}
      </DropMenu>
      {props.chosen.length > 0 && (
        <button
          type="button"
          className="quiet pill-clear"
          aria-label={translate('Wyczyść filtr: {0}', { 0: props.label })}
          onClick={() => props.onChange([])}
        >
          ×
        </button>
      )}
    </div>
  );
}

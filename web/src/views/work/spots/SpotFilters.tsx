// The filter bar shared by the spots panel and the spots screen: band and
// mode menus, the source toggles and the gain switch.
import { useLayoutEffect, useRef, useState, type ReactNode } from 'react';

import { useDismiss } from '../../../hooks/useDismiss';
import { translate } from '../../../i18n';
import { SPOT_SOURCES, type Arranged, type HeardAnswer, type SpotFilter } from './spotLogic';

interface MenuProps {
  name: string;
  label: string;
  summary: string;
  tooltip: string;
  firsts: { label: string; pressed: boolean; pick: () => void }[];
  values: { value: string; count: number; pressed: boolean; pick: () => void }[];
}

export function SpotFilterMenu({ name, label, summary, tooltip, firsts, values }: MenuProps) {
  const [open, setOpen] = useState(false);
  const [left, setLeft] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  const group = useRef<HTMLDivElement>(null);
  useDismiss(open, box, () => setOpen(false));
  // Opens toward the left when it would cross the panel's, the main area's
  // or the window's right edge.
  useLayoutEffect(() => {
    if (!open || !group.current || !box.current) return;
    const edge = box.current.closest('.spots-panel, main')?.getBoundingClientRect().right ?? window.innerWidth;
    const rect = group.current.getBoundingClientRect();
    setLeft(rect.left + rect.width > Math.min(edge, window.innerWidth));
  }, [open]);
  return (
    <div className="spot-menu" ref={box}>
      <button
        type="button"
        className="spot-menu-button"
        aria-expanded={open}
        aria-label={summary ? `${name}: ${summary}` : name}
        title={`${summary} · ${tooltip}`}
        onClick={() => setOpen(!open)}
      >
        <span className="spot-menu-label">{label}</span> <strong>{summary}</strong> <span aria-hidden="true">▾</span>
      </button>
      {open && (
        <div role="group" aria-label={name} className={`spot-menu-group${left ? ' toward-left' : ''}`} ref={group}>
          {firsts.map((f) => (
            <button key={f.label} type="button" aria-pressed={f.pressed} onClick={f.pick}>
              {f.label}
            </button>
          ))}
          {values.map((v) => (
            <button key={v.value} type="button" aria-pressed={v.pressed} onClick={v.pick}>
              {v.value} <span className="count">{v.count}</span>
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

const toggle = <T,>(list: readonly T[], v: T) => (list.includes(v) ? list.filter((x) => x !== v) : [...list, v]);

export function SpotFilters(props: {
  filter: SpotFilter;
  onFilter: (f: SpotFilter) => void;
  arranged: Arranged;
  radioBand: string;
  answer: HeardAnswer | null;
  children?: ReactNode;
}) {
  const { filter, onFilter, arranged, radioBand, answer } = props;
  const bandSummary = filter.allBands
    ? translate('wszystkie')
    : filter.bands.length > 0
      ? filter.bands.map((b) => b.replace(/m$/, '')).join(', ')
      : radioBand || '—';
  const bandTip = filter.allBands
    ? translate('Wszystkie pasma. „Za VFO” wraca do pasma radia.')
    : filter.bands.length > 0
      ? translate('Pasma przypięte. „Za VFO” wraca do pasma radia.')
      : translate('Pasmo: podąża za VFO. Wybierz, by przypiąć inne albo kilka.');
  const failed = (source: string) => answer?.failed.find((f) => f.source.toLowerCase() === source);
  return (
    <div className="spot-filters" role="toolbar" aria-label={translate('Filtry spotów')}>
      <SpotFilterMenu
        name={translate('Pasmo spotów')}
        label={translate('Pasmo')}
        summary={bandSummary}
        tooltip={bandTip}
        firsts={[
          {
            label: translate('Za VFO'),
            pressed: !filter.allBands && filter.bands.length === 0,
            pick: () => onFilter({ ...filter, bands: [], allBands: false }),
          },
          { label: translate('Wszystkie'), pressed: filter.allBands, pick: () => onFilter({ ...filter, allBands: true }) },
        ]}
        values={arranged.bands.map(({ band, count }) => ({
          value: band,
          count,
          pressed: !filter.allBands && filter.bands.includes(band),
          pick: () => onFilter({ ...filter, allBands: false, bands: filter.allBands ? [band] : toggle(filter.bands, band) }),
        }))}
      />
      <SpotFilterMenu
        name={translate('Emisja spotów')}
        label={filter.modes.length > 0 ? translate('Em.') : translate('Emisja')}
        summary={filter.modes.join(', ')}
        tooltip={translate('Emisje: jedna albo kilka')}
        firsts={[{ label: translate('Wszystkie'), pressed: filter.modes.length === 0, pick: () => onFilter({ ...filter, modes: [] }) }]}
        values={arranged.modes.map(({ mode, count }) => ({
          value: mode,
          count,
          pressed: filter.modes.includes(mode),
          pick: () => onFilter({ ...filter, modes: toggle(filter.modes, mode) }),
        }))}
      />
      <div className="spot-sources" role="group" aria-label={translate('Źródła spotów')}>
        {SPOT_SOURCES.map((source) => {
          const failure = failed(source);
          return (
            <button
              key={source}
              type="button"
              className={failure ? 'failed' : undefined}
              aria-pressed={!filter.off.includes(source)}
              title={failure?.error}
              onClick={() => onFilter({ ...filter, off: toggle(filter.off, source) })}
            >
              {source.toUpperCase()} <span className="count">{failure ? '⚠' : arranged.sources[source]}</span>
            </button>
          );
        })}
      </div>
      <button
        type="button"
        className="spot-gain"
        aria-pressed={filter.gain}
        title={translate('Tylko stacje, które dają postęp w programach albo nową referencję')}
        onClick={() => onFilter({ ...filter, gain: !filter.gain })}
      >
        {translate('Tylko z korzyścią')}
      </button>
      {props.children}
    </div>
  );
}

// The spots beside the entry line: a list grouped by band or the band map
// of one band, with the filter bar and the legend.
import { useLayoutEffect, useRef, useState, type CSSProperties, type ReactNode } from 'react';

import { plural, translate } from '../../../i18n';
import { bandMapLayout, longestFirst, mapBands, spotKey, type Spot } from './spotLogic';
import { SpotFilters } from './SpotFilters';
import { mhz3, spotClass, spotsPlaceholder, spotTag, spotTooltip } from './spotText';
import { useSpotView, type SpotViewProps } from './useSpotView';
import './spots.css';

export type RadioMode = 'tune' | 'read' | 'none';

export interface SpotsPanelProps extends SpotViewProps {
  radio: { band: string; hz: number | null };
  radioMode: RadioMode;
}

type View = ReturnType<typeof useSpotView>;

export function SpotsPanel(props: SpotsPanelProps) {
  const v = useSpotView(props);
  const [legend, setLegend] = useState<'hover' | 'open' | null>(null);
  if (v.sources.length === 0) return null;
  const { filter, setFilter, arranged } = v;
  const shown = arranged.shown;
  const asked = shown.find((s) => spotKey(s) === v.asking);
  return (
    <section className="panel spots-panel" aria-label={translate('Spoty')}>
      <div className="spots-head">
        <div role="group" aria-label={translate('Widok spotów')} className="spot-view">
          <button type="button" aria-pressed={filter.view === 'map'} onClick={() => setFilter({ ...filter, view: 'map' })}>
            {translate('Mapa')}
          </button>
          <button type="button" aria-pressed={filter.view === 'list'} onClick={() => setFilter({ ...filter, view: 'list' })}>
            {translate('Lista')}
          </button>
        </div>
        <span className="spot-legend-anchor">
          <button
            type="button"
            className="spot-legend-button"
            aria-label={translate('Legenda spotów')}
            aria-expanded={legend !== null}
            onMouseEnter={() => setLegend((l) => l ?? 'hover')}
            onMouseLeave={() => setLegend((l) => (l === 'hover' ? null : l))}
            onClick={() => setLegend((l) => (l === 'open' ? null : 'open'))}
            onBlur={() => setLegend(null)}
            onKeyDown={(e) => e.key === 'Escape' && setLegend(null)}
          >
            ?
          </button>
          {legend && <SpotLegend radioMode={props.radioMode} />}
        </span>
      </div>
      <SpotFilters filter={filter} onFilter={setFilter} arranged={arranged} radioBand={props.radio.band} answer={v.heard.answer}>
        {filter.view === 'list' && (
          <button
            type="button"
            className="spot-order"
            aria-label={translate('Kolejność listy')}
            onClick={() => setFilter({ ...filter, sort: filter.sort === 'gain' ? 'frequency' : 'gain' })}
          >
            {filter.sort === 'gain' ? translate('Korzyść ↓') : 'QRG ↑'}
          </button>
        )}
      </SpotFilters>
      {shown.length === 0 || !v.marked ? (
        <p className="hint spots-empty">
          {spotsPlaceholder({ answered: !!v.heard.answer, error: v.heard.error, spots: v.spots.length, marked: v.marked, gain: filter.gain })}
        </p>
      ) : filter.view === 'map' ? (
        <BandMap v={v} radio={props.radio} entryCall={props.entryCall} />
      ) : (
        <SpotBandList v={v} radioBand={props.radio.band} entryCall={props.entryCall} />
      )}
      {asked && (
        <p className="spot-ask" role="status">
          {translate('{0}: zastąpić wpis? Kliknij jeszcze raz', { 0: asked.call })}
        </p>
      )}
    </section>
  );
}

function SpotButton({
  spot,
  v,
  entryCall,
  style,
  children,
}: {
  spot: Spot;
  v: View;
  entryCall: string;
  style?: CSSProperties;
  children?: ReactNode;
}) {
  const kind = v.kinds.get(spotKey(spot))!;
  return (
    <button type="button" className={spotClass(spot, kind, entryCall)} title={spotTooltip(spot, kind)} style={style} onClick={() => v.pick(spot)}>
      <span className="spot-line">
        <strong>{spot.call}</strong> <span className="tag">{spotTag(spot, kind)}</span>
      </span>
      {children}
    </button>
  );
}

function SpotBandList({ v, radioBand, entryCall }: { v: View; radioBand: string; entryCall: string }) {
  const shown = v.arranged.shown;
  const bands = [...new Set(shown.map((s) => s.band))].sort((a, b) => (a === radioBand ? -1 : b === radioBand ? 1 : longestFirst(a, b)));
  return (
    <div className="spot-band-list">
      {bands.map((band) => {
        const onBand = shown.filter((s) => s.band === band);
        return (
          <section key={band} aria-label={band}>
            <h3>
              {band} · {plural(onBand.length, 'spot', 'spoty', 'spotów')}
              {band === radioBand ? ' · VFO' : ''}
            </h3>
            {onBand.map((s) => (
              <SpotButton key={spotKey(s)} spot={s} v={v} entryCall={entryCall}>
                <span className="spot-line muted">
                  {mhz3(s.frequency_hz)} {s.references[0]?.code} · {v.kinds.get(spotKey(s))!.minutes} min
                </span>
              </SpotButton>
            ))}
          </section>
        );
      })}
    </div>
  );
}

function BandMap({ v, radio, entryCall }: { v: View; radio: { band: string; hz: number | null }; entryCall: string }) {
  const shown = v.arranged.shown;
  const offered = mapBands(shown, v.arranged.inForce);
  const [chosen, setChosen] = useState<string | null>(null);
  const band = (chosen && offered.includes(chosen) ? chosen : null) ?? (offered.includes(radio.band) ? radio.band : offered[0]);
  const box = useRef<HTMLDivElement>(null);
  const [measured, setMeasured] = useState<number | null>(null);
  useLayoutEffect(() => {
    const el = box.current;
    if (!el) return;
    const measure = () => setMeasured(el.clientHeight);
    measure();
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(measure);
    observer?.observe(el);
    return () => observer?.disconnect();
  }, []);
  const onBand = shown.filter((s) => s.band === band);
  const radioHz = radio.band === band ? radio.hz : null;
  const layout = bandMapLayout(onBand, radioHz, measured);
  return (
    <div className="band-map-wrap">
      {offered.length > 1 && (
        <div role="group" aria-label={translate('Pasmo mapy')} className="band-map-bands">
          {offered.map((b) => (
            <button key={b} type="button" aria-pressed={b === band} onClick={() => setChosen(b)}>
              {b}
            </button>
          ))}
        </div>
      )}
      <div className="band-map" ref={box} role="group" aria-label={translate('Mapa pasma {0}', { 0: band })}>
        <div className="band-map-drawing" style={{ height: layout.height }}>
          {layout.ticks.map((t) => (
            <span key={t.hz} className="band-map-tick" style={{ top: t.top }}>
              {mhz3(t.hz)}
            </span>
          ))}
          {layout.mark !== null && radioHz !== null && (
            <span className="band-map-vfo" style={{ top: layout.mark - 11 }} title={`VFO ${mhz3(radioHz)}`}>
              {mhz3(radioHz)}
            </span>
          )}
          {layout.rows.map((r) => (
            <SpotButton key={spotKey(r.spot)} spot={r.spot} v={v} entryCall={entryCall} style={{ top: r.top }} />
          ))}
        </div>
      </div>
    </div>
  );
}

function SpotLegend({ radioMode }: { radioMode: RadioMode }) {
  const hint =
    radioMode === 'tune'
      ? translate('Klik: stacja do wpisu, radio na jej częstotliwość')
      : radioMode === 'read'
        ? translate('Klik: stacja i referencje do wpisu')
        : translate('Klik: stacja, referencje, częstotliwość i emisja do wpisu');
  return (
    <div className="spot-legend" role="tooltip">
      <p className="spot hot">
        <strong>SP9XYZ</strong> <span className="tag">NEW</span> {translate('daje postęp albo nową referencję')}
      </p>
      <p className="spot dupe">
        <strong>SP9XYZ</strong> <span className="tag">B4</span> {translate('już na tym paśmie i emisji')}
      </p>
      <p className="spot old">
        <strong>SP9XYZ</strong> <span className="tag">POTA</span> {translate('starszy niż 15 minut')}
      </p>
      <p className="hint">{hint}</p>
    </div>
  );
}

// The screen `spoty`: every spot the logbook's programs show, as a table.
import { translate } from '../../../i18n';
import { spotKey, type Spot } from './spotLogic';
import { SpotFilters } from './SpotFilters';
import { mhz3, spotClass, spotsPlaceholder, spotTooltip } from './spotText';
import { useSpotView, type SpotViewProps } from './useSpotView';
import './spots.css';

const utcClock = (seconds: number) => new Date(seconds * 1000).toISOString().slice(11, 16);

export function SpotsScreen(props: SpotViewProps) {
  const v = useSpotView(props);
  if (v.sources.length === 0)
    return (
      <section className="panel spots-screen">
        <p className="hint">{translate('Spoty POTA i WWFF pojawią się, gdy włączysz program z polem POTA albo WWFF.')}</p>
      </section>
    );
  const answer = v.heard.answer;
  const shown = v.arranged.shown;
  return (
    <section className="panel spots-screen" aria-label={translate('Spoty')}>
      <div className="spots-bar">
        <SpotFilters filter={v.filter} onFilter={v.setFilter} arranged={v.arranged} radioBand={props.radioBand} answer={answer} />
        {answer && (
          <span className="spots-time" title={translate('Ostatnie odświeżenie. Lista odświeża się co minutę, gdy jest otwarta.')}>
            {utcClock(answer.at)} UTC
          </span>
        )}
      </div>
      {shown.length === 0 || !v.marked ? (
        <p className="hint spots-empty">
          {spotsPlaceholder({ answered: !!answer, error: v.heard.error, spots: v.spots.length, marked: v.marked, gain: v.filter.gain })}
        </p>
      ) : (
        <div className="spots-table-wrap">
          <table className="spots-table">
            <thead>
              <tr>
                <th title={translate('Minut od spotu')}>Min</th>
                <th>{translate('Znak')}</th>
                <th>{translate('Częstotliwość')}</th>
                <th>{translate('Pasmo')}</th>
                <th>{translate('Emisja')}</th>
                <th>{translate('Referencje')}</th>
                <th>{translate('Park / obszar')}</th>
                <th>{translate('Komentarz')}</th>
              </tr>
            </thead>
            <tbody>
              {shown.map((s) => (
                <SpotRowView key={spotKey(s)} spot={s} v={v} entryCall={props.entryCall} />
              ))}
            </tbody>
          </table>
        </div>
      )}
    </section>
  );
}

function SpotRowView({ spot, v, entryCall }: { spot: Spot; v: ReturnType<typeof useSpotView>; entryCall: string }) {
  const key = spotKey(spot);
  const kind = v.kinds.get(key)!;
  const mark = v.marks.get(key);
  return (
    <tr className={spotClass(spot, kind, entryCall)} title={spotTooltip(spot, kind)} onClick={() => v.pick(spot)}>
      <td className="num">{kind.minutes}′</td>
      <td>
        <button type="button" className="spot-call" title={translate('Do wpisu')}>
          {spot.call}
        </button>
      </td>
      <td className="num">{mhz3(spot.frequency_hz)}</td>
      <td>{spot.band}</td>
      <td>{spot.mode || '—'}</td>
      <td>
        {spot.references.map((r, i) => {
          const count = mark?.marks[i]?.count;
          return (
            <span key={r.code} className="spot-ref">
              {r.code}{' '}
              {count === 0 ? (
                <span className="tag new" title={translate('Nowa referencja')}>
                  NEW
                </span>
              ) : count !== undefined ? (
                <span className="tag" title={translate('Która łączność z tą referencją')}>
                  #{count + 1}
                </span>
              ) : null}{' '}
            </span>
          );
        })}
        {kind.news.length > 0 && <span className="spot-news">★ {kind.news.join(' ')}</span>}
      </td>
      <td>{[spot.references[0]?.name, spot.place].filter(Boolean).join(' · ')}</td>
      <td className="spot-comment">{v.asking === key ? translate('Zastąpić wpis? Kliknij jeszcze raz') : spot.comment}</td>
    </tr>
  );
}

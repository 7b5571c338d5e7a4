// The time of the entry: running with the clock, or typed and then held
// for the next contacts; and the bearing to the other station beside it.
import { useEffect, useState } from 'react';

import { formatNumber, translate } from '../../../i18n';
import { formatLocator, type StationBearing } from '../../../geo/locator';
import { liveTime, type TypedTime } from '../workLogic';

export function TimeField(props: {
  time: TypedTime | null;
  error: string;
  // The typed start lies more than a day past the clock.
  ahead?: boolean;
  disabled: boolean;
  onType: (part: keyof TypedTime, value: string, live: TypedTime) => void;
  onLive: () => void;
}) {
  const [live, setLive] = useState(liveTime);
  const typed = props.time !== null;
  useEffect(() => {
    if (typed) return;
    let timer: ReturnType<typeof setInterval> | undefined;
    const startClock = () => {
      clearInterval(timer);
      if (document.hidden) return;
      setLive(liveTime());
      timer = setInterval(() => setLive(liveTime()), 1000);
    };
    startClock();
    document.addEventListener('visibilitychange', startClock);
    return () => {
      clearInterval(timer);
      document.removeEventListener('visibilitychange', startClock);
    };
  }, [typed]);
  const shown = props.time ?? live;
  return (
    <div className={`time-field${typed ? ' held' : ''}${props.ahead ? ' ahead' : ''}`}>
      <label>
        <span className="caption">{translate('Data')}</span>
        <input
          className="mono"
          inputMode="numeric"
          maxLength={10}
          value={shown.date}
          aria-invalid={props.ahead || undefined}
          aria-describedby={props.ahead ? 'entry-date-ahead' : undefined}
          disabled={props.disabled}
          onChange={(e) => props.onType('date', e.currentTarget.value, liveTime())}
        />
      </label>
      <label>
        <span className="caption">{translate('Czas łączności')}</span>
        <input
          className="mono"
          inputMode="numeric"
          maxLength={8}
          value={shown.clock}
          disabled={props.disabled}
          onChange={(e) => props.onType('clock', e.currentTarget.value, liveTime())}
        />
      </label>
      <button
        type="button"
        className={`time-toggle${typed ? ' held' : ''}`}
        aria-pressed={!typed}
        disabled={!typed || props.disabled}
        title={
          typed
            ? translate('Czas wpisany ręcznie — zostaje dla kolejnych łączności. Kliknij, by wrócić do zegara.')
            : translate('Czas biegnie z zegarem. Wpisz własny, by go zatrzymać (np. przy przepisywaniu z zeszytu).')
        }
        onClick={props.onLive}
      >
        {typed ? translate('ręcznie') : translate('na żywo')}
      </button>
      {props.ahead && !props.error && (
        <p className="field-error" id="entry-date-ahead">
          {translate('Data jest ponad dobę po dzisiejszej.')}
        </p>
      )}
      {props.error && (
        <p className="field-error" role="alert">
          {props.error}
        </p>
      )}
    </div>
  );
}

export function BearingField(props: { bearing: StationBearing | null; ownLocator: string; otherLocator: string }) {
  const b = props.bearing;
  const title = !props.ownLocator.trim()
    ? translate('Podaj lokator stacji w profilu pracy, a pojawi się tu azymut do korespondenta.')
    : b?.rough
      ? translate('Przybliżony: do środka kraju z prefiksu. Dokładny, gdy znany jest lokator korespondenta.')
      : b
        ? translate('Od {0} do {1}', { 0: formatLocator(props.ownLocator), 1: formatLocator(props.otherLocator) })
        : translate('Wpisz znak albo lokator korespondenta.');
  return (
    <div className="bearing-field" title={title}>
      <span className="caption">{translate('Azymut')}</span>
      {b ? (
        <span className="bearing-value mono">
          <span className="bearing-arrow" aria-hidden="true" style={{ transform: `rotate(${b.bearing}deg)` }}>
            ↑
          </span>
          {b.rough ? '≈' : ''}
          {b.bearing}° · {translate('{0} km', { 0: formatNumber(b.km) })}
        </span>
      ) : (
        <span className="bearing-value">—</span>
      )}
    </div>
  );
}

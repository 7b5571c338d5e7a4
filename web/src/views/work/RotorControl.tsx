// The rotator tile: a small dial with the antenna's heading and the two
// paths to the other station, a heading to type, and the buttons that turn
// the antenna along either path or stop it.
import { useState } from 'react';

import type { RotorView } from '../../generated/records';
import { shortcutLabel, SHORTCUTS } from '../../components/shortcuts';
import { translate } from '../../i18n';
import { angleBetween, longPath, rotorLinkTitle, rotorUsable, THERE_DEGREES, typedHeading, wholeHeading } from './rotorTile';

const CENTRE = 22;

function needle(bearing: number, length: number) {
  const rad = (bearing * Math.PI) / 180;
  return { x2: CENTRE + length * Math.sin(rad), y2: CENTRE - length * Math.cos(rad) };
}

function Dial(props: { heading: number | null; short: number | null; long: number | null }) {
  return (
    <svg className="rotor-dial" width="44" height="44" viewBox="0 0 44 44" aria-hidden="true">
      <circle className="rim" cx={CENTRE} cy={CENTRE} r="19" />
      {[0, 90, 180, 270].map((a) => {
        const outer = needle(a, 19);
        const inner = needle(a, 15);
        return <line key={a} className="tick" x1={inner.x2} y1={inner.y2} x2={outer.x2} y2={outer.y2} />;
      })}
      {props.long !== null && <line className="needle long" x1={CENTRE} y1={CENTRE} {...needle(props.long, 16)} />}
      {props.short !== null && <line className="needle short" x1={CENTRE} y1={CENTRE} {...needle(props.short, 18)} />}
      {props.heading !== null && <line className="needle heading" x1={CENTRE} y1={CENTRE} {...needle(props.heading, 15)} />}
      <circle className="hub" cx={CENTRE} cy={CENTRE} r="2.5" />
    </svg>
  );
}

export function RotorControl(props: {
  rotor: RotorView;
  bearing: number | null;
  elsewhere: string | null;
  onTurn: (bearing: number) => void;
  onStop: () => void;
}) {
  const { rotor, elsewhere } = props;
  const status = rotor.status;
  const usable = rotorUsable(rotor, elsewhere);
  const heading = status.connected && status.azimuth != null ? wholeHeading(status.azimuth) : null;
  const short = props.bearing !== null ? Math.round(props.bearing) % 360 : null;
  const long = short !== null ? longPath(short) : null;
  const [editing, setEditing] = useState<string | null>(null);
  const ok = !!status.connected && !status.error;

  const finish = (turn: boolean) => {
    const typed = editing !== null ? typedHeading(editing) : null;
    if (turn && typed !== null && editing !== String(heading ?? '')) props.onTurn(typed);
    setEditing(null);
  };

  const path = (label: string, title: string, bearing: number | null, shortcut: typeof SHORTCUTS.rotorShort) => {
    if (bearing === null || elsewhere !== null)
      return (
        <button type="button" className="rotor-path" disabled title={translate('Azymut po lokatorze lub znaku')}>
          {label} —°
        </button>
      );
    const there = heading !== null && angleBetween(bearing, heading) <= THERE_DEGREES;
    return (
      <button
        type="button"
        className={`rotor-path${there ? ' there' : ''}`}
        disabled={!usable}
        title={`${translate(title)} (${shortcutLabel(shortcut)})`}
        onClick={() => props.onTurn(bearing)}
      >
        {there ? '✓ ' : ''}
        {label} {bearing}°
      </button>
    );
  };

  return (
    <div
      className={`belt-tile belt-rotor${elsewhere !== null ? ' elsewhere' : ''}`}
      role="group"
      aria-label={translate('Rotor')}
      title={elsewhere !== null ? translate('{0} nie jest na rotorze · Ustawienia → Rotor anteny', { 0: elsewhere }) : undefined}
    >
      <div className="belt-tile-head">
        <span className="caption">{translate('Rotor')}</span>
        {status.polling && (
          <span
            className={`rig-link ${ok ? 'ok' : status.error ? 'lost error' : 'lost'}`}
            role="img"
            aria-label={ok ? translate('Rotor połączony') : translate('Rotor niepołączony')}
            title={rotorLinkTitle(rotor)}
          />
        )}
      </div>
      <div className="belt-controls">
        <Dial heading={heading} short={elsewhere === null ? short : null} long={elsewhere === null ? long : null} />
        <label className="rotor-heading">
          <input
            className="mono"
            aria-label={translate('Kierunek anteny')}
            title={translate('Wpisz azymut i naciśnij Enter, a antena się obróci.')}
            maxLength={3}
            inputMode="numeric"
            placeholder="—"
            disabled={!usable}
            value={editing ?? (heading !== null ? String(heading) : '')}
            onFocus={(e) => {
              setEditing(heading !== null ? String(heading) : '');
              e.currentTarget.select();
            }}
            onChange={(e) => setEditing(e.currentTarget.value.replace(/\D/g, ''))}
            onKeyDown={(e) => {
              if (e.key === 'Enter') {
                e.preventDefault();
                finish(true);
                e.currentTarget.blur();
              } else if (e.key === 'Escape') {
                e.preventDefault();
                e.stopPropagation();
                finish(false);
                e.currentTarget.blur();
              }
            }}
            onBlur={() => finish(false)}
          />
          <span className="unit">°</span>
        </label>
        <div className="rotor-paths">
          {status.target != null && elsewhere === null ? (
            <>
              <span className="rotor-target mono">→ {wholeHeading(status.target)}°</span>
              <button type="button" className="rotor-stop" onClick={props.onStop}>
                ■ {translate('Stop')}
              </button>
            </>
          ) : (
            <>
              {path('SP', 'Krótką drogą', short, SHORTCUTS.rotorShort)}
              {path('LP', 'Długą drogą', long, SHORTCUTS.rotorLong)}
            </>
          )}
        </div>
      </div>
    </div>
  );
}

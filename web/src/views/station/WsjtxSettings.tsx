// The listener that takes the contacts WSJT-X, JTDX or MSHV log: on or off,
// what it heard last, and in the advanced part its UDP port and multicast
// group, sent when a field is left or Enter is pressed.
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';

import { translate } from '../../i18n';
import { SwitchRow } from '../../components/SwitchRow';
import { useRun } from '../../hooks/shell';
import { preferencesOf, refusedLine, statusLine, validPort, type WsjtxView } from './wsjtx';

export function WsjtxSettings(props: { wsjtx: WsjtxView | null | undefined; busy: boolean }) {
  const { busy } = props;
  const run = useRun();
  const preferences = preferencesOf(props.wsjtx);
  const saved = preferences.multicast ?? '';
  const [port, setPort] = useState(String(preferences.port));
  const [group, setGroup] = useState(saved);
  const lastSent = useRef<[number, string]>([preferences.port, saved.trim()]);

  // Saved values changed elsewhere (or by our own request) win over typing.
  const savedPair = `${preferences.port}|${saved}`;
  const [shown, setShown] = useState(savedPair);
  if (shown !== savedPair) {
    setShown(savedPair);
    setPort(String(preferences.port));
    setGroup(saved);
  }
  useEffect(() => {
    lastSent.current = [preferences.port, saved.trim()];
  }, [preferences.port, saved]);

  const portNumber = validPort(port);
  const send = () => {
    if (portNumber === null) return;
    const pair: [number, string] = [portNumber, group.trim()];
    if (pair[0] === lastSent.current[0] && pair[1] === lastSent.current[1]) return;
    const previous = lastSent.current;
    lastSent.current = pair;
    run({ command: 'wsjtx', preferences: { ...preferences, port: pair[0], multicast: pair[1] } }).catch(() => {
      lastSent.current = previous;
    });
  };
  const onKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      send();
    }
  };
  const line = preferences.enabled ? statusLine(props.wsjtx?.status) : null;
  const refused = preferences.enabled ? refusedLine(props.wsjtx?.status, preferences.multicast ?? '') : null;
  const server = preferences.multicast?.trim() || '127.0.0.1';

  return (
    <div className="station-settings wsjtx-settings">
      <p className="hint">
        {translate(
          'Łączność zalogowana w WSJT-X, JTDX lub MSHV trafia od razu do dziennika, uzupełniona danymi aktywnych ustawień stacji: referencjami, sprzętem i mocą, jeśli program jej nie podał. Duplikaty są pomijane.',
        )}
      </p>
      <p className="hint">
        {translate(
          'Odbiór działa tylko w dzienniku wybranym na ekranie. Dla dziennika prywatnego i klubowego ustaw różne porty UDP, takie same jak w odpowiadających im profilach WSJT-X. Znak nadawcy nie przełącza dziennika automatycznie.',
        )}
      </p>
      <SwitchRow
        label={translate('Odbieraj łączności z WSJT-X')}
        hint={`${translate('W WSJT-X: Settings → Reporting → UDP Server {0}, port {1}.', { 0: server, 1: preferences.port })} ${translate(
          'W JTDX zaznacz też „Send logged QSO ADIF data”: bez tego JTDX zgłasza łączności, ale ich nie przesyła.',
        )}`}
        checked={preferences.enabled}
        disabled={busy}
        onChange={(enabled) => run({ command: 'wsjtx', preferences: { ...preferences, enabled } }).catch(() => {})}
      />
      {line && (
        <p className={line.warning ? 'warning' : 'hint station-status'} role="status">
          {line.text}
        </p>
      )}
      {refused && <p className="warning">{refused}</p>}
      {preferences.enabled && props.wsjtx?.status.not_joined && <p className="warning">{props.wsjtx.status.not_joined}</p>}
      <details className="station-advanced">
        <summary>{translate('Zaawansowane')}</summary>
        <div className="station-fields">
          <label className="field">
            <span>{translate('Port UDP')}</span>
            <input
              className="mono"
              inputMode="numeric"
              value={port}
              aria-invalid={portNumber === null}
              onChange={(e) => setPort(e.currentTarget.value.replace(/\D/g, ''))}
              onBlur={send}
              onKeyDown={onKey}
            />
          </label>
          <label className="field">
            <span>{translate('Adres multicast (opcjonalnie)')}</span>
            <input
              className="mono"
              placeholder="224.0.0.1"
              spellCheck={false}
              value={group}
              onChange={(e) => setGroup(e.currentTarget.value)}
              onBlur={send}
              onKeyDown={onKey}
            />
          </label>
        </div>
        {portNumber === null && <p className="warning">{translate('Port: liczba od 1024 do 65535.')}</p>}
        <p className="hint">
          {translate(
            'Multicast pozwala odbierać te same łączności równolegle z GridTrackerem lub innym programem. Ustaw ten sam adres w WSJT-X i w obu programach.',
          )}
        </p>
        <p className="hint">
          {translate(
            'WSJT-X lub JTDX na innym komputerze dociera tu tylko przez grupę multicast: ustaw tu adres grupy, np. 239.255.0.1, a na tamtym komputerze w Settings → Reporting ten sam adres jako UDP Server i zaznacz w „Outgoing interfaces” jego kartę sieciową.',
          )}
        </p>
      </details>
    </div>
  );
}

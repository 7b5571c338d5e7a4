// The self-spot button of the belt and its dialog: the form is checked by
// the back end as it is typed, and posted to POTA only when the operator
// sends it.
import { useEffect, useMemo, useState } from 'react';

import { sendSpot } from '../../bridge';
import { KeyHint } from '../../components/KeyHint';
import { ModalDialog } from '../../components/ModalDialog';
import { shortcutLabel, SHORTCUTS } from '../../components/shortcuts';
import { useDebouncedRequest } from '../../hooks/useDebouncedRequest';
import { useLatestOperation, useOperation } from '../../hooks/useOperation';
import { translate } from '../../i18n';
import { formatAge } from './equipment';
import { formatMhz, parseMhz } from './workLogic';
import {
  CHECK_WAIT_MS,
  COMMENT_LIMIT,
  lastSelfSpot,
  outcomeText,
  previewParts,
  recordSelfSpot,
  SPOT_EVENT,
  submitLabel,
  type SelfSpotStart,
  type SpotAnswer,
  type SpotForm,
  type SpotOutcome,
} from './selfSpot';

const REREAD_MS = 30_000;
const MINUTE_MS = 60_000;

// The newest accepted self-spot and the time it is measured from, read
// again when a spot is recorded and every half minute.
function useLastSelfSpot(activator: string, parks: readonly string[]): { last: number | null; now: number } {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const again = () => setNow(Date.now());
    window.addEventListener(SPOT_EVENT, again);
    const timer = setInterval(again, REREAD_MS);
    return () => {
      window.removeEventListener(SPOT_EVENT, again);
      clearInterval(timer);
    };
  }, []);
  return { last: lastSelfSpot(activator, parks), now };
}

export function SelfSpotButton(props: { activator: string; parks: readonly string[]; disabled: boolean; onOpen: () => void }) {
  const { last, now } = useLastSelfSpot(props.activator, props.parks);
  const minutes = last !== null ? Math.max(0, Math.round((now - last) / MINUTE_MS)) : null;
  return (
    <button
      type="button"
      className="self-spot-button"
      disabled={props.disabled}
      title={translate('Wyślij self-spot: POTA {0} ({1})', { 0: props.parks[0], 1: shortcutLabel(SHORTCUTS.selfSpot) })}
      onClick={props.onOpen}
    >
      <span>{translate('Spotuj się')}</span>
      {minutes !== null && <span className="self-spot-age">{translate('{0} temu', { 0: formatAge(minutes) })}</span>}
      <KeyHint shortcut={SHORTCUTS.selfSpot} />
    </button>
  );
}

// The back end's check of the form as typed, once the typing rests. A
// failure stays shown until a check comes in; a reply to an earlier form is
// dropped as soon as the form changes.
function useSpotCheck(spot: SpotForm, key: string) {
  const [check, setCheck] = useState<SpotAnswer | null>(null);
  const { error: checkError, setError: setCheckError, load, drop } = useLatestOperation<SpotAnswer>();
  useDebouncedRequest({
    active: true,
    key,
    wait: CHECK_WAIT_MS,
    onWait: drop,
    ask: () =>
      load(
        () => sendSpot(spot, false),
        (answer) => {
          setCheck(answer);
          setCheckError('');
        },
        { idle: true, keepError: true },
      ),
  });
  return { check, setCheck, checkError };
}

export function SelfSpotDialog(props: { start: SelfSpotStart; onClose: () => void }) {
  const { start } = props;
  const [park, setPark] = useState(start.references[0] ?? '');
  const [mhz, setMhz] = useState(start.frequency_hz ? formatMhz(start.frequency_hz) : '');
  const [mode, setMode] = useState(start.mode);
  const [activator, setActivator] = useState(start.activator);
  const [spotter, setSpotter] = useState(start.spotter);
  const [comment, setComment] = useState('');
  const { busy: sending, error: sendError, perform } = useOperation();
  const [sent, setSent] = useState<{ key: string; outcome: SpotOutcome | null } | null>(null);

  const spot: SpotForm = useMemo(
    () => ({ activator, spotter, frequency_hz: parseMhz(mhz) ?? 0, mode, reference: park, comment }),
    [activator, spotter, mhz, mode, park, comment],
  );
  const key = JSON.stringify(spot);
  // A changed spot is another spot, unless nobody knows whether the last one arrived.
  const outcome = sent?.outcome && (sent.key === key || sent.outcome.status === 'unknown') ? sent.outcome : null;
  const accepted = outcome?.status === 'accepted';

  const { check, setCheck, checkError } = useSpotCheck(spot, key);

  const canSend = check !== null && check.problems.length === 0 && !sending && !checkError;
  const send = async () => {
    if (!canSend) return;
    await perform(async () => {
      const answer = await sendSpot(spot, true);
      setCheck(answer);
      setSent({ key, outcome: answer.outcome });
      if (answer.outcome?.status === 'accepted') recordSelfSpot(answer.body.activator, answer.body.reference);
    });
  };

  const close = () => !sending && props.onClose();
  const shown = outcome ? outcomeText(outcome) : null;
  const body = check?.body;

  return (
    <ModalDialog title={translate('Spot POTA')} className="spot-modal" onClose={close}>
      <form
        className="spot-form"
        onSubmit={(e) => {
          e.preventDefault();
          void send();
        }}
      >
        <fieldset disabled={sending}>
          <label>
            <span>{translate('Park')}</span>
            {start.references.length > 1 ? (
              <select value={park} onChange={(e) => setPark(e.currentTarget.value)}>
                {start.references.map((r) => (
                  <option key={r} value={r}>
                    {r}
                  </option>
                ))}
              </select>
            ) : (
              <input className="mono" value={park} onChange={(e) => setPark(e.currentTarget.value.toUpperCase())} />
            )}
          </label>
          <label>
            <span>MHz</span>
            <input className="mono" inputMode="decimal" value={mhz} onChange={(e) => setMhz(e.currentTarget.value)} />
          </label>
          <label>
            <span>{translate('Emisja')}</span>
            <input className="mono" value={mode} onChange={(e) => setMode(e.currentTarget.value)} />
          </label>
          <label className="spot-call">
            <span>{translate('Aktywator')}</span>
            <input className="mono" value={activator} onChange={(e) => setActivator(e.currentTarget.value.toUpperCase())} />
          </label>
          <label className="spot-call">
            <span>{translate('Spotuje')}</span>
            <input className="mono" value={spotter} onChange={(e) => setSpotter(e.currentTarget.value.toUpperCase())} />
          </label>
          <label className="spot-comment">
            <span>{translate('Komentarz')}</span>
            <input
              maxLength={COMMENT_LIMIT}
              placeholder={translate('np. QRV CW, n-fer, QRT')}
              value={comment}
              onChange={(e) => setComment(e.currentTarget.value)}
            />
          </label>
        </fieldset>
        {check && check.problems.length > 0 && (
          <ul className="spot-problems" aria-live="polite">
            {check.problems.map((p) => (
              <li key={p}>{p}</li>
            ))}
          </ul>
        )}
        {checkError && <p className="spot-problems">{checkError}</p>}
        <p className="spot-preview">
          <span className="caption">{translate('Do wysłania')}</span>{' '}
          {body ? (
            <span className="mono">
              <strong>{body.activator}</strong>
              {previewParts(body).map((p, i) => (
                <span key={i}> · {p}</span>
              ))}
            </span>
          ) : (
            '…'
          )}
        </p>
        {check?.test_server && (
          <p className="hint">
            {translate('Spot trafi na serwer testowy POTA ({0}) i nie pojawi się na publicznej liście spotów.', { 0: check.server })}
          </p>
        )}
        {shown && (
          <p className={`spot-outcome ${outcome?.status ?? ''}`} role={shown.alert ? 'alert' : 'status'}>
            {shown.text}
          </p>
        )}
        {sendError && (
          <p className="spot-outcome error" role="alert">
            {sendError}
          </p>
        )}
        <footer className="spot-actions">
          <button type="button" onClick={close} disabled={sending}>
            {accepted ? translate('Gotowe') : translate('Anuluj')}
          </button>
          {!accepted && (
            <button type="submit" className={outcome?.status === 'unknown' ? 'danger' : 'primary'} disabled={!canSend}>
              {submitLabel(sending, outcome)}
            </button>
          )}
        </footer>
      </form>
    </ModalDialog>
  );
}

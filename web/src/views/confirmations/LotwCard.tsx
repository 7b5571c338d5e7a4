// The LoTW tab: sends the waiting contacts through TQSL, one station
// location per own callsign, and downloads LoTW's confirmations.
import { useState } from 'react';

import { desktopRequest } from '../../bridge';
import type { ContactSelection } from '../../generated/records';
import { formatNumber, plural, translate } from '../../i18n';
import { useRun } from '../../hooks/shell';
import { linesTotal } from './forms';
import {
  callsToChoose,
  chosenLocations,
  hasSince,
  hasTqsl,
  initialChoices,
  lotwReviewLines,
  sendLine,
  waitingToSend,
  waitingTotal,
  type LotwReceiveResult,
  type LotwSendingView,
  type LotwSendRow,
} from './lotw';
import type { ServiceTabProps } from './props';
import { DownloadLine, MatchProblemLists, ReviewSection, ServiceCard, useCardAction, useCardData, useStoredReview } from './ServiceCard';

type Result = { sent: LotwSendRow[] } | { received: LotwReceiveResult };

// `key` is the selection's JSON, empty for the waiting contacts of the log.
const load = (key: string) =>
  Promise.all([
    desktopRequest({ command: 'lotw_accounts' }),
    desktopRequest({ command: 'lotw_sending', ...(key ? { selection: JSON.parse(key) as ContactSelection } : {}) }),
  ]).then(([list, sending]) => ({
    accounts: Array.isArray(list) ? list : [],
    view: sending,
  }));

export function LotwCard(props: ServiceTabProps) {
  const selection = props.scope?.selection;
  const selectionKey = selection ? JSON.stringify(selection) : '';
  const { working, error, setError, version, act } = useCardAction();
  const { data, loaded } = useCardData(load, selectionKey, version, setError);
  const accounts = data?.accounts ?? [];
  const view = data?.view ?? null;
  // The operator's choices hold for the view they were made on; a view read
  // again starts from what TQSL proposes.
  const [picked, setPicked] = useState<{ of: LotwSendingView | null; choices: Record<string, string> }>({ of: null, choices: {} });
  const choices = view && picked.of === view ? picked.choices : view ? initialChoices(view) : {};
  const choose = (call: string, location: string) => setPicked({ of: view, choices: { ...choices, [call]: location } });
  const [result, setResult] = useState<Result | null>(null);
  const stored = useStoredReview('lotw', version);

  const hasAccount = accounts.length > 0;
  const tqsl = hasTqsl(view);
  const count = waitingToSend(view, choices);
  const busy = working !== null;
  const run = useRun();

  const send = () =>
    act('send', async () => {
      const locations = chosenLocations(choices);
      const rows = await run({ command: 'lotw_send', locations, ...(selection ? { selection } : {}) }, false);
      setResult({ sent: rows });
    });

  const fetch = (everything: boolean) =>
    act('receive', async () => {
      const received = await run({ command: 'lotw_receive', everything }, false);
      setResult({ received });
    });

  const sendLabel = props.scope
    ? translate('Wyślij zaznaczone ({0})', { 0: formatNumber(count) })
    : translate('Wyślij nowe ({0})', { 0: formatNumber(count) });
  const workingText =
    working === 'send' ? translate('TQSL podpisuje i wysyła…') : working === 'receive' ? translate('Pobieranie z LoTW…') : undefined;

  const received = result && 'received' in result ? result.received : null;
  const lines = lotwReviewLines(received ?? stored?.answer);
  const toChoose = view ? callsToChoose(view) : [];

  // What waits, said whatever keeps it from going: the count on the button
  // holds only what a send would take now.
  const total = waitingTotal(view);
  const contacts = (n: number) => plural(n, 'łączność', 'łączności', 'łączności');
  const waits =
    total > 0 && (!tqsl || view?.locations.length === 0) ? (
      <p className="hint">{translate('Czeka na wysłanie: {0}.', { 0: contacts(total) })}</p>
    ) : null;
  const unchosen = tqsl && (view?.locations.length ?? 0) > 0 ? total - count : 0;

  const note =
    view && !tqsl ? (
      <>
        {waits}
        <p className="hint">
          {translate(
            'Do LoTW łączności wysyła program TQSL od ARRL, podpisując je Twoim certyfikatem. Nie znaleziono go na tym komputerze — zainstaluj go albo wskaż w Ustawieniach.',
          )}
        </p>
      </>
    ) : view && view.locations.length === 0 && total > 0 ? (
      <>
        {waits}
        <p className="hint">
          {translate(
            'TQSL nie ma jeszcze lokalizacji stacji. Utwórz ją w TQSL (Station Location) dla swojego znaku z certyfikatem LoTW, a łączności będzie można wysłać.',
          )}
        </p>
      </>
    ) : toChoose.length > 0 ? (
      <div className="lotw-locations">
        {toChoose.map((c) => (
          <label key={c.call} className="lotw-location">
            <strong className="mono">{c.call}</strong>
            <span>{translate('Lokalizacja w TQSL')}</span>
            <select value={choices[c.call] ?? ''} disabled={busy} onChange={(e) => choose(c.call, e.target.value)}>
              <option value="">{translate('— nie wysyłaj teraz —')}</option>
              {(view?.locations ?? []).map((l, i) => (
                <option key={`${i}:${l.name}`} value={l.name}>
                  {l.name} · {l.call}
                </option>
              ))}
            </select>
          </label>
        ))}
        {unchosen > 0 && <p className="hint">{translate('Bez wybranej lokalizacji w TQSL nie zostanie wysłane: {0}.', { 0: contacts(unchosen) })}</p>}
      </div>
    ) : undefined;

  return (
    <ServiceCard
      service="LoTW"
      loading={!loaded}
      hasAccount={hasAccount}
      account={translate('Konto LoTW: {0}', { 0: accounts.map((a) => a.user).join(', ') })}
      onSettings={props.onSettings}
      note={note}
      actions={
        <>
          <button type="button" className="primary" disabled={busy || !tqsl || count === 0} onClick={() => void send()}>
            {sendLabel}
          </button>
          <button type="button" disabled={busy || !hasAccount} onClick={() => void fetch(false)}>
            {translate('Pobierz potwierdzenia')}
          </button>
          {hasSince(accounts) && (
            <button
              type="button"
              className="quiet"
              disabled={busy || !hasAccount}
              title={translate('Jeszcze raz wszystkie potwierdzenia z LoTW — gdy coś mogło umknąć, np. po pobraniu w innym programie.')}
              onClick={() => void fetch(true)}
            >
              {translate('od początku')}
            </button>
          )}
        </>
      }
      workingText={workingText}
      error={error}
      result={
        <>
          {result && 'sent' in result && <p>{sendLine(result.sent)}</p>}
          <DownloadLine received={received && { ...received, total: received.confirmations }} review={stored} />
        </>
      }
      reviewTotal={linesTotal(lines)}
      reviews={
        <>
          <MatchProblemLists service="LoTW" ambiguous={lines.ambiguous} unpaired={lines.unpaired} loose={lines.loose} />
          <ReviewSection
            title={translate('Nieczytelne rekordy z LoTW')}
            intro={translate(
              'Tych rekordów z odpowiedzi LoTW nie dało się odczytać jako łączności, więc niczego nie potwierdziły. Prześlij autorowi korvalea ich listę.',
            )}
            items={lines.unreadable}
          />
        </>
      }
    />
  );
}

// The eQSL tab: uploads the waiting contacts under the account of their
// station callsign and downloads the eQSL inbox.
import { useState } from 'react';

import { desktopRequest } from '../../bridge';
import type { ContactSelection } from '../../generated/records';
import { formatNumber, plural, translate } from '../../i18n';
import { useRun } from '../../hooks/shell';
import { accountLine, eqslReviewLines, otherStation, type EqslReceiveResult, type EqslUploadResult } from './eqsl';
import { linesTotal } from './forms';
import type { ServiceTabProps } from './props';
import { DownloadLine, MatchProblemLists, ReviewSection, ServiceCard, useCardAction, useCardData, useStoredReview } from './ServiceCard';

// `key` is the selection's JSON, empty for the waiting contacts of the log.
const load = (key: string) =>
  Promise.all([
    desktopRequest({ command: 'eqsl_accounts' }),
    desktopRequest({ command: 'eqsl_waiting', ...(key ? { selection: JSON.parse(key) as ContactSelection } : {}) }),
  ]).then(([list, count]) => ({
    accounts: Array.isArray(list) ? list : [],
    waiting: count?.waiting ?? 0,
    other: count?.other_station ?? 0,
  }));

export function EqslCard(props: ServiceTabProps) {
  const { working, error, setError, version, act } = useCardAction();
  const selection = props.scope?.selection;
  const { data, loaded } = useCardData(load, selection ? JSON.stringify(selection) : '', version, setError);
  const accounts = data?.accounts ?? [];
  const [sent, setSent] = useState<EqslUploadResult | null>(null);
  const [received, setReceived] = useState<EqslReceiveResult | null>(null);
  const stored = useStoredReview('eqsl', version);

  const hasAccount = accounts.length > 0;
  // What a send would take: the scope's (or the log's) contacts under an
  // account's callsign, never the scope's size.
  const count = data?.waiting ?? 0;
  const left = data?.other ?? 0;
  const busy = working !== null;
  const run = useRun();

  const send = () =>
    act('send', async () => {
      const reply = await run({ command: 'eqsl_send', ...(selection ? { selection } : {}) }, false);
      setSent(reply);
    });

  const fetch = () =>
    act('receive', async () => {
      const reply = await run({ command: 'eqsl_receive' }, false);
      setReceived(reply);
    });

  const sendLabel = props.scope
    ? translate('Wyślij zaznaczone ({0})', { 0: formatNumber(count) })
    : translate('Wyślij nowe ({0})', { 0: formatNumber(count) });
  const workingText =
    working === 'send'
      ? translate('Wysyłanie do eQSL…')
      : working === 'receive'
        ? translate('Pobieranie skrzynki eQSL… Przy wielu kartach to chwila.')
        : undefined;
  const lines = eqslReviewLines(sent, received ?? stored?.answer);

  return (
    <ServiceCard
      service="eQSL"
      loading={!loaded}
      hasAccount={hasAccount}
      account={translate('Konto eQSL: {0}', { 0: accountLine(accounts) })}
      onSettings={props.onSettings}
      note={
        loaded &&
        left > 0 && (
          <p className="hint">
            {hasAccount
              ? translate('Bez konta eQSL dla swojego znaku nadawanego nie zostanie wysłane: {0}.', {
                  0: plural(left, 'łączność', 'łączności', 'łączności'),
                })
              : translate('Czeka na wysłanie: {0}, ale bez konta eQSL nic nie zostanie wysłane. Dodaj konto w Ustawieniach.', {
                  0: plural(left, 'łączność', 'łączności', 'łączności'),
                })}
          </p>
        )
      }
      actions={
        <>
          <button type="button" className="primary" disabled={busy || !hasAccount || count === 0} onClick={() => void send()}>
            {sendLabel}
          </button>
          <button type="button" disabled={busy || !hasAccount} onClick={() => void fetch()}>
            {translate('Pobierz potwierdzenia')}
          </button>
        </>
      }
      workingText={workingText}
      error={error}
      result={
        <>
          {sent && <SendLine result={sent} />}
          <DownloadLine received={received && { ...received, total: received.cards }} review={stored} />
        </>
      }
      reviewTotal={linesTotal(lines)}
      reviews={
        <>
          <ReviewSection title={translate('Odrzucone przez eQSL')} items={lines.refused} />
          <MatchProblemLists service="eQSL" ambiguous={lines.ambiguous} unpaired={lines.unpaired} loose={lines.loose} />
        </>
      }
    />
  );
}

function SendLine({ result }: { result: EqslUploadResult }) {
  const other = otherStation(result);
  return (
    <p>
      {translate('Wysłano')}: <strong>{formatNumber(result.added)}</strong>
      {result.duplicates > 0 && ` · ${translate('eQSL już miał')}: ${formatNumber(result.duplicates)}`}
      {other > 0 && ` · ${translate('inny znak, bez konta eQSL')}: ${formatNumber(other)}`}
    </p>
  );
}

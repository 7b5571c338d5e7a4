// The eQSL tab: uploads the waiting contacts under the account of their
// station callsign and downloads the eQSL inbox.
import { useState } from 'react';

import { desktopRequest } from '../../bridge';
import { formatNumber, translate } from '../../i18n';
import {
  accountLine,
  eqslReviewLines,
  eqslToSend,
  otherStation,
  type EqslAccount,
  type EqslReceiveResult,
  type EqslUploadResult,
} from './eqsl';
import { linesTotal } from './forms';
import type { ServiceTabProps } from './props';
import { DownloadLine, MatchProblemLists, ReviewSection, ServiceCard, useCardAction, useCardData, useStoredReview } from './ServiceCard';

const load = () =>
  Promise.all([desktopRequest({ command: 'eqsl_accounts' }), desktopRequest({ command: 'eqsl_waiting' })]).then(([list, count]) => ({
    accounts: Array.isArray(list) ? (list as unknown as EqslAccount[]) : [],
    waiting: (count as { waiting?: number } | null)?.waiting ?? 0,
  }));

export function EqslCard(props: ServiceTabProps) {
  const { working, error, setError, version, act } = useCardAction();
  const { data, loaded } = useCardData(load, '', version, setError);
  const accounts = data?.accounts ?? [];
  const [sent, setSent] = useState<EqslUploadResult | null>(null);
  const [received, setReceived] = useState<EqslReceiveResult | null>(null);
  const stored = useStoredReview('eqsl', version);

  const hasAccount = accounts.length > 0;
  const count = eqslToSend(props.scope?.count, data?.waiting ?? 0);
  const busy = working !== null;
  const selection = props.scope?.selection;
  const run = props.run;

  const send = () =>
    act('send', async () => {
      const reply = await run({ command: 'eqsl_send', ...(selection ? { selection } : {}) }, false);
      setSent(reply as unknown as EqslUploadResult);
    });

  const fetch = () =>
    act('receive', async () => {
      const reply = await run({ command: 'eqsl_receive' }, false);
      setReceived(reply as unknown as EqslReceiveResult);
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

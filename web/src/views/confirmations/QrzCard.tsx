// The QRZ logbook tab: compares the log with QRZ, sends what QRZ lacks,
// takes its confirmations, and helps to clear up the differences.
import { useState, type ReactNode } from 'react';

import { desktopRequest } from '../../bridge';
import { formatNumber, plural, translate } from '../../i18n';
import { useRun } from '../../hooks/shell';
import { contactLine, storedTime } from './forms';
import type { QrzTabProps } from './props';
import {
  CLOSE_KINDS,
  addedLine,
  afterTrash,
  closeKindLabel,
  comparisonLine,
  groupLine,
  missingKeys,
  outcomeLine,
  reviewTotal,
  shortfall,
  spareCount,
  spareGroups,
  toSend,
  trashedLine,
  unreadableLine,
  type CloseKind,
  type QrzOutcome,
  type QrzReport,
} from './qrz';
import { ReviewSection, ServiceCard, useCardAction, useCardData, useStoredReview, type StoredReview } from './ServiceCard';
import { QRZ_LOGBOOK_SITE, QRZ_NAME } from '../shared/services';

type Result = { outcomes: QrzOutcome[] } | { line: string };

// `key` is the selected ids joined by ",", empty for the whole log.
const load = (key: string) =>
  Promise.all([
    desktopRequest({ command: 'qrz_accounts' }),
    desktopRequest({ command: 'qrz_waiting', ...(key ? { selection: { ids: key.split(',') } } : {}) }),
  ]).then(([list, count]) => ({
    accounts: Array.isArray(list) ? (list as string[]) : [],
    waiting: count?.waiting ?? 0,
    other: count?.other_station ?? 0,
  }));

export function QrzCard(props: QrzTabProps) {
  const ids = props.scope?.ids ?? [];
  const selected = ids.length > 0;
  const idsKey = ids.join(',');
  const { working, error, setError, version, act } = useCardAction();
  const { data, loaded } = useCardData(load, idsKey, version, setError);
  const accounts = data?.accounts ?? [];
  const waiting = data?.waiting ?? 0;
  const other = data?.other ?? 0;
  const [report, setReport] = useState<QrzReport | null>(null);
  const [result, setResult] = useState<Result | null>(null);
  const stored = useStoredReview('qrz', version);

  const loading = !loaded;
  const noKey = missingKeys(props.ownCalls, accounts, selected);
  const canAct = !loading && accounts.length > 0 && noKey.length === 0;
  const count = toSend(ids, report, waiting);
  const run = useRun();

  const compare = async () => {
    const fresh = await run({ command: 'qrz_compare' }, false);
    setReport(fresh);
    return fresh;
  };

  const send = () =>
    act('send', async () => {
      if (selected) {
        const outcomes = await run({ command: 'qrz_send_missing', ids }, false);
        setResult({ outcomes });
        return;
      }
      const fresh = await compare();
      const missing = fresh.not_in_qrz;
      const outcomes = missing.length ? await run({ command: 'qrz_send_missing', ids: missing }, false) : [];
      setReport({ ...fresh, not_in_qrz: [] });
      setResult({ outcomes });
    });

  const fetch = () =>
    act('receive', async () => {
      if (selected) {
        const outcomes = await run({ command: 'qrz_confirm', ids, upload: false }, false);
        setResult({ outcomes });
        return;
      }
      await compare();
      setResult(null);
    });

  const importMissing = (kind?: CloseKind) =>
    act('import', async () => {
      const reply = await run({ command: 'qrz_import_missing', activity: null, ...(kind ? { close_kinds: [kind] } : {}) }, false);
      setReport((r) => r && (kind ? { ...r, close: r.close.filter((row) => row.kind !== kind) } : { ...r, not_in_log: [], not_in_log_count: 0 }));
      setResult({ line: addedLine(reply.added) });
    });

  const trashSpares = () =>
    act('trash', async () => {
      const offered = report?.ambiguous_list ?? [];
      const reply = await run({ command: 'qrz_trash_spares', groups: spareGroups(offered).map((g) => g.ids) }, false);
      setReport((r) => r && { ...r, ambiguous_list: afterTrash(r.ambiguous_list, offered, reply.trashed) });
      setResult({ line: trashedLine(reply.trashed) });
    });

  const busy = working !== null;
  const sendLabel = props.scope
    ? translate('Wyślij zaznaczone ({0})', { 0: formatNumber(count) })
    : translate('Wyślij nowe ({0})', { 0: formatNumber(count) });
  const workingText =
    working === 'send'
      ? translate('Wysyłanie do QRZ… QRZ przyjmuje łączności po jednej, to chwilę potrwa.')
      : working === 'receive'
        ? translate('Pobieranie z QRZ… Kilka tysięcy łączności to około minuty.')
        : undefined;

  const account =
    noKey.length > 0 ? (
      <>
        {translate('Brak klucza QRZ Logbook dla')} <strong>{noKey.join(', ')}</strong>.
      </>
    ) : (
      translate('Dziennik QRZ: {0}', { 0: accounts.join(', ') })
    );

  const lines = resultLines(report, result, stored, selected);

  return (
    <ServiceCard
      service={QRZ_NAME}
      loading={loading}
      hasAccount={accounts.length > 0 || noKey.length > 0}
      account={account}
      onSettings={props.onSettings}
      note={
        <>
          {props.scope && !selected && (
            <p className="hint">
              {QRZ_NAME} {translate('sprawdza zaznaczone łączności ze strony, najwyżej 250 naraz — dla całego filtru działa na całym dzienniku.')}
            </p>
          )}
          {loaded && other > 0 && (
            <p className="hint">
              {accounts.length > 0
                ? translate('Bez klucza QRZ Logbook dla swojego znaku nadawanego nie zostanie wysłane: {0}.', {
                    0: plural(other, 'łączność', 'łączności', 'łączności'),
                  })
                : translate('Czeka na wysłanie: {0}, ale bez klucza QRZ Logbook nic nie zostanie wysłane. Dodaj klucz w Ustawieniach.', {
                    0: plural(other, 'łączność', 'łączności', 'łączności'),
                  })}
            </p>
          )}
        </>
      }
      actions={
        <>
          <button
            type="button"
            className="primary"
            disabled={busy || !canAct || count === 0}
            title={!selected && count > 0 ? translate('Najpierw czyta dziennik w QRZ, żeby nie wysłać niczego drugi raz.') : undefined}
            onClick={() => void send()}
          >
            {sendLabel}
          </button>
          <button type="button" disabled={busy || !canAct} onClick={() => void fetch()}>
            {translate('Pobierz potwierdzenia')}
          </button>
        </>
      }
      workingText={workingText}
      error={error}
      result={lines}
      reviewTotal={report ? reviewTotal(report) : 0}
      reviews={report && <QrzReviews report={report} busy={busy} onImport={importMissing} onTrash={trashSpares} />}
    />
  );
}

function ReportLine({ report }: { report: QrzReport }) {
  return (
    <p>
      {translate('W QRZ')}: {formatNumber(report.remote)} · {translate('Potwierdzone')}: <strong>{formatNumber(report.confirmed)}</strong>
      {report.newly_confirmed > 0 && ` (${translate('nowych: {0}', { 0: formatNumber(report.newly_confirmed) })})`}
    </p>
  );
}

function QrzReviews(props: { report: QrzReport; busy: boolean; onImport: (kind?: CloseKind) => void; onTrash: () => void }) {
  const r = props.report;
  const spares = spareCount(r.ambiguous_list);
  return (
    <>
      <ReviewSection
        title={translate('Tylko w QRZ')}
        intro={translate('Tych łączności QRZ ma, a tego dziennika nie.')}
        items={r.not_in_log.map(contactLine)}
        total={r.not_in_log_count}
        actions={
          r.not_in_log_count > 0 && (
            <button type="button" disabled={props.busy} onClick={() => props.onImport()}>
              {translate('Dodaj do dziennika ({0})', { 0: formatNumber(r.not_in_log_count) })}
            </button>
          )
        }
      />
      <ReviewSection
        title={translate('Prawie zgodne')}
        intro={translate(
          'Są w QRZ, ale zapisane trochę inaczej — inna minuta, inny zapis emisji albo znaku. Nie pójdą drugi raz; potwierdzenie z QRZ dostaną po wyrównaniu zapisu.',
        )}
        items={r.near.map(comparisonLine)}
        total={r.near_only}
      />
      <ReviewSection
        title={translate('W QRZ bez pary tutaj, blisko Twojej łączności')}
        intro={`${translate('Każdy to albo drugi wpis tej samej łączności w QRZ (usuń go na')} ${QRZ_LOGBOOK_SITE}${translate(
          '), albo osobna łączność, której tu brakuje — np. ten sam aktywator z innego parku.',
        )}`}
        items={r.close.map(comparisonLine)}
        total={r.close_count}
        actions={CLOSE_KINDS.map((kind) => {
          const n = r.close.filter((row) => row.kind === kind).length;
          return (
            n > 0 && (
              <button key={kind} type="button" disabled={props.busy} onClick={() => props.onImport(kind)}>
                {translate('Dodaj jako osobne: {0} ({1})', { 0: closeKindLabel(kind), 1: formatNumber(n) })}
              </button>
            )
          );
        })}
      />
      <ReviewSection
        title={translate('Duplikaty')}
        intro={translate(
          'Ta sama łączność zapisana więcej niż raz — tutaj albo w QRZ. Potwierdzenia nie dostanie, dopóki po każdej stronie nie zostanie jeden wpis.',
        )}
        items={r.ambiguous_list.map(groupLine)}
        actions={
          spares > 0 && (
            <button
              type="button"
              disabled={props.busy}
              title={translate(
                'Tam, gdzie QRZ ma jeden wpis, a tutaj jest kilka: zostaje najstarszy, nowsze idą do kosza, skąd można je przywrócić.',
              )}
              onClick={props.onTrash}
            >
              {translate('Przenieś nowsze kopie do kosza ({0})', { 0: formatNumber(spares) })}
            </button>
          )
        }
      />
      <ReviewSection
        title={translate('W QRZ tego dnia, o innej godzinie')}
        intro={translate(
          'QRZ ma tę stację tego dnia na tym samym paśmie i emisji, tylko o innej godzinie, i drugiej takiej nie przyjmie. Jeśli to ta sama łączność, popraw godzinę tam, gdzie jest błędna.',
        )}
        items={r.same_day.map(comparisonLine)}
        total={r.same_day_count}
      />
      <ReviewSection
        title={translate('Brak w QRZ — najbliższy wpis tej stacji w QRZ')}
        intro={translate('Jeśli QRZ odrzuci je jako duplikat, różnica jest tutaj.')}
        items={r.missing_closest.map(comparisonLine)}
      />
      <ReviewSection
        title={translate('Nieczytelne wpisy w QRZ')}
        intro={translate('Tych wpisów QRZ program nie umiał przeczytać, więc nie wie, że te łączności są w QRZ.')}
        items={r.unreadable_list.map(unreadableLine)}
        total={Math.max(r.unreadable, r.unreadable_list.length)}
      />
    </>
  );
}

// What the card says under its actions: the comparison, the last action's
// outcome, the last stored review and a shortfall.
function resultLines(report: QrzReport | null, result: Result | null, stored: StoredReview<'qrz'> | null, selected: boolean): ReactNode[] {
  const lines: ReactNode[] = [];
  if (report && !selected) lines.push(<ReportLine key="report" report={report} />);
  if (result && 'outcomes' in result) lines.push(<p key="outcomes">{outcomeLine(result.outcomes)}</p>);
  if (result && 'line' in result) lines.push(<p key="line">{result.line}</p>);
  if (!report && stored && stored.count > 0) {
    lines.push(
      <p key="stored" className="hint">
        {translate('Ostatnie porównanie, {0}: {1} do sprawdzenia. „Pobierz potwierdzenia” porówna ponownie i pokaże listy.', {
          0: storedTime(stored.at),
          1: formatNumber(stored.count),
        })}
      </p>,
    );
  }
  const warning = report && shortfall(report);
  if (warning) {
    lines.push(
      <p key="short" className="warning">
        {warning}
      </p>,
    );
  }
  return lines;
}

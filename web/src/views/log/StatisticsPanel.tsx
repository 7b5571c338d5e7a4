// The log's statistics over the contacts the filter admits: key numbers,
// years, confirmations, VHF squares and ODX, bands and modes, and the DXCC
// table. The back end counts; the panel arranges and colours.
import { useEffect, useState } from 'react';

import { desktopRequest } from '../../bridge';
import type { LogFilter } from '../../bridge/log';
import type { CallsignSurvey, LogStatistics, StatisticsBand, StatisticsMode } from '../../generated/records';
import { formatLocator } from '../../geo/locator';
import { useLatestOperation } from '../../hooks/useOperation';
import { formatNumber, numberLocale, plural, qsoCount, translate } from '../../i18n';
import { CallsignFillDialog } from './CallsignFillDialog';
import { ALL_SQUARES, cardBands, DXCC_BANDS, dxccCounts, dxccRows, heatShare, percent, spacedBand, type DxccSegment } from './statistics';

export function StatisticsPanel(props: { filter: LogFilter; version: number }) {
  const [stats, setStats] = useState<LogStatistics | null>(null);
  const [survey, setSurvey] = useState<CallsignSurvey | null>(null);
  const [refresh, setRefresh] = useState(0);
  const [fillOpen, setFillOpen] = useState(false);
  const filterText = JSON.stringify(props.filter);
  // A failure stays shown until a count comes in.
  const { error, setError, load } = useLatestOperation<LogStatistics>();
  const { load: loadSurvey, drop: dropSurvey } = useLatestOperation<CallsignSurvey>();

  useEffect(() => {
    void load(
      () => desktopRequest({ command: 'statistics', filter: JSON.parse(filterText) as LogFilter }),
      (reply) => {
        setError('');
        setStats(reply);
      },
      { idle: true, keepError: true },
    );
  }, [filterText, props.version, refresh, load, setError]);

  useEffect(() => {
    void loadSurvey(() => desktopRequest({ command: 'callsign_survey' }), setSurvey, { idle: true, report: () => setSurvey(null) });
    return dropSurvey;
  }, [props.version, refresh, loadSurvey, dropSurvey]);

  if (error)
    return (
      <p className="page-message error" role="alert">
        {error}
      </p>
    );
  if (!stats) return <p className="hint">{translate('Liczenie…')}</p>;
  return (
    <div className="statistics-panel">
      <StatisticsCards stats={stats} survey={survey} onFill={() => setFillOpen(true)} />
      {fillOpen && survey && (
        <CallsignFillDialog
          survey={survey}
          onClose={(changed) => {
            setFillOpen(false);
            if (changed) setRefresh((r) => r + 1);
          }}
        />
      )}
    </div>
  );
}

function StatisticsCards(props: { stats: LogStatistics; survey: CallsignSurvey | null; onFill: () => void }) {
  const { stats } = props;
  const counts = dxccCounts(stats.dxcc);
  return (
    <>
      <section className="stats-keys" aria-label={translate('Liczby')}>
        <KeyNumber value={formatNumber(stats.qsos)} caption="QSO" />
        <KeyNumber value={formatNumber(stats.calls)} caption={translate('znaków')} />
        <button
          type="button"
          className="stats-key"
          onClick={() => document.getElementById(DXCC_CARD)?.scrollIntoView({ behavior: 'smooth', block: 'start' })}
        >
          <strong>
            {formatNumber(counts.held)}/{formatNumber(counts.all)}
          </strong>
          <span>{translate('DXCC · {0} potw.', { 0: formatNumber(counts.confirmed) })}</span>
        </button>
        <KeyNumber value={`${formatNumber(stats.squares)}/${formatNumber(ALL_SQUARES)}`} caption={translate('kwadratów')} />
        <KeyNumber value={formatNumber(stats.years_on_air)} caption={translate('lat w eterze')} />
      </section>
      <div className="stats-grid">
        <YearsCard years={stats.years} />
        <ConfirmationsCard stats={stats} />
        {stats.vhf.length > 0 && <VhfCard stats={stats} />}
        <BandStatsCard total={stats.qsos} today={stats.today ?? 0} bands={stats.bands} modes={stats.modes} />
        <BandsModesCard bands={stats.bands} />
      </div>
      <DxccCard stats={stats} survey={props.survey} onFill={props.onFill} />
    </>
  );
}

function KeyNumber(props: { value: string; caption: string }) {
  return (
    <div className="stats-key">
      <strong>{props.value}</strong>
      <span>{props.caption}</span>
    </div>
  );
}

function YearsCard(props: { years: LogStatistics['years'] }) {
  const largest = Math.max(1, ...props.years.map((y) => y.count));
  const peak = props.years.find((y) => y.count === largest);
  return (
    <section className="panel stats-card" aria-labelledby="stats-years">
      <h2 id="stats-years">{translate('QSO w latach')}</h2>
      {props.years.length === 0 ? (
        <p className="hint">{translate('Brak łączności w filtrze.')}</p>
      ) : (
        <ul className="stats-years">
          {props.years.map((y) => {
            const label = `${y.year}: ${formatNumber(y.count)} QSO`;
            return (
              <li key={y.year} title={label} aria-label={label} className={y === peak ? 'peak' : undefined}>
                <span className="bar" style={{ height: `${(y.count / largest) * 100}%` }} />
                <span className="year">{y.year}</span>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}

function ShareBar(props: { share: number; label?: string }) {
  return (
    <span className="share-bar" role={props.label ? 'img' : undefined} aria-label={props.label} aria-hidden={props.label ? undefined : true}>
      <span style={{ width: `${props.share}%` }} />
    </span>
  );
}

function ConfirmationsCard(props: { stats: LogStatistics }) {
  const { qsos } = props.stats;
  const c = props.stats.confirmations;
  const share = percent(c.confirmed, qsos);
  const channels: Array<[string, number | undefined]> = [
    [translate('Karta QSL'), c.card],
    ['LoTW', c.lotw],
    ['eQSL', c.eqsl],
    ['QRZ', c.qrz],
    [translate('Plik QSL'), c.file],
  ];
  return (
    <section className="panel stats-card" aria-labelledby="stats-confirmations">
      <h2 id="stats-confirmations">{translate('Potwierdzenia')}</h2>
      <p>
        <strong className="stats-big">{formatNumber(c.confirmed)}</strong>{' '}
        {translate('z {0} · {1}% — dowolnym kanałem', { 0: formatNumber(qsos), 1: formatNumber(share) })}
      </p>
      <ShareBar share={share} />
      <table className="stats-table">
        <tbody>
          {channels
            .filter(([, n]) => n !== undefined)
            .map(([name, n]) => (
              <tr key={name}>
                <th scope="row">{name}</th>
                <td>{formatNumber(n ?? 0)}</td>
                <td className="wide">
                  <ShareBar share={percent(n ?? 0, c.confirmed)} />
                </td>
              </tr>
            ))}
        </tbody>
      </table>
      <p className="hint">
        {translate('Karty wysłane: {0} · bez odpowiedzi: {1}', { 0: formatNumber(c.cards_sent), 1: formatNumber(c.cards_awaited) })}
      </p>
    </section>
  );
}

function VhfCard(props: { stats: LogStatistics }) {
  return (
    <section className="panel stats-card vhf-card" aria-labelledby="stats-vhf">
      <h2 id="stats-vhf">{translate('UKF · kwadraty i ODX')}</h2>
      <table className="stats-table">
        <thead>
          <tr>
            <th scope="col">{translate('Pasmo')}</th>
            <th scope="col">{translate('Kwadraty')}</th>
            <th scope="col">ODX</th>
            <th scope="col">{translate('Znak')}</th>
            <th scope="col">{translate('Lokator')}</th>
            <th scope="col">{translate('Data')}</th>
          </tr>
        </thead>
        <tbody>
          {props.stats.vhf.map((v) => (
            <tr key={v.band}>
              <th scope="row">{spacedBand(v.band)}</th>
              <td>{formatNumber(v.squares)}</td>
              <td>{v.odx ? `${formatNumber(v.odx.km)} km` : '—'}</td>
              <td>{v.odx?.call ?? ''}</td>
              <td>{v.odx ? formatLocator(v.odx.gridsquare) : ''}</td>
              <td>{v.odx?.start_utc.slice(0, 10) ?? ''}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </section>
  );
}

export function BandStatsCard(props: { total: number; today: number; bands: readonly StatisticsBand[]; modes: readonly StatisticsMode[] }) {
  const byBand = new Map(props.bands.map((b) => [b.band, b]));
  const shown = cardBands(props.bands.map((b) => b.band));
  const largest = Math.max(1, ...props.bands.map((b) => b.total));
  const topModes = [...props.modes].sort((a, b) => b.total - a.total).slice(0, 5);
  return (
    <section className="panel stats-card band-stats" aria-labelledby="stats-bands">
      <header className="stats-card-head">
        <h2 id="stats-bands">{translate('Pasma')}</h2>
        <span className="hint">
          {translate('dziś')} {formatNumber(props.today)} {translate('· razem')} {formatNumber(props.total)}
        </span>
      </header>
      <ul className="band-bars">
        {shown.map((name) => {
          const b = byBand.get(name);
          const total = b?.total ?? 0;
          const today = b?.today ?? 0;
          const [, number, unit] = /^(\d+(?:\.\d+)?)(\D*)$/.exec(name) ?? [name, name, ''];
          const tip = translate('{0}: {1}, dziś {2}', { 0: name, 1: qsoCount(total), 2: formatNumber(today) });
          return (
            <li key={name} title={tip} aria-label={tip}>
              <span className="count">{total > 0 ? formatNumber(total) : ''}</span>
              <span className="bar-track">
                <span className="bar" style={{ height: `${(total / largest) * 100}%` }}>
                  {today > 0 && <span className="today" style={{ height: `${Math.max(8, (today / Math.max(1, total)) * 100)}%` }} />}
                </span>
              </span>
              <span className="band-name">
                {number}
                <small>{unit}</small>
              </span>
            </li>
          );
        })}
      </ul>
      <p className="hint top-modes">
        {topModes.map((m) => (
          <span key={m.mode}>
            {m.mode} {formatNumber(percent(m.total, props.total))}%
          </span>
        ))}
      </p>
    </section>
  );
}

function BandsModesCard(props: { bands: readonly StatisticsBand[] }) {
  const largest = Math.max(1, ...props.bands.flatMap((b) => [b.cw, b.phone, b.data]));
  const cell = (n: number) => {
    if (n === 0) return <td className="zero">·</td>;
    const share = heatShare(n, largest);
    return (
      <td
        style={{
          background: `color-mix(in srgb, var(--count-heat) ${share}%, transparent)`,
          color: share > 60 ? 'var(--on-count-heat)' : undefined,
        }}
      >
        {formatNumber(n)}
      </td>
    );
  };
  return (
    <section className="panel stats-card" aria-labelledby="stats-modes">
      <h2 id="stats-modes">{translate('Pasma i emisje')}</h2>
      <table className="stats-table heat">
        <thead>
          <tr>
            <th scope="col">{translate('Pasmo')}</th>
            <th scope="col">CW</th>
            <th scope="col">{translate('Fonia')}</th>
            <th scope="col">{translate('Cyfrowe')}</th>
            <th scope="col">{translate('Razem')}</th>
          </tr>
        </thead>
        <tbody>
          {props.bands.map((b) => (
            <tr key={b.band}>
              <th scope="row">{spacedBand(b.band)}</th>
              {cell(b.cw)}
              {cell(b.phone)}
              {cell(b.data)}
              <td>{formatNumber(b.total)}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </section>
  );
}

const DXCC_CARD = 'stats-dxcc-card';

function DxccCard(props: { stats: LogStatistics; survey: CallsignSurvey | null; onFill: () => void }) {
  const [segment, setSegment] = useState<DxccSegment>('all');
  const [search, setSearch] = useState('');
  const { dxcc } = props.stats;
  const counts = dxccCounts(dxcc);
  const rows = dxccRows(dxcc, segment, search, numberLocale());
  const stateLabel = (state: string | undefined) =>
    state === 'confirmed' ? translate('potwierdzone') : state === 'worked' ? translate('pracowane') : '—';
  const segments: Array<[DxccSegment, string, number]> = [
    ['all', translate('Wszystkie'), counts.all],
    ['held', translate('Mam'), counts.held],
    ['missing', translate('Brakuje'), counts.missing],
  ];
  return (
    <section id={DXCC_CARD} className="panel stats-card dxcc-card" aria-labelledby="stats-dxcc">
      <header className="stats-card-head">
        <h2 id="stats-dxcc">
          DXCC · {formatNumber(counts.held)} / {formatNumber(counts.all)}
        </h2>
        <div className="segment" role="group" aria-label={translate('Które podmioty')}>
          {segments.map(([id, label, n]) => (
            <button
              key={id}
              type="button"
              aria-pressed={segment === id}
              className={segment === id ? 'primary' : undefined}
              onClick={() => setSegment(id)}
            >
              {label} <span className="count">{formatNumber(n)}</span>
            </button>
          ))}
        </div>
        <input
          type="search"
          aria-label={translate('Szukaj podmiotu')}
          placeholder={translate('Podmiot lub numer…')}
          value={search}
          onChange={(e) => setSearch(e.currentTarget.value)}
        />
        <span className="dxcc-legend hint">
          <span className="dxcc-mark confirmed" aria-hidden="true" /> {translate('potwierdzone')}{' '}
          <span className="dxcc-mark worked" aria-hidden="true" /> {translate('pracowane')}
        </span>
      </header>
      {props.survey && props.survey.entities > 0 && (
        <p className="hint">
          {translate('{0} nie ma kraju (pola DXCC) i nie liczy się na tej liście ani w programach.', {
            0: plural(props.survey.without_entity, 'łączność', 'łączności', 'łączności'),
          })}{' '}
          <button type="button" className="link" onClick={props.onFill}>
            {translate('Uzupełnij ze znaku…')}
          </button>
        </p>
      )}
      <div className="dxcc-scroll" tabIndex={0} role="region" aria-label={translate('Podmioty DXCC')}>
        <table className="stats-table dxcc-table">
          <thead>
            <tr>
              <th scope="col">#</th>
              <th scope="col">{translate('Podmiot')}</th>
              {DXCC_BANDS.map((b) => (
                <th scope="col" key={b}>
                  {b.replace(/m$/, '')}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {rows.map((e) => {
              const bands = dxcc[e.code] ?? {};
              const held = Object.keys(bands).length > 0;
              return (
                <tr key={e.code} className={held ? undefined : 'missing'}>
                  <td>{e.code}</td>
                  <th scope="row">{e.name}</th>
                  {DXCC_BANDS.map((b) => {
                    const state = bands[b];
                    const tip = `${spacedBand(b)}: ${stateLabel(state)}`;
                    return (
                      <td key={b} title={tip}>
                        <span className={`dxcc-mark ${state ?? 'none'}`} role="img" aria-label={tip} />
                      </td>
                    );
                  })}
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>
    </section>
  );
}

// What an evaluation shows: the score against the threshold, the credit
// counts, results by band, the details, the catalog completion with its
// paged lists, and the grid of counted values by band.
import { useEffect, useRef, useState, type ReactNode } from 'react';

import type { Run } from '../../bridge';
import { formatNumber, qsoCount, translate } from '../../i18n';
import { CountryCell } from '../shared/CountryCell';
import { countryName } from '../shared/countries';
import {
  cellState,
  cellStateLabel,
  channelList,
  compareBands,
  completionNumbers,
  creditCounts,
  exclusionLabel,
  gridCounts,
  isActivator,
  needsConfirmations,
  type CatalogEntry,
  type Completion,
  type Report,
  type Grid,
  type Program,
} from './programs';

// Shows the log narrowed to these contacts under a label.
export type LogLink = (ids: string[], label: string) => void;

export interface ResultViewProps {
  result: Report;
  program: Program;
  page?: Run;
  onLog?: LogLink;
  catalogUpdate?: ReactNode;
  side?: ReactNode;
}

const unitOf = (program: Program) => program.rules.presentation?.unit || translate('punktów');

function Bar(props: { label: string; value: number; max: number }) {
  const max = Math.max(1, props.max);
  return <progress className="program-bar" aria-label={props.label} value={Math.min(Math.max(props.value, 0), max)} max={max} />;
}

export function ProgramResultView(props: ResultViewProps) {
  const { result, program } = props;
  const unit = unitOf(program);
  const target = result.target ?? 0;
  const counts = creditCounts(result, program);
  const confirmations = needsConfirmations(program);
  const bands = [...(result.bands ?? [])].sort((a, b) => compareBands(a.band, b.band));
  const exclusions = Object.entries(result.exclusions ?? {}).filter(([, n]) => n > 0);
  const credited = counts.channels.length > 0;
  return (
    <div className="program-result">
      <div className="program-score">
        {isActivator(program) || !target ? (
          <p className="score">
            {formatNumber(result.evaluation.score)} {unit}
          </p>
        ) : (
          <>
            <p className="score">
              {formatNumber(result.evaluation.score)} / {formatNumber(target)} {unit}
            </p>
            <Bar label={translate('Postęp programu')} value={result.evaluation.score} max={target} />
            <p className="hint">
              {result.evaluation.achieved
                ? translate('Próg osiągnięty')
                : translate('Do progu brakuje: {0}.', { 0: formatNumber(result.evaluation.missing_score) })}
            </p>
          </>
        )}
        {confirmations && (
          <dl className="credit-counts">
            <div>
              <dt>{translate('Zaliczalne')}</dt>
              <dd>
                {formatNumber(counts.credited)} <span className="hint">{credited ? channelList(counts.channels) : translate('każdy kanał')}</span>
              </dd>
            </div>
            <div>
              <dt>{translate('Potwierdzone')}</dt>
              <dd>
                {formatNumber(counts.confirmed)} <span className="hint">{translate('dowolnym kanałem')}</span>
              </dd>
            </div>
            <div>
              <dt>{translate('Pracowane')}</dt>
              <dd>
                {formatNumber(counts.worked)} <span className="hint">{unit}</span>
              </dd>
            </div>
          </dl>
        )}
        {!result.evaluation.complete && (
          <p className="callout warn" role="status">
            {translate('Wynik niepełny: rozstrzygnij konflikty w dzienniku.')}
          </p>
        )}
      </div>
      <section className="program-bands" aria-label={translate('Wyniki według pasm')}>
        <h3>{translate('Według pasm')}</h3>
        <ul>
          {bands.map((b) => (
            <li key={b.band}>
              <span className="band">{b.band}</span>
              <Bar label={translate('Postęp na {0}', { 0: b.band })} value={b.score} max={target || b.score} />
              <span>
                {formatNumber(b.score)} {unit}
              </span>
              <span className="hint">
                {formatNumber(b.qso_count)} QSO
                {confirmations &&
                  (credited
                    ? translate(' · potwierdzone: {0} · pracowane: {1}', {
                        0: formatNumber(Math.max(b.score, b.confirmed_score ?? 0)),
                        1: formatNumber(b.worked_score ?? 0),
                      })
                    : translate(' · pracowane: {0}', { 0: formatNumber(b.worked_score ?? 0) }))}
              </span>
            </li>
          ))}
        </ul>
      </section>
      <details className="program-details">
        <summary>{translate('Szczegóły wyniku')}</summary>
        {exclusions.length > 0 && (
          <>
            <h3>{translate('Poza wynikiem')}</h3>
            <ul>
              {exclusions.map(([reason, n]) => (
                <li key={reason}>
                  {exclusionLabel(reason)}: {formatNumber(n)}
                </li>
              ))}
            </ul>
          </>
        )}
        {(result.entities ?? []).length > 0 && (
          <table className="program-entities">
            <thead>
              <tr>
                <th scope="col">{translate('Podmiot / klucz')}</th>
                <th scope="col">{translate('Znak')}</th>
                <th scope="col">{translate('Pasmo / emisja')}</th>
              </tr>
            </thead>
            <tbody>
              {(result.entities ?? []).map((e, i) => (
                <tr key={i}>
                  <td>{String(e.dxcc ?? '')}</td>
                  <td>{e.call}</td>
                  <td>
                    {e.band} · {e.mode}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
        <p className="hint">{translate('Lokalne obliczenie, nie decyzja organizatora o przyznaniu dyplomu.')}</p>
      </details>
      {result.completion ? (
        <CatalogCompletion
          completion={result.completion}
          program={program}
          page={props.page}
          update={props.catalogUpdate}
          // What the completion holds, not when it was worked out: the same
          // evaluation again in the background keeps the operator's search.
          stamp={[result.completion.catalog_name, result.completion.total, result.completion.held_total].join('|')}
        />
      ) : (
        props.side
      )}
      {result.grid && <ProgramGrid grid={result.grid} program={program} onLog={props.onLog} />}
    </div>
  );
}

// The name a grid's log links carry: the reference program, else the
// program name up to " · ".
const gridName = (program: Program) => program.rules.reference_program || program.rules.name.split(' · ')[0];

export function ProgramGrid(props: { grid: Grid; program: Program; onLog?: LogLink }) {
  const { grid, program } = props;
  const channels = program.rules.filter?.credit ?? [];
  const credited = channels.length > 0;
  const counts = gridCounts(grid);
  const contacts = new Map((grid.contacts ?? []).map((c) => [`${c.value}\u0000${c.band}`, c.ids]));
  const valueName = (value: string) => (grid.dxcc ? countryName(value) || value : value);
  // The stored grid keeps the language it was evaluated in; the entity axis
  // is named in the screen's own.
  const axis = grid.dxcc ? translate('Podmiot') : grid.label;
  const confirmedLegend = credited ? `${cellStateLabel('confirmed', true)} (${channelList(channels)})` : cellStateLabel('confirmed', false);
  return (
    <section className="program-grid">
      <h3>{translate('{0} na pasmach', { 0: axis })}</h3>
      <p className="hint">
        {credited
          ? translate('Zaliczalne: {0} · potwierdzone innym kanałem: {1} · czeka na potwierdzenie: {2} · brak: {3}', {
              0: formatNumber(counts.credited),
              1: formatNumber(counts.other),
              2: formatNumber(counts.waiting),
              3: formatNumber(counts.missing),
            })
          : translate('Potwierdzone: {0} · czeka na potwierdzenie: {1} · brak: {2}', {
              0: formatNumber(counts.credited),
              1: formatNumber(counts.waiting),
              2: formatNumber(counts.missing),
            })}
      </p>
      <ul className="grid-legend">
        <li>
          <GridMark state="confirmed" /> {confirmedLegend}
        </li>
        {credited && (
          <li>
            <GridMark state="other" /> {cellStateLabel('other', true)}
          </li>
        )}
        <li>
          <GridMark state="worked" /> {cellStateLabel('worked', credited)}
        </li>
      </ul>
      {grid.bands.length === 0 ? (
        <p className="hint">{translate('Jeszcze żadnej łączności, która by się liczyła.')}</p>
      ) : (
        <div className="grid-scroll" tabIndex={0} role="region" aria-label={translate('{0} na pasmach', { 0: axis })}>
          <table className="grid-table">
            <thead>
              <tr>
                <th scope="col">{axis}</th>
                {grid.bands.map((b) => (
                  <th scope="col" key={b}>
                    {b.replace(/m$/, '')}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {grid.rows.map((row) => (
                <tr key={row.value} className={row.worked.length === 0 ? 'missing' : undefined}>
                  <th scope="row">{grid.dxcc ? <CountryCell dxcc={row.value} country={row.value} /> : row.value}</th>
                  {grid.bands.map((band) => {
                    const state = cellState(row, band);
                    const ids = contacts.get(`${row.value}\u0000${band}`) ?? [];
                    const name = valueName(row.value);
                    let tip = `${name} · ${band}: ${cellStateLabel(state, credited)}`;
                    if (ids.length > 0) tip += ` · ${qsoCount(ids.length)}`;
                    return (
                      <td key={band} className={`cell-${state}`}>
                        {ids.length > 0 && props.onLog ? (
                          <button
                            type="button"
                            className="grid-mark-button"
                            title={tip}
                            aria-label={tip}
                            onClick={() => props.onLog?.(ids, [gridName(program), name, band].join(' · '))}
                          >
                            <GridMark state={state} />
                          </button>
                        ) : (
                          <span title={tip} aria-label={tip} role="img">
                            <GridMark state={state} />
                          </span>
                        )}
                      </td>
                    );
                  })}
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </section>
  );
}

// A filled square, a half-filled square, a hollow square, a dot.
function GridMark(props: { state: 'confirmed' | 'other' | 'worked' | 'none' }) {
  return (
    <svg className={`grid-mark ${props.state}`} width="14" height="14" viewBox="0 0 14 14" aria-hidden="true" focusable="false">
      {props.state === 'confirmed' && <rect x="1.5" y="1.5" width="11" height="11" rx="2" fill="currentColor" />}
      {props.state === 'other' && (
        <>
          <rect x="1.5" y="1.5" width="11" height="11" rx="2" fill="none" stroke="currentColor" strokeWidth="1.5" />
          <path d="M1.5 12.5 12.5 1.5V12.5Z" fill="currentColor" />
        </>
      )}
      {props.state === 'worked' && <rect x="2" y="2" width="10" height="10" rx="2" fill="none" stroke="currentColor" strokeWidth="1.5" />}
      {props.state === 'none' && <circle cx="7" cy="7" r="1.2" fill="currentColor" />}
    </svg>
  );
}

const FIRST_PAGE = 200;
const PAGE_STEP = 500;
const QUIET_MS = 200;

interface Lists {
  missing: { total: number; entries: CatalogEntry[] };
  held: { total: number; entries: CatalogEntry[] };
}

// `stamp` names the evaluation: the lists reset for a new one, not for the
// same one read again.
export function CatalogCompletion(props: { completion: Completion; program: Program; page?: Run; update?: ReactNode; stamp?: string }) {
  const { completion, program, page } = props;
  const numbers = completionNumbers(completion);
  const [search, setSearch] = useState('');
  const [limit, setLimit] = useState(FIRST_PAGE);
  const [paged, setPaged] = useState<Lists | null>(null);
  const stamp = props.stamp ?? completion;
  const [shownFor, setShownFor] = useState<unknown>(stamp);
  const sequence = useRef(0);
  if (shownFor !== stamp) {
    setShownFor(stamp);
    setSearch('');
    setLimit(FIRST_PAGE);
    setPaged(null);
  }
  const asks = !!page && (search.trim() !== '' || limit > FIRST_PAGE);

  useEffect(() => {
    if (!asks || !page) return;
    const mine = ++sequence.current;
    const timer = setTimeout(() => {
      const ask = (missing: boolean) =>
        page({
          command: 'completion_entries',
          digest: program.digest,
          station_callsign: program.station_callsign,
          missing,
          query: search,
          offset: 0,
          limit,
        });
      Promise.all([ask(true), ask(false)]).then(
        ([missing, held]) => mine === sequence.current && setPaged({ missing, held }),
        () => {},
      );
    }, QUIET_MS);
    return () => clearTimeout(timer);
  }, [asks, page, program.digest, program.station_callsign, search, limit]);

  const lists: Lists =
    asks && paged
      ? paged
      : { missing: { total: numbers.missing, entries: completion.missing }, held: { total: numbers.held, entries: completion.held } };
  const searching = search.trim() !== '';
  const unknown = completion.unknown ?? [];
  const retired = completion.retired ?? [];
  const groups = completion.groups ?? [];

  const column = (title: string, list: { total: number; entries: CatalogEntry[] }, empty: string) => (
    <section className="completion-column">
      <h4>
        {title} ({formatNumber(list.total)})
      </h4>
      {list.entries.length === 0 ? (
        <p className="hint">{empty}</p>
      ) : (
        <ul tabIndex={0} aria-label={title}>
          {list.entries.map((e) => (
            <li key={e.code}>
              <span className="code">{e.code}</span>
              {e.name ? ` · ${e.name}` : ''}
            </li>
          ))}
        </ul>
      )}
      {list.entries.length < list.total && (
        <button type="button" className="quiet" disabled={!page} onClick={() => setLimit((l) => l + PAGE_STEP)}>
          {translate('Pokaż więcej ·')} {formatNumber(list.entries.length)} {translate('z')} {formatNumber(list.total)}
        </button>
      )}
    </section>
  );

  return (
    <section className="catalog-completion">
      <h3>
        {translate('Zdobyte')} {formatNumber(numbers.held)} {translate('z')} {formatNumber(completion.total)} ({formatNumber(numbers.percent)}
        {translate('%) · brakuje')} {formatNumber(numbers.missing)}
      </h3>
      <Bar label={translate('Kompletność katalogu')} value={numbers.held} max={completion.total} />
      <p className="hint">
        {translate('Katalog:')} {completion.catalog_name}
        {completion.source ? ` · ${completion.source}` : ''}
        {props.update && <> {props.update}</>}
      </p>
      {unknown.length > 0 && (
        <p className="hint">
          {translate('Zalogowane, ale nieobecne w katalogu:')} {unknown.join(', ')}
          {numbers.unknown > unknown.length && translate(' i {0} innych', { 0: formatNumber(numbers.unknown - unknown.length) })}
          {translate('. To zwykle literówka albo kod z innego programu — nie liczy się do kompletności.')}
        </p>
      )}
      {retired.length > 0 && (
        <p className="hint">
          {translate('Zaliczone, lecz wycofane z listy:')} {retired.map((e) => e.code).join(', ')}
          {translate('. Łączności są prawdziwe, ale tych kodów nie da się już zaliczyć, więc nie wchodzą do kompletu.')}
        </p>
      )}
      <label className="completion-search">
        <span>{translate('Szukaj w katalogu')}</span>
        <input
          type="search"
          placeholder={translate('kod lub nazwa')}
          value={search}
          onChange={(e) => {
            setSearch(e.currentTarget.value);
            setLimit(FIRST_PAGE);
          }}
        />
      </label>
      <div className="completion-columns">
        {column(translate('Brakuje'), lists.missing, searching ? translate('Nic nie brakuje wśród pasujących.') : translate('Nic nie brakuje.'))}
        {column(translate('Zdobyte'), lists.held, searching ? translate('Nic zdobytego wśród pasujących.') : translate('Jeszcze nic.'))}
      </div>
      {groups.length > 0 && (
        <details className="completion-groups">
          <summary>
            {translate('Według grup (')}
            {formatNumber(groups.length)})
          </summary>
          <ul>
            {groups.map((g) => (
              <li key={g.group}>
                <span>{g.group}</span> {formatNumber(g.held)}/{formatNumber(g.total)}
              </li>
            ))}
          </ul>
        </details>
      )}
    </section>
  );
}

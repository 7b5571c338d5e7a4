// The selected program: its head and actions, the removal question, the
// update note, and the result, fields and rules tabs.
import { useState, type Dispatch, type ReactNode, type SetStateAction } from 'react';

import { desktopRequest, type Run } from '../../bridge';
import { useRun } from '../../hooks/shell';
import { useOperation } from '../../hooks/useOperation';
import { formatNumber, qsoCount, translate } from '../../i18n';
import { CatalogFacts, CatalogPicker, type CatalogStatus } from './catalogs';
import { ProgramAuthorFacts } from './ProgramAuthorFacts';
import { ProgramIcon } from './ProgramIcon';
import { ProgramResultView, type LogLink } from './ProgramResult';
import {
  calculatedText,
  catalogProgram,
  catalogSize,
  DOWNLOAD_SITE,
  exchangePartLabel,
  hasUpdate,
  isActivator,
  offeredCatalog,
  periodText,
  roleLabel,
  type DetailTab,
  type ProgramWithResult,
  type PublishedIndexReply,
} from './programs';

export interface ProgramDetailProps {
  program: ProgramWithResult;
  busy: boolean;
  tab: DetailTab;
  onTab: (tab: DetailTab) => void;
  evaluating: boolean;
  evaluationError: string;
  published: PublishedIndexReply;
  setPublished: Dispatch<SetStateAction<PublishedIndexReply>>;
  removing: boolean;
  onRemoving: (on: boolean) => void;
  onRemove: () => void;
  onToggle: () => void;
  onNewVersion: () => void;
  onUpdate: (file: string) => Promise<unknown>;
  catalogStatus: CatalogStatus | null;
  onCatalogStatus: (status: CatalogStatus | null) => void;
  onStale: () => void;
  onExport: () => void;
  onShowContacts: LogLink;
}

const TABS: readonly DetailTab[] = ['result', 'fields', 'rules'];

const tabLabel = (tab: DetailTab) =>
  tab === 'result' ? translate('Wynik') : tab === 'fields' ? translate('Pola i katalog') : translate('Zasady i autor');

export function ProgramDetail(props: ProgramDetailProps) {
  const { program, busy, published } = props;
  const run = useRun();
  const { rules } = program;
  const result = program.last_result ?? null;
  const catalogOf = catalogProgram(program);
  const [catalogRevision, setCatalogRevision] = useState(0);
  // The published file of the update being added.
  const { working: adding, perform: performAdding } = useOperation<string>();
  const { busy: downloading, perform } = useOperation();
  const update = published.programs.find((p) => p.id === rules.id && hasUpdate(p));
  const offered = offeredCatalog(published.catalogs, catalogOf);

  const catalogInstalled = () => {
    setCatalogRevision((r) => r + 1);
    props.onStale();
  };

  // The outcome is the parent's status line, beside the picker's.
  const downloadCatalog = (file: string) => {
    const entry = published.catalogs.find((c) => c.file === file);
    return perform(
      async () => {
        await run({ command: 'add_published_catalog', file }, false);
        props.onCatalogStatus({ text: `${translate('Katalog „{0}” pobrany z', { 0: entry?.name ?? file })} ${DOWNLOAD_SITE}.`, bad: false });
        props.setPublished((p) => ({ ...p, catalogs: p.catalogs.map((c) => (c.file === file ? { ...c, installed: c.version } : c)) }));
        catalogInstalled();
      },
      { report: (text) => props.onCatalogStatus({ text, bad: true }) },
    );
  };

  const catalogButton = (label: (size: string) => string) =>
    offered && (
      <button type="button" disabled={busy || downloading} onClick={() => void downloadCatalog(offered.file)}>
        {downloading ? translate('Pobieranie katalogu…') : label(catalogSize(offered.size) || offered.name)}
      </button>
    );

  const when = props.evaluating
    ? translate('przeliczanie…')
    : result?.calculated_at
      ? `${translate('Przeliczono:')} ${calculatedText(result.calculated_at)} UTC`
      : translate('jeszcze nie przeliczono');

  const side = catalogOf && (
    <div className="catalog-side">
      {offered ? (
        <>
          <p className="hint">
            {translate('Bez katalogu widać wynik, ale nie to, czego jeszcze brakuje. Katalog „{0}” jest na', { 0: offered.name })} {DOWNLOAD_SITE}.
          </p>
          {catalogButton((size) => translate('Pobierz katalog · {0}', { 0: size }))}
        </>
      ) : (
        <p className="hint">
          {translate('Bez katalogu widać wynik, ale nie to, czego jeszcze brakuje. Wgraj go ikoną katalogu w prawym górnym rogu.')}
        </p>
      )}
    </div>
  );

  return (
    <section className="panel program-detail" aria-labelledby="program-detail-heading">
      <DetailHead {...props} when={when} onCatalogInstalled={catalogInstalled} />
      {props.catalogStatus && (
        <p className={props.catalogStatus.bad ? 'catalog-status bad' : 'catalog-status'} role={props.catalogStatus.bad ? 'alert' : 'status'}>
          {props.catalogStatus.text}
        </p>
      )}
      {props.removing && (
        <div className="callout warn removal" role="group" aria-label={translate('Usunąć program i wynik?')}>
          <p>
            <strong>{translate('Usunąć program i wynik?')}</strong> {translate('Łączności oraz referencje zostaną zachowane.')}
          </p>
          <div className="actions">
            <button type="button" onClick={() => props.onRemoving(false)}>
              {translate('Zachowaj program')}
            </button>
            <button type="button" className="danger" disabled={busy} onClick={props.onRemove}>
              {translate('Usuń program i wynik')}
            </button>
          </div>
        </div>
      )}
      {update && (
        <p className="update-note">
          {translate('Na')} {DOWNLOAD_SITE} {translate('jest wersja {0}.', { 0: update.version })}{' '}
          <button
            type="button"
            className="link"
            disabled={busy || adding !== null}
            onClick={() => void performAdding(() => props.onUpdate(update.file), update.file)}
          >
            {adding === update.file ? translate('Dodawanie…') : translate('Zaktualizuj')}
          </button>
        </p>
      )}
      <div className="detail-tabs" role="tablist" aria-label={rules.name}>
        {TABS.map((id) => (
          <button
            key={id}
            type="button"
            role="tab"
            id={`program-tab-${id}`}
            aria-selected={props.tab === id}
            aria-controls="program-tab-body"
            className={props.tab === id ? 'tab active' : 'tab'}
            onClick={() => props.onTab(id)}
          >
            {tabLabel(id)}
          </button>
        ))}
      </div>
      <div id="program-tab-body" role="tabpanel" aria-labelledby={`program-tab-${props.tab}`} className="tab-body">
        {props.evaluationError && !props.evaluating && program.stale && (
          <p className="callout bad" role="alert">
            {translate('Nie udało się przeliczyć —')} {props.evaluationError}
          </p>
        )}
        {props.tab === 'result' &&
          (result ? (
            <>
              {program.stale && !props.evaluating && <p className="hint">{translate('Dziennik lub definicja zmieniły się od przeliczenia.')}</p>}
              <ProgramResultView
                result={result}
                program={program}
                page={desktopRequest as Run}
                onLog={props.onShowContacts}
                catalogUpdate={catalogButton((size) => translate('Zaktualizuj katalog · {0}', { 0: size }))}
                side={side}
              />
            </>
          ) : (
            <p className="hint">{props.evaluating ? translate('Przeliczanie wyniku…') : translate('Wynik pojawi się po przeliczeniu.')}</p>
          ))}
        {props.tab === 'fields' && <FieldsTab program={program} catalogRevision={catalogRevision} onExport={props.onExport} />}
        {props.tab === 'rules' && <RulesTab program={program} />}
      </div>
    </section>
  );
}

// The program's name, version and station, and what can be done with it.
function DetailHead(props: ProgramDetailProps & { when: string; onCatalogInstalled: () => void }) {
  const { program, busy, when } = props;
  const { rules } = program;
  const result = program.last_result ?? null;
  const catalogOf = catalogProgram(program);
  return (
    <header className="detail-head">
      <ProgramIcon icon={rules.presentation?.icon} />
      <div>
        <h2 id="program-detail-heading">{rules.name}</h2>
        <p className="hint">
          {roleLabel(rules.role)} {translate('· wersja')} {rules.version} · {program.station_callsign || translate('cały dziennik')} · {when}
        </p>
      </div>
      <div className="detail-actions">
        {catalogOf && (
          <CatalogPicker
            busy={busy}
            icon
            label={result?.completion ? translate('Wgraj katalog ponownie') : translate('Wgraj katalog')}
            onStatus={props.onCatalogStatus}
            onInstalled={props.onCatalogInstalled}
          />
        )}
        <button type="button" disabled={busy} onClick={props.onNewVersion}>
          {translate('Wgraj nową wersję programu')}
        </button>
        <button type="button" disabled={busy} onClick={() => props.onRemoving(true)}>
          {translate('Usuń program')}
        </button>
        <label className="switch detail-switch">
          <input
            type="checkbox"
            role="switch"
            aria-label={translate('W Dzienniku: {0}', { 0: rules.name })}
            checked={!!program.active}
            disabled={busy || !program.signed}
            onChange={props.onToggle}
          />
          <span>{translate('W Dzienniku')}</span>
        </label>
      </div>
    </header>
  );
}

function Fact(props: { term: string; children: ReactNode }) {
  return (
    <div>
      <dt>{props.term}</dt>
      <dd>{props.children}</dd>
    </div>
  );
}

function FieldsTab(props: { program: ProgramWithResult; catalogRevision: number; onExport: () => void }) {
  const { program } = props;
  const { rules } = program;
  const catalogOf = catalogProgram(program);
  const sent = rules.logging?.sent ?? [];
  const any = !!rules.field || !!rules.reference_program || sent.length > 0 || !!rules.logging;
  const exports = rules.exports ?? [];
  return (
    <>
      <section>
        <h3>{translate('Pola w Dzienniku')}</h3>
        {any ? (
          <dl className="facts">
            {rules.field && (
              <Fact term={translate('Przy łączności')}>
                {rules.field.label} {translate('· ADIF')} {rules.field.adif}
              </Fact>
            )}
            {rules.reference_program && (
              <>
                <Fact term={translate('Przy łączności')}>
                  {rules.reference_program} {translate('korespondenta')}
                </Fact>
                <Fact term={translate('W ustawieniach stacji')}>
                  {translate('Moja referencja')} {rules.reference_program}
                </Fact>
              </>
            )}
            {sent.length > 0 && <Fact term={translate('Wymiana nadana')}>{sent.map(exchangePartLabel).join(', ')}</Fact>}
            {rules.logging && (
              <Fact term={translate('Wymiana zawodów')}>
                {rules.logging.exchange_label || translate('Odebrana wymiana')} · {rules.logging.contest_id}
              </Fact>
            )}
          </dl>
        ) : (
          <p className="hint">{translate('Program liczy się ze wspólnych danych łączności i nie dodaje własnych pól.')}</p>
        )}
        {rules.reference_program && <p className="hint">{translate('Kilka kodów w jednym polu oddziel przecinkami.')}</p>}
        {!program.active && (rules.reference_program || rules.logging) && (
          <p className="hint">{translate('Pola pojawią się w Dzienniku po włączeniu programu na liście.')}</p>
        )}
      </section>
      {catalogOf && <CatalogFacts program={catalogOf} revision={props.catalogRevision} />}
      <section>
        <h3>{translate('Eksport')}</h3>
        <button type="button" onClick={props.onExport}>
          {translate('Przejdź do eksportu')}
        </button>
        {exports.length > 0 ? (
          <ul className="program-exports">
            {exports.map((e) => (
              <li key={e.id}>
                <strong>{e.name}</strong>{' '}
                <span className="hint">
                  {(e.required_fields ?? []).length > 0
                    ? translate('Wymagane: {0}', { 0: (e.required_fields ?? []).join(', ') })
                    : translate('Bez dodatkowych wymagań')}
                </span>
              </li>
            ))}
          </ul>
        ) : (
          <p className="hint">{translate('Brak osobnego profilu — ogólny eksport ADIF zawiera wszystkie dane łączności.')}</p>
        )}
      </section>
    </>
  );
}

function RulesTab(props: { program: ProgramWithResult }) {
  const { program } = props;
  const { rules } = program;
  const requirements = rules.requirements;
  const filter = rules.filter ?? {};
  const minimum = formatNumber(requirements?.minimum_score ?? 0);
  const uniqueBy = requirements?.activation_unique_by ?? [];
  const notes = rules.presentation?.notes ?? [];
  const list = (values: string[] | undefined) => ((values ?? []).length > 0 ? (values ?? []).join(', ') : translate('Wszystkie'));
  return (
    <>
      {rules.presentation?.description && <p>{rules.presentation.description}</p>}
      <section>
        <h3>{translate('Co się liczy')}</h3>
        <dl className="facts">
          <Fact term={translate('Rola')}>{roleLabel(rules.role)}</Fact>
          {requirements && isActivator(program) && (
            <Fact term={translate('Próg aktywacji')}>
              {uniqueBy.length === 1 && uniqueBy[0] === 'remote_call'
                ? translate('{0} różnych stacji jednego dnia (UTC)', { 0: minimum })
                : translate('{0} jednego dnia (UTC)', { 0: qsoCount(requirements?.minimum_score ?? 0) })}
            </Fact>
          )}
          {requirements && !isActivator(program) && (
            <Fact term={translate('Próg')}>
              {minimum} {rules.presentation?.unit || translate('punktów')}
            </Fact>
          )}
          <Fact term={translate('Pasma')}>{list(filter.bands)}</Fact>
          <Fact term={translate('Emisje')}>{list(filter.modes)}</Fact>
          <Fact term={translate('Okres')}>{periodText(filter.start_utc, filter.end_utc)}</Fact>
          <Fact term={translate('Potwierdzenie')}>{filter.confirmed_only ? translate('Wymagane') : translate('Niewymagane')}</Fact>
        </dl>
      </section>
      <section>
        <h3>{translate('Autor definicji')}</h3>
        <ProgramAuthorFacts program={program} />
      </section>
      {notes.length > 0 && (
        <section>
          <h3>{translate('Uwagi autora')}</h3>
          <ul>
            {notes.map((n, i) => (
              <li key={i}>{n}</li>
            ))}
          </ul>
        </section>
      )}
    </>
  );
}

// The log screen's toolbar: the list's name and count, the search box, the
// import, the export menu, the confirmations, the trash and the table
// settings.
import { pickAdif, saveAdif } from '../../bridge';
import { NEUTRAL_FILTER, type LogFilter } from '../../bridge/log';
import { useOperation } from '../../hooks/useOperation';
import { formatNumber, qsoCount, translate } from '../../i18n';
import { DropMenu } from './menus';
import { fileName, selectedCount, selectionToSend } from './logLogic';
import { useContactList, useLogScreen } from './screenState';

export function LogToolbar({ listName, narrowedNow }: { listName: string; narrowedNow: boolean }) {
  const screen = useLogScreen();
  const list = useContactList();
  const { state, dispatch, active, listener, filter } = list;
  const { typed, total, selection, pending, acting } = state;
  const page = screen.page;
  const count = selectedCount(selection, total);

  // The export's and the import's outcome is said on the list's feedback line.
  const file = useOperation();
  const onFeedback = { report: (text: string) => dispatch({ type: 'feedback', text }) };
  const exportAdif = (ids: string[], what: LogFilter, n: number | null) => {
    dispatch({ type: 'feedback', text: '' });
    return file.perform(async () => {
      const saved = (await saveAdif(ids, what, n)) as { added?: number; path?: string } | null;
      if (saved && typeof saved.path === 'string') {
        dispatch({
          type: 'feedback',
          text: translate('Zapisano {0} do {1}.', { 0: qsoCount(saved.added ?? 0), 1: fileName(saved.path) }),
        });
      }
    }, onFeedback);
  };

  const startImport = () => {
    dispatch({ type: 'feedback', text: '' });
    return file.perform(async () => {
      const path = await pickAdif();
      if (path) list.setImportPath(path);
    }, onFeedback);
  };

  return (
    <div className="log-toolbar">
      <ViewTabs listName={listName} />
      <input
        type="search"
        className="log-search"
        aria-label={translate('Szukaj w dzienniku')}
        placeholder={translate('Znak, notatka, referencja…')}
        title={translate('Twoich własnych znaków (stacji, operatora) szukasz tak: de SP5ABC')}
        value={typed}
        onChange={(e) => dispatch({ type: 'type', text: e.currentTarget.value })}
      />
      <div className="toolbar-end">
        {active && (
          <>
            <button type="button" title={translate('Import ADIF / Cabrillo')} disabled={screen.busy} onClick={() => void startImport()}>
              {translate('Import ADIF / Cabrillo…')}
            </button>
            <DropMenu label={translate('Eksport')} eyebrow titled disabled={total === 0 && !narrowedNow} button={translate('Eksport')}>
              {(close) => (
                <>
                  {count > 0 && (
                    <button
                      type="button"
                      role="menuitem"
                      onClick={() => {
                        close();
                        void (selection.all ? exportAdif([], filter, total) : exportAdif(selection.ids, NEUTRAL_FILTER, selection.ids.length));
                      }}
                    >
                      {translate('Zaznaczone')} <span className="count">{formatNumber(count)}</span>
                    </button>
                  )}
                  {narrowedNow && (
                    <button type="button" role="menuitem" onClick={() => (close(), void exportAdif([], filter, total))}>
                      {translate('Wyniki wyszukiwania')} <span className="count">{formatNumber(total)}</span>
                    </button>
                  )}
                  <button type="button" role="menuitem" onClick={() => (close(), void exportAdif([], NEUTRAL_FILTER, null))}>
                    {translate('Cały dziennik · ADIF')}
                  </button>
                  {list.sessions > 0 && !listener && (
                    <button type="button" role="menuitem" onClick={() => (close(), list.setCabrilloOpen(true))}>
                      {translate('Zawody · Cabrillo…')}
                    </button>
                  )}
                  {screen.onPackages && (
                    <>
                      <hr />
                      <button type="button" role="menuitem" onClick={() => (close(), screen.onPackages?.())}>
                        {translate('Paczka dla programu…')}
                      </button>
                    </>
                  )}
                </>
              )}
            </DropMenu>
            {screen.onConfirmations && (
              <button
                type="button"
                className="confirmations-button"
                title={count > 0 ? translate('Potwierdzenia: zaznaczone ({0})', { 0: formatNumber(count) }) : translate('Potwierdzenia')}
                aria-label={listener ? translate('Potwierdzenia: karta QSL, eQSL') : translate('Potwierdzenia: QRZ.com, eQSL, LoTW, plik QSL')}
                onClick={() => {
                  if (count === 0) return screen.onConfirmations?.();
                  const rows = selection.all ? [] : (state.reply?.rows ?? []).filter((r) => selection.ids.includes(r.id));
                  screen.onConfirm?.(rows, { selection: selectionToSend(selection, filter), count });
                }}
              >
                {translate('Potwierdzenia')}
              </button>
            )}
            {screen.onTrash && (
              <button
                type="button"
                className="trash-button"
                aria-label={screen.trashCount ? translate('Kosz: {0}', { 0: formatNumber(screen.trashCount) }) : translate('Kosz')}
                onClick={screen.onTrash}
              >
                {translate('Kosz')}
                {!!screen.trashCount && <span className="badge count">{formatNumber(screen.trashCount)}</span>}
              </button>
            )}
          </>
        )}
        {page === 'trash' && total > 0 && !pending && (
          <button
            type="button"
            className="danger subtle"
            disabled={acting || screen.busy}
            onClick={() => dispatch({ type: 'ask', pending: { kind: 'empty' } })}
          >
            {translate('Opróżnij kosz…')}
          </button>
        )}
        <button
          type="button"
          className="quiet gear"
          aria-label={translate('Ustawienia tabeli')}
          title={translate('Ustawienia tabeli')}
          onClick={() => list.setSettingsOpen(true)}
        >
          ⚙
        </button>
      </div>
    </div>
  );
}

// The table, and for the log the map and the statistics.
function ViewTabs({ listName }: { listName: string }) {
  const list = useContactList();
  const { active } = list;
  const total = list.state.total;
  return (
    <div className="view-tabs" role="tablist" aria-label={translate('Widok')}>
      <button
        type="button"
        role="tab"
        aria-selected={list.view === 'table'}
        className={`tab${list.view === 'table' ? ' active' : ''}`}
        onClick={() => list.setView('table')}
      >
        {listName} <span className="badge count">{formatNumber(list.view === 'map' ? (list.mapData?.total ?? total) : total)}</span>
      </button>
      {active && (
        <button
          type="button"
          role="tab"
          aria-selected={list.view === 'map'}
          className={`tab${list.view === 'map' ? ' active' : ''}`}
          onClick={() => list.setView('map')}
        >
          {translate('Mapa')}
        </button>
      )}
      {active && (
        <button
          type="button"
          role="tab"
          aria-selected={list.view === 'stats'}
          className={`tab${list.view === 'stats' ? ' active' : ''}`}
          onClick={() => list.setView('stats')}
        >
          {translate('Statystyki')}
        </button>
      )}
    </div>
  );
}

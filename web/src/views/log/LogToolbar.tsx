// The log screen's toolbar: the list's name and count, the search box, the
// import, the export menu, the confirmations, the trash and the table
// settings.
import { errorText, pickAdif, saveAdif } from '../../bridge';
import { NEUTRAL_FILTER, type LogFilter } from '../../bridge/log';
import { formatNumber, qsoCount, translate } from '../../i18n';
import type { LogScreenProps } from './props';
import { DropMenu } from './menus';
import { fileName, selectedCount, selectionToSend } from './logLogic';
import type { LogList } from './useLogList';

export function LogToolbar({ list, props, listName, narrowedNow }: { list: LogList; props: LogScreenProps; listName: string; narrowedNow: boolean }) {
  const { state, dispatch, active, listener, filter } = list;
  const { typed, total, selection, pending, acting } = state;
  const page = props.page;
  const count = selectedCount(selection, total);

  const exportAdif = async (ids: string[], what: LogFilter, n: number | null) => {
    dispatch({ type: 'feedback', text: '' });
    try {
      const saved = (await saveAdif(ids, what, n)) as { added?: number; path?: string } | null;
      if (saved && typeof saved.path === 'string') {
        dispatch({
          type: 'feedback',
          text: translate('Zapisano {0} do {1}.', { 0: qsoCount(saved.added ?? 0), 1: fileName(saved.path) }),
        });
      }
    } catch (e) {
      dispatch({ type: 'feedback', text: errorText(e) });
    }
  };

  const startImport = async () => {
    dispatch({ type: 'feedback', text: '' });
    try {
      const path = await pickAdif();
      if (path) list.setImportPath(path);
    } catch (e) {
      dispatch({ type: 'feedback', text: errorText(e) });
    }
  };

  return (
    <div className="log-toolbar">
      <ViewTabs list={list} listName={listName} />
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
            <button type="button" title={translate('Import ADIF / Cabrillo')} disabled={props.busy} onClick={() => void startImport()}>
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
                  {props.onPackages && (
                    <>
                      <hr />
                      <button type="button" role="menuitem" onClick={() => (close(), props.onPackages?.())}>
                        {translate('Paczka dla programu…')}
                      </button>
                    </>
                  )}
                </>
              )}
            </DropMenu>
            {props.onConfirmations && (
              <button
                type="button"
                className="confirmations-button"
                title={count > 0 ? translate('Potwierdzenia: zaznaczone ({0})', { 0: formatNumber(count) }) : translate('Potwierdzenia')}
                aria-label={listener ? translate('Potwierdzenia: karta QSL, eQSL') : translate('Potwierdzenia: QRZ.com, eQSL, LoTW, plik QSL')}
                onClick={() => {
                  if (count === 0) return props.onConfirmations?.();
                  const rows = selection.all ? [] : (state.reply?.rows ?? []).filter((r) => selection.ids.includes(r.id));
                  props.onConfirm?.(rows, { selection: selectionToSend(selection, filter), count });
                }}
              >
                {translate('Potwierdzenia')}
              </button>
            )}
            {props.onTrash && (
              <button
                type="button"
                className="trash-button"
                aria-label={props.trashCount ? translate('Kosz: {0}', { 0: formatNumber(props.trashCount) }) : translate('Kosz')}
                onClick={props.onTrash}
              >
                {translate('Kosz')}
                {!!props.trashCount && <span className="badge count">{formatNumber(props.trashCount)}</span>}
              </button>
            )}
          </>
        )}
        {page === 'trash' && total > 0 && !pending && (
          <button
            type="button"
            className="danger subtle"
            disabled={acting || props.busy}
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
function ViewTabs({ list, listName }: { list: LogList; listName: string }) {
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

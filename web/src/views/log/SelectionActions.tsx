// What the log screen does with a selection: the strip of actions on it,
// and the question that an action waits on before it is sent.
import {
  actionCount,
  assignActivityRequest,
  emptyTrashRequest,
  purgeContactsRequest,
  restoreContactsRequest,
  trashContactsRequest,
} from '../../bridge/log';
import { formatNumber, plural, translate } from '../../i18n';
import type { Pending } from './listState';
import { DropMenu } from './menus';
import { selectedCount, selectionToSend } from './logLogic';
import { useContactList, useLogScreen } from './screenState';

const contactsCount = (n: number) => plural(n, 'łączność', 'łączności', 'łączności');

export function SelectionActions() {
  const screen = useLogScreen();
  const list = useContactList();
  const { state, dispatch, active, filter } = list;
  const { selection, pending, acting, total } = state;
  const page = screen.page;
  const count = selectedCount(selection, total);
  const ask = (next: Pending | null) => dispatch({ type: 'ask', pending: next });

  const confirmPending = () => {
    if (!pending) return;
    const sent = selectionToSend(selection, filter);
    switch (pending.kind) {
      case 'trash':
        return list.runAction(trashContactsRequest(sent), (r) => {
          if (screen.onTrashed) {
            screen.onTrashed(((r ?? {}) as { ids?: string[] }).ids ?? []);
            return '';
          }
          return translate('Przeniesiono do kosza: {0}.', { 0: contactsCount(actionCount(r)) });
        });
      case 'assign':
        return list.runAction(assignActivityRequest(sent, pending.preset?.id ?? null), (r) =>
          pending.preset
            ? translate('Profil „{0}”: {1}.', { 0: pending.preset.name, 1: contactsCount(actionCount(r)) })
            : translate('Zdjęto profil pracy: {0}.', { 0: contactsCount(actionCount(r)) }),
        );
      case 'erase':
        return list.runAction(purgeContactsRequest(selection.ids), (r) =>
          translate('Usunięto na zawsze: {0}.', { 0: contactsCount(actionCount(r)) }),
        );
      case 'empty':
        return list.runAction(emptyTrashRequest(), (r) =>
          translate('Usunięto na zawsze: {0}. Zniknie też z pozostałych urządzeń.', { 0: contactsCount(actionCount(r)) }),
        );
    }
  };

  const question = (() => {
    if (!pending) return '';
    const n = contactsCount(pending.kind === 'empty' ? (screen.trashCount ?? total) : count);
    switch (pending.kind) {
      case 'trash':
        return translate('Przenieść {0} do kosza? Można je stamtąd przywrócić.', { 0: n });
      case 'assign':
        return pending.preset
          ? translate('Przypisać profil „{0}” {1}? Puste pola Twojej stacji — lokator, referencje, moc, sprzęt — dostaną wartości z profilu.', {
              0: pending.preset.name,
              1: n,
            })
          : translate('Zdjąć profil pracy z {0}?', { 0: n });
      case 'erase':
        return translate('Usunąć na zawsze {0}? Nie da się tego cofnąć.', { 0: n });
      case 'empty':
        return translate('Usunąć na zawsze wszystko z kosza ({0})? Nie da się tego cofnąć.', {
          0: formatNumber(screen.trashCount ?? total),
        });
    }
  })();
  const confirmLabel = !pending
    ? ''
    : pending.kind === 'trash'
      ? translate('Przenieś do kosza')
      : pending.kind === 'assign'
        ? pending.preset
          ? translate('Przypisz')
          : translate('Zdejmij')
        : pending.kind === 'erase'
          ? translate('Usuń na zawsze')
          : translate('Tak, opróżnij kosz');

  return (
    <>
      {count > 0 && page !== 'conflicts' && (
        <div className="selection-strip" role="region" aria-label={translate('Zaznaczone: {0}', { 0: formatNumber(count) })}>
          <button
            type="button"
            className="quiet"
            aria-label={translate('Wyczyść zaznaczenie')}
            onClick={() => dispatch({ type: 'select', selection: { ids: [], all: false } })}
          >
            ×
          </button>
          <span>
            {translate('Zaznaczone: {0}', { 0: formatNumber(count) })}
            {selection.all && ` ${translate('— wszystkie w filtrze')}`}
          </span>
          {active && (screen.presets?.length ?? 0) > 0 && (
            <DropMenu label={translate('Profil pracy')} disabled={acting}>
              {(close) => (
                <>
                  <p className="eyebrow">{translate('Przypisz profil pracy')}</p>
                  {screen.presets!.map((p) => (
                    <button type="button" role="menuitem" key={p.id} onClick={() => (close(), ask({ kind: 'assign', preset: p }))}>
                      {p.name}
                    </button>
                  ))}
                  <button type="button" role="menuitem" onClick={() => (close(), ask({ kind: 'assign', preset: null }))}>
                    {translate('— bez profilu —')}
                  </button>
                </>
              )}
            </DropMenu>
          )}
          {active && (
            <button type="button" className="danger subtle" disabled={acting} onClick={() => ask({ kind: 'trash' })}>
              {translate('Przenieś do kosza')}
            </button>
          )}
          {page === 'trash' && (
            <>
              <button
                type="button"
                disabled={acting || screen.busy}
                onClick={() =>
                  void list.runAction(restoreContactsRequest(selection.ids), (r) =>
                    translate('Przywrócono: {0}.', { 0: contactsCount(actionCount(r)) }),
                  )
                }
              >
                {translate('Przywróć ({0})', { 0: formatNumber(count) })}
              </button>
              <button type="button" className="danger subtle" disabled={acting || screen.busy} onClick={() => ask({ kind: 'erase' })}>
                {translate('Usuń na zawsze…')}
              </button>
            </>
          )}
        </div>
      )}

      {pending && (
        <div className="pending-question" role="alertdialog" aria-label={question}>
          <p>{question}</p>
          <button type="button" onClick={() => ask(null)}>
            {translate('Anuluj')}
          </button>
          <button type="button" className="danger" disabled={acting || screen.busy} onClick={() => void confirmPending()}>
            {confirmLabel}
          </button>
        </div>
      )}
    </>
  );
}

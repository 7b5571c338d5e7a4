// The two views of one contact opened from a row: the correction panel
// beside the table for a live contact without conflict, and the record
// dialog for a contact in the trash or in conflict. Both write through the
// shell's runner with the heads the panel saw.
import { useEffect, useMemo, useState } from 'react';

import { currentContact, variantHeads, withContactDefaults, type AnyRequest, type Contact, type QsoView, type ReplyOf } from '../../bridge';
import { deleteRequest, loadHistory, purgeRequest, saveRequest, type LogPage, type RowsReply } from '../../bridge/log';
import { ModalDialog } from '../../components/ModalDialog';
import { useRun } from '../../hooks/shell';
import { useLatestOperation, useOperation } from '../../hooks/useOperation';
import { translate } from '../../i18n';
import { changeHistory, contactChanges, contactFacts, factKey, withStandingConfirmations, type HistoryEntry } from './facts';
import { QsoEditor } from './QsoEditor';
import { ConflictTable, RecordFacts, RecordHistory, when } from './recordParts';

interface PanelProps {
  page: LogPage;
  row: QsoView;
  reply: RowsReply | null;
  busy: boolean;
  devices: Record<string, string>;
  onClose: () => void;
  onTrashed?: (ids: string[]) => void;
  onChanged: () => void;
  equipment?: { rigs: readonly string[]; antennas: readonly string[] };
  onConfirm?: (rows: QsoView[], what: { selection: { ids: string[] }; count: number }) => void;
  back?: { call: string; search: string } | null;
  closeRequested?: boolean;
  onKeepEditing?: () => void;
  onEditing?: (open: boolean) => void;
  onEditorClosed?: (saved: boolean) => void;
}

export function ContactPanels(props: PanelProps) {
  const live = !props.row.deleted && !props.row.conflict && !!currentContact(props.row);
  if (props.page === 'active' && live) return <CorrectionPanel key={props.row.id} {...props} />;
  return <RecordPanel key={props.row.id} {...props} />;
}

function useHistory(id: string, heads: string) {
  const [entries, setEntries] = useState<HistoryEntry[] | null>(null);
  const { error, load, drop } = useLatestOperation<ReplyOf<'history'>>();
  useEffect(() => {
    // eslint-disable-next-line react-hooks/set-state-in-effect -- the last contact's history goes as its successor is asked for
    setEntries(null);
    void load(
      () => loadHistory(id),
      (events) => setEntries(Array.isArray(events) ? changeHistory(events) : []),
      { idle: true },
    );
    return drop;
  }, [id, heads, load, drop]);
  return { entries, error };
}

function CorrectionPanel(props: PanelProps) {
  // The contact and heads as the editing began: a version that arrives
  // meanwhile makes the save stale instead of being written over.
  const [contact] = useState(() => currentContact(props.row)!);
  const [heads] = useState(() => variantHeads(props.row));
  const { entries } = useHistory(props.row.id, '');
  const [asking, setAsking] = useState(false);
  const run = useRun();
  const start = when(contact.start_utc ?? '');

  const save = async (qso: Contact) => {
    await run(saveRequest(props.row.id, qso as never, heads, false), false);
    props.onChanged();
    props.onClose();
  };
  const remove = async () => {
    await run(deleteRequest(props.row.id, heads), false).then(
      () => {
        props.onTrashed?.([props.row.id]);
        props.onChanged();
        props.onClose();
      },
      () => setAsking(false),
    );
  };

  return (
    <section className="correction-panel panel" aria-label={translate('Szczegóły QSO {0}', { 0: contact.call })}>
      {props.back && (
        <div className="return-banner" role="note">
          <button type="button" className="quiet back" onClick={props.onClose}>
            {translate('← Praca')}
          </button>
          <span>
            {props.back.call
              ? translate('Otwarte z Pracy · po zapisie wrócisz do wpisu {0}', { 0: props.back.call })
              : translate('Otwarte z Pracy · po zapisie wrócisz do Pracy')}
          </span>
          <span className="hint">{translate('Esc wraca bez zmian')}</span>
        </div>
      )}
      <header>
        <p className="eyebrow">{translate('Szczegóły QSO')}</p>
        <h2>{contact.call}</h2>
        <p className="hint">{start} UTC</p>
        <button type="button" className="quiet modal-close" aria-label={translate('Zamknij')} onClick={props.onClose}>
          ×
        </button>
      </header>
      <QsoEditor
        compact
        initial={contact}
        base={contact}
        beside={props.reply?.confirmations?.[props.row.id] ?? []}
        equipment={props.equipment}
        onConfirm={props.onConfirm && (() => props.onConfirm!([props.row], { selection: { ids: [props.row.id] }, count: 1 }))}
        focusField={false}
        busy={props.busy}
        title={translate('Szczegóły QSO · {0} · {1}', { 0: contact.call, 1: start })}
        onSave={save}
        onCancel={props.onClose}
        closeRequested={props.closeRequested}
        onKeepEditing={props.onKeepEditing}
        beforeFooter={
          entries && entries.length > 0 ? (
            <section className="history">
              <h3>{translate('Historia zmian')}</h3>
              <ul>
                {entries.map((e) => (
                  <li key={e.event.event_id}>
                    <span className="mono">{when(e.event.timestamp)}</span> {e.what} ·{' '}
                    {props.devices[e.event.device_id] ?? e.event.device_id.slice(0, 8)}
                  </li>
                ))}
              </ul>
            </section>
          ) : null
        }
        footerStart={
          asking ? (
            <span className="inline-question">
              <strong>{translate('Przenieść do kosza?')}</strong> {translate('Zmiana trafi też na inne urządzenia.')}
              <button type="button" onClick={() => setAsking(false)}>
                {translate('Anuluj')}
              </button>
              <button type="button" className="danger" disabled={props.busy} onClick={() => void remove()}>
                {translate('Tak, przenieś do kosza')}
              </button>
            </span>
          ) : (
            <button type="button" className="danger subtle" disabled={props.busy} onClick={() => setAsking(true)}>
              {translate('Przenieś do kosza')}
            </button>
          )
        }
      />
    </section>
  );
}

type Pending = 'erase' | 'remove' | null;

function RecordPanel(props: PanelProps) {
  const { row } = props;
  const run = useRun();
  const heads = variantHeads(row);
  const { entries: read, error } = useHistory(row.id, heads.join(','));
  const [pending, setPending] = useState<Pending>(null);
  const [editing, setEditing] = useState<{ title: string; initial: Contact; heads: string[] } | null>(null);
  const { onEditing } = props;
  useEffect(() => onEditing?.(editing !== null), [onEditing, editing]);
  // Closing the dialog while a version is edited asks the editor first.
  const [closeAsked, setCloseAsked] = useState(false);
  const [saved, setSaved] = useState(false);
  const action = useOperation();
  const current = currentContact(row);
  const remembered = props.reply?.remembered?.[row.id];
  const last = remembered ? withContactDefaults(remembered) : undefined;
  // The confirmations in force come with the current contact or the trashed
  // contact's last content; history versions take them from there.
  const entries = useMemo(() => {
    const standing = currentContact(row) ?? remembered;
    return read?.map((e) => (e.qso ? { ...e, qso: withStandingConfirmations(e.qso, standing) } : e)) ?? null;
  }, [read, row, remembered]);
  const shown = current ?? entries?.find((e) => e.qso)?.qso ?? last;
  const deleted = row.deleted;

  useEffect(() => {
    if (!saved) return;
    const timer = setTimeout(() => setSaved(false), 4000);
    return () => clearTimeout(timer);
  }, [saved]);

  const edit = (initial: Contact) =>
    setEditing({
      title: row.conflict ? translate('Rozwiąż konflikt QSO') : deleted ? translate('Przywróć łączność') : translate('Edytuj łączność'),
      initial,
      heads,
    });

  // A failed action takes back its question.
  const act = (request: AnyRequest, after: () => void) =>
    action.perform(async () => {
      try {
        await run(request, false);
        after();
      } catch (e) {
        setPending(null);
        throw e;
      }
    });

  const title = editing ? `${editing.title} · ${editing.initial.call}` : (shown?.call ?? translate('Usunięta łączność'));

  const versions = row.variants.map((v) => {
    const qso = v.change.kind === 'put' || v.change.kind === 'restore' ? currentContact({ ...row, variants: [v] }) : undefined;
    return { head: v.head, author: v.author, contact: qso, facts: new Map((qso ? contactFacts(qso) : []).map((f) => [factKey(f), f])) };
  });
  const keys: string[] = [];
  for (const v of versions) for (const k of v.facts.keys()) if (!keys.includes(k)) keys.push(k);
  const differing = row.conflict ? keys.filter((k) => new Set(versions.map((v) => v.facts.get(k)?.value ?? '')).size > 1) : [];

  return (
    <ModalDialog title={title} onClose={() => (editing ? setCloseAsked(true) : props.onClose())} className="record-panel">
      {editing ? (
        <QsoEditor
          initial={editing.initial}
          base={!deleted && !row.conflict ? current : undefined}
          busy={props.busy}
          title={editing.title}
          onSave={async (qso) => {
            await run(saveRequest(row.id, qso as never, editing.heads, deleted), false);
            setEditing(null);
            setSaved(true);
            props.onEditorClosed?.(true);
            props.onChanged();
          }}
          onCancel={() => {
            setCloseAsked(false);
            setEditing(null);
            props.onEditorClosed?.(false);
          }}
          closeRequested={closeAsked || !!props.closeRequested}
          onKeepEditing={() => {
            setCloseAsked(false);
            props.onKeepEditing?.();
          }}
        />
      ) : (
        <>
          <p className="record-badges">
            {!row.conflict && shown && (
              <>
                <span className="badge">{shown.band}</span> <span className="badge">{shown.mode}</span>
              </>
            )}
            {row.conflict ? (
              <span className="badge amber">{translate('Konflikt')}</span>
            ) : deleted ? (
              <span className="badge">{translate('W koszu')}</span>
            ) : null}
          </p>
          {row.conflict && (
            <>
              <p>{translate('Urządzenia zmieniły ten wpis niezależnie. Wybierz wersję do zachowania — żadna nie zostanie wybrana automatycznie.')}</p>
              <ConflictTable versions={versions} differing={differing} busy={props.busy} onEdit={edit} />
            </>
          )}
          {deleted && !row.conflict && <p>{translate('Wpis jest w koszu. Przywróć ostatnią wersję albo wybierz starszą z historii.')}</p>}
          {shown ? (
            <RecordFacts facts={contactFacts(shown).filter((f) => !differing.includes(factKey(f)))} />
          ) : (
            <p className="hint">{translate('Wczytywanie…')}</p>
          )}
          <RecordHistory
            entries={entries}
            error={error}
            id={row.id}
            offers={(qso) => deleted || row.conflict || !current || contactChanges(current, qso).length > 0}
            restoring={deleted}
            busy={props.busy}
            onEdit={edit}
          />
          {action.error && (
            <p className="error" role="alert">
              {action.error}
            </p>
          )}
          <RecordActions
            pending={pending}
            onPending={setPending}
            deleted={deleted}
            conflict={row.conflict}
            busy={props.busy}
            saved={saved}
            onConfirm={() =>
              void (pending === 'erase'
                ? act(purgeRequest(row.id, heads), () => (props.onChanged(), props.onClose()))
                : act(deleteRequest(row.id, heads), () => (props.onTrashed?.([row.id]), props.onChanged(), props.onClose())))
            }
            onEdit={!row.conflict && current ? () => edit(current) : undefined}
            onRestore={
              deleted && !row.conflict && (entries?.find((e) => e.qso) || shown)
                ? () => edit((entries?.find((e) => e.qso)?.qso ?? shown)!)
                : undefined
            }
          />
        </>
      )}
    </ModalDialog>
  );
}

// The record's actions, or the question before trashing or erasing it.
function RecordActions(props: {
  pending: Pending;
  onPending: (pending: Pending) => void;
  deleted: boolean;
  conflict: boolean;
  busy: boolean;
  saved: boolean;
  onConfirm: () => void;
  onEdit?: () => void;
  onRestore?: () => void;
}) {
  const { pending, deleted } = props;
  return (
    <footer className="modal-actions">
      {pending ? (
        <>
          <span>
            {pending === 'erase'
              ? translate('Usunąć na zawsze? Łączność zniknie z kosza na wszystkich urządzeniach i nie da się jej przywrócić.')
              : deleted
                ? translate('Pozostawić wpis w koszu?')
                : translate('Przenieść do kosza? Zmiana trafi też na inne urządzenia.')}
          </span>
          <button type="button" disabled={props.busy} onClick={() => props.onPending(null)}>
            {translate('Anuluj')}
          </button>
          <button type="button" className="danger" disabled={props.busy} onClick={props.onConfirm}>
            {pending === 'erase'
              ? translate('Tak, usuń na zawsze')
              : deleted
                ? translate('Tak, pozostaw w koszu')
                : translate('Tak, przenieś do kosza')}
          </button>
        </>
      ) : (
        <>
          {(!deleted || props.conflict) && (
            <button type="button" className="danger subtle" disabled={props.busy} onClick={() => props.onPending('remove')}>
              {deleted ? translate('Rozwiąż: pozostaw w koszu') : translate('Przenieś do kosza')}
            </button>
          )}
          {deleted && !props.conflict && (
            <button type="button" className="danger subtle" disabled={props.busy} onClick={() => props.onPending('erase')}>
              {translate('Usuń na zawsze')}
            </button>
          )}
          {props.saved && <span role="status">{translate('✓ Zapisano zmiany')}</span>}
          {props.onEdit && (
            <button type="button" disabled={props.busy} onClick={props.onEdit}>
              {translate('Edytuj wpis')}
            </button>
          )}
          {props.onRestore && (
            <button type="button" className="primary" disabled={props.busy} onClick={props.onRestore}>
              {translate('Przywróć łączność')}
            </button>
          )}
        </>
      )}
    </footer>
  );
}

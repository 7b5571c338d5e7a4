// The store holds contacts whose stored record no longer matches its
// digest: the list shows the rest, this notice names the damaged ones and
// offers to derive the log again from its signed events.
import type { RowsReply } from '../../bridge/log';
import { useRun } from '../../hooks/shell';
import { useOperation } from '../../hooks/useOperation';
import { translate } from '../../i18n';

type Damaged = NonNullable<RowsReply['damaged']>;

function named(contact: Damaged[number]): string {
  if (!contact.call) return contact.id;
  return contact.start_utc ? `${contact.call} (${contact.start_utc.replace('T', ' ').replace(/:\d\dZ$/, 'Z')})` : contact.call;
}

export function DamagedNotice({ damaged, onRebuilt }: { damaged: Damaged; onRebuilt: () => void }) {
  const run = useRun();
  const { busy: rebuilding, error: failure, perform } = useOperation();
  const rebuild = () =>
    void perform(async () => {
      await run({ command: 'rebuild_log' }, false);
      onRebuilt();
    });
  return (
    <div className="page-message error log-damaged" role="alert">
      <span>
        {translate('Baza dziennika jest uszkodzona: zapis tych łączności nie zgadza się z ich podpisanymi zdarzeniami, więc nie ma ich na liście:')}{' '}
        {damaged.map(named).join(', ')}
        {failure && (
          <>
            <br />
            {failure}
          </>
        )}
      </span>
      <button type="button" onClick={rebuild} disabled={rebuilding}>
        {rebuilding ? translate('Odbudowywanie…') : translate('Odbuduj dziennik')}
      </button>
    </div>
  );
}

// The store holds contacts whose stored record no longer matches its
// digest: the list shows the rest, this notice names the damaged ones and
// offers to derive the log again from its signed events.
import { useState } from 'react';
import { errorText } from '../../bridge/errors';
import type { RowsReply } from '../../bridge/log';
import { useRun } from '../../hooks/shell';
import { translate } from '../../i18n';

type Damaged = NonNullable<RowsReply['damaged']>;

function named(contact: Damaged[number]): string {
  if (!contact.call) return contact.id;
  return contact.start_utc ? `${contact.call} (${contact.start_utc.replace('T', ' ').replace(/:\d\dZ$/, 'Z')})` : contact.call;
}

export function DamagedNotice({ damaged, onRebuilt }: { damaged: Damaged; onRebuilt: () => void }) {
  const run = useRun();
  const [rebuilding, setRebuilding] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const rebuild = () => {
    setRebuilding(true);
    setFailure(null);
    run({ command: 'rebuild_log' }, false).then(
      () => {
        setRebuilding(false);
        onRebuilt();
      },
      (e: unknown) => {
        setRebuilding(false);
        setFailure(errorText(e));
      },
    );
  };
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

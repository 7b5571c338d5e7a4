// The one-time invitation: the host issues a ticket that admits one device
// for a few minutes; the joiner pastes it with the log's fingerprint, which
// travels another way so that a copied ticket alone admits no one.
import { useState, type FormEvent } from 'react';

import { useRun } from '../../hooks/shell';
import { translate } from '../../i18n';
import { CopyButton } from './CopyButton';
import { localDateTime } from './standing';
import type { InviteAnswer } from '../../generated/records';

export function TicketInvitation(props: { busy: boolean }) {
  const run = useRun();
  const [issued, setIssued] = useState<InviteAnswer | null>(null);
  const issue = () =>
    run({ command: 'invite' }).then(
      (reply) => setIssued(reply),
      () => {},
    );
  return (
    <details className="pairing-ticket">
      <summary>{translate('Zaproszenie jednorazowe')}</summary>
      <p className="hint">{translate('Zaproszenie wpuszcza jedno urządzenie przez 5 minut. Odcisk dziennika podaj drugiej osobie inną drogą.')}</p>
      <button type="button" disabled={props.busy} onClick={() => void issue()}>
        {translate('Wystaw zaproszenie')}
      </button>
      {issued && (
        <div className="ticket-issued">
          <label className="field">
            <span>{translate('Treść zaproszenia')}</span>
            <textarea className="mono" rows={6} readOnly spellCheck={false} value={issued.ticket} />
          </label>
          <p>
            {translate('Odcisk dziennika:')} <code>{issued.fingerprint}</code>
          </p>
          <p className="hint">{translate('Ważne do {0}.', { 0: localDateTime(issued.expires) })}</p>
          <CopyButton text={issued.ticket} label={translate('Kopiuj zaproszenie jednorazowe')} done={translate('Skopiowano')} />
        </div>
      )}
    </details>
  );
}

export function TicketJoin(props: { busy: boolean }) {
  const run = useRun();
  const [ticket, setTicket] = useState('');
  const [fingerprint, setFingerprint] = useState('');
  const ready = !props.busy && ticket.trim() !== '' && fingerprint.trim() !== '';
  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (!ready) return;
    run({ command: 'join', ticket, fingerprint: fingerprint.trim() }).then(
      () => {
        setTicket('');
        setFingerprint('');
      },
      () => {},
    );
  };
  return (
    <details className="pairing-ticket">
      <summary>{translate('Zaproszenie jednorazowe')}</summary>
      <form className="pairing-form" onSubmit={submit}>
        <label className="field">
          <span>{translate('Treść zaproszenia')}</span>
          <textarea className="mono" rows={4} spellCheck={false} value={ticket} onChange={(e) => setTicket(e.target.value)} />
        </label>
        <label className="field">
          <span>{translate('Odcisk dziennika')}</span>
          <input className="mono" autoComplete="off" spellCheck={false} value={fingerprint} onChange={(e) => setFingerprint(e.target.value)} />
        </label>
        <button type="submit" className="primary" disabled={!ready}>
          {translate('Dołącz z zaproszeniem')}
        </button>
      </form>
    </details>
  );
}

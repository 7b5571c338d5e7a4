// Marking the chosen contacts confirmed by hand: a card that came, one sent,
// or a LoTW or eQSL confirmation seen elsewhere. A dry run counts what would
// change before anything is written.
import { useEffect, useId, useState } from 'react';

import { desktopRequest } from '../../bridge';
import { useRun } from '../../hooks/shell';
import { useOperation } from '../../hooks/useOperation';
import type { MarkChannel, QslRoute, SelectionOutcome } from '../../generated/records';
import { translate } from '../../i18n';
import { CHANNELS, channelLabel, choiceLabel, contacts, hasCard, markHint, markRequest, storeVia, storedVia, todayDate, viaLabel } from './manual';
import type { ConfirmationScope } from './props';

export function ManualMarkCard(props: { scope: ConfirmationScope; onNotice: (text: string) => void }) {
  const run = useRun();
  const [ticked, setTicked] = useState<MarkChannel[]>([]);
  const [date, setDate] = useState(todayDate);
  const [via, setVia] = useState<QslRoute>(storedVia);
  const [answer, setAnswer] = useState<{ key: string; count?: Pick<SelectionOutcome, 'changed' | 'unchanged'>; error?: string } | null>(null);
  const { busy: working, error: markError, setError: setMarkError, perform } = useOperation();
  const [version, setVersion] = useState(0);
  const dateId = useId();
  const card = hasCard(ticked);
  const selectionKey = JSON.stringify(props.scope.selection);
  // The route counts only while a card channel is ticked.
  const key = JSON.stringify([selectionKey, ticked, date, card ? via : '', version]);
  const counting = !!date && ticked.length > 0;
  // An answer to other choices than those shown is stale.
  const current = counting && answer?.key === key ? answer : null;
  const count = current?.count ?? null;
  const error = markError || current?.error || '';

  useEffect(() => {
    if (!counting) return;
    let gone = false;
    // The count is a read beside the marking: it raises no busy flag, and its
    // failure belongs to the choices it was asked for.
    void perform(
      async () => {
        const reply = await desktopRequest(markRequest(JSON.parse(selectionKey), ticked, date, via, true));
        if (!gone) setAnswer({ key, count: { changed: reply.changed, unchanged: reply.unchanged } });
      },
      { idle: true, keepError: true, report: (text) => !gone && setAnswer({ key, error: text }) },
    );
    return () => {
      gone = true;
    };
    // The key holds every input of the request.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key, counting]);

  const toggle = (channel: MarkChannel, on: boolean) => {
    setMarkError('');
    setTicked((list) => (on ? [...list, channel] : list.filter((c) => c !== channel)));
  };

  const mark = () =>
    perform(async () => {
      try {
        const reply = await run(markRequest(props.scope.selection, ticked, date, via, false), false);
        if (card) storeVia(via);
        props.onNotice(translate('Oznaczono {0}: {1}.', { 0: choiceLabel(ticked, via), 1: contacts(reply.changed) }));
      } finally {
        setVersion((v) => v + 1);
      }
    });

  return (
    <section className="panel manual-mark">
      <fieldset>
        <legend>{translate('Co oznaczyć')}</legend>
        {CHANNELS.map((channel) => (
          <label key={channel} className="check">
            <input type="checkbox" checked={ticked.includes(channel)} onChange={(e) => toggle(channel, e.currentTarget.checked)} />
            {channelLabel(channel)}
          </label>
        ))}
      </fieldset>
      {card && (
        <fieldset className="card-via">
          <legend>{translate('Karta przez')}</legend>
          {(['bureau', 'direct'] as const).map((route) => (
            <label key={route} className="check">
              <input type="radio" name={`${dateId}-via`} checked={via === route} onChange={() => setVia(route)} />
              {viaLabel(route)}
            </label>
          ))}
        </fieldset>
      )}
      <div className="date-field">
        <label htmlFor={dateId}>{translate('Data')}</label>
        <input
          id={dateId}
          className="mono"
          inputMode="numeric"
          maxLength={10}
          placeholder="2026-10-04"
          pattern="\d{4}-\d{2}-\d{2}"
          required
          value={date}
          onChange={(e) => setDate(e.currentTarget.value)}
        />
      </div>
      {!(error && !count) && <p className="hint">{markHint(ticked, via, count)}</p>}
      {error && (
        <p className="error" role="alert">
          {error}
        </p>
      )}
      <button
        type="button"
        className="primary"
        disabled={working || ticked.length === 0 || !count || count.changed === 0}
        onClick={() => void mark()}
      >
        {translate('Oznacz {0}', { 0: contacts(count?.changed ?? 0) })}
      </button>
    </section>
  );
}

// The frame every service tab shares: account line with the way to the
// settings, note, actions with the working text, error and result lines,
// and the review lists folded under "To check".
import { useCallback, useEffect, useState, type ReactNode } from 'react';

import { desktopRequest, type ReviewAnswers, type ReviewOf, type ReviewService } from '../../bridge';
import type { AmbiguousRow, CandidateRow } from '../../generated/records';
import { useOperation } from '../../hooks/useOperation';
import { formatNumber, translate } from '../../i18n';
import { longContactLine, storedAnswer, storedTime } from './forms';

export type Working = 'send' | 'receive' | 'import' | 'trash';

const SHOWN_ITEMS = 100;

// The working marker, the last error and the version counter of one card.
// `act` clears the error, marks the card, awaits the action, shows its
// failure, and bumps the version, which reloads what the card shows.
export function useCardAction() {
  const { working, error, setError, perform } = useOperation<Working>();
  const [version, setVersion] = useState(0);
  const act = useCallback(
    async (kind: Working, action: () => Promise<void>) => {
      await perform(async () => {
        try {
          await action();
        } finally {
          setVersion((v) => v + 1);
        }
      }, kind);
    },
    [perform],
  );
  return { working, error, setError, version, act };
}

// What a card shows, read on mount, after each action (`version`) and when
// its `key` changes; `load` must not change between renders. A stale answer
// is dropped; a failure becomes the card's error and ends the loading.
export function useCardData<T>(load: (key: string) => Promise<T>, key: string, version: number, setError: (text: string) => void) {
  const [state, setState] = useState<{ data: T | null; loaded: boolean }>({ data: null, loaded: false });
  const { perform } = useOperation();
  useEffect(() => {
    let gone = false;
    void perform(
      async () => {
        const data = await load(key);
        if (!gone) setState({ data, loaded: true });
      },
      {
        idle: true,
        report: (text) => {
          if (gone) return;
          setState({ data: null, loaded: true });
          setError(text);
        },
      },
    );
    return () => {
      gone = true;
    };
  }, [load, key, version, setError, perform]);
  return state;
}

export function ServiceCard(props: {
  service: string;
  account: ReactNode;
  loading: boolean;
  hasAccount: boolean;
  onSettings: () => void;
  note?: ReactNode;
  actions: ReactNode;
  workingText?: string;
  error?: string;
  result?: ReactNode;
  reviewTotal?: number;
  reviews?: ReactNode;
}) {
  return (
    <section className="panel service-card" aria-label={props.service}>
      <p className="service-account">
        <span>
          {props.loading ? '…' : props.hasAccount ? props.account : translate('Nie ma jeszcze konta {0} na tym komputerze.', { 0: props.service })}
        </span>{' '}
        <button type="button" className="link" onClick={props.onSettings}>
          {translate('Ustawienia')}
        </button>
      </p>
      {props.note}
      <div className="service-actions">{props.actions}</div>
      {props.workingText && (
        <p className="hint" role="status">
          {props.workingText}
        </p>
      )}
      {props.error && (
        <p className="error" role="alert">
          {props.error}
        </p>
      )}
      {props.result}
      {props.reviews && (props.reviewTotal ?? 0) > 0 && (
        <details className="service-reviews">
          <summary>{translate('Do sprawdzenia ({0})', { 0: formatNumber(props.reviewTotal ?? 0) })}</summary>
          {props.reviews}
        </details>
      )}
    </section>
  );
}

// How many of a list are shown, and how many more are left out.
export function shownItems<T>(items: readonly T[], total = items.length): { shown: readonly T[]; more: number } {
  const shown = items.slice(0, SHOWN_ITEMS);
  return { shown, more: Math.max(0, total - shown.length) };
}

export function ReviewSection(props: { title: string; intro?: string; items: readonly string[]; total?: number; actions?: ReactNode }) {
  const total = props.total ?? props.items.length;
  if (total === 0) return null;
  const { shown, more } = shownItems(props.items, total);
  return (
    <section className="review-section" aria-label={props.title}>
      <h3>
        {props.title} ({formatNumber(total)})
      </h3>
      {props.intro && <p className="hint">{props.intro}</p>}
      {props.actions && <div className="review-actions">{props.actions}</div>}
      <ul className="review-items">
        {shown.map((item, i) => (
          <li key={i}>{item}</li>
        ))}
        {more > 0 && <li className="more">{translate('i jeszcze {0}', { 0: formatNumber(more) })}</li>}
      </ul>
    </section>
  );
}

// A stored answer of an older shape may lack the candidates.
export type AmbiguousItem = Pick<AmbiguousRow, 'call' | 'start_utc' | 'band' | 'mode'> &
  Partial<{ candidates: Pick<CandidateRow, 'call' | 'start_utc' | 'band' | 'mode'>[]; candidates_total: AmbiguousRow['candidates_total'] }>;

export function ambiguousLine(item: AmbiguousItem): string {
  const candidates = item.candidates ?? [];
  const more = (item.candidates_total ?? 0) > candidates.length;
  return (
    `${longContactLine(item)} → ${candidates.map(longContactLine).join(' / ')}` +
    (more ? ` · ${translate('i jeszcze {0}', { 0: formatNumber((item.candidates_total ?? 0) - candidates.length) })}` : '')
  );
}

// The three lists LoTW and eQSL share, each item already a line.
export function MatchProblemLists(props: { service: string; ambiguous: readonly string[]; unpaired: readonly string[]; loose: readonly string[] }) {
  return (
    <>
      <ReviewSection
        title={translate('Niejednoznaczne dopasowania')}
        intro={translate(
          'Kilka wpisów lub potwierdzeń konkuruje o tę samą łączność. Niczego nie dopasowano automatycznie. Sprawdź czasy i znaki; po poprawce pobierz ponownie albo oznacz właściwe QSO ręcznie.',
        )}
        items={props.ambiguous}
      />
      <ReviewSection
        title={translate('Bez pary w dzienniku')}
        intro={translate(
          'Zwykle różni się pasmo, emisja albo godzina — albo tej łączności nie ma w tym dzienniku. Jeśli to ta łączność, popraw ją i pobierz jeszcze raz, albo oznacz ją ręcznie (zaznacz w Dzienniku → Potwierdzenia → Ręcznie).',
        )}
        items={props.unpaired}
      />
      <ReviewSection
        title={translate('Sparowane bez /P')}
        intro={translate(
          'Znak w {0} różni się od zapisanego w dzienniku tylko dodatkiem, np. /P. W Twoim dzienniku te łączności są już potwierdzone.',
          { 0: props.service },
        )}
        items={props.loose}
      />
    </>
  );
}

export type StoredReview<S extends ReviewService = ReviewService> = ReviewOf<S>;

// The stored result of the service's last download or comparison; a
// failure leaves it null and is not reported.
export function useStoredReview<S extends ReviewService>(service: S, version: number): StoredReview<S> | null {
  const [review, setReview] = useState<StoredReview<S> | null>(null);
  useEffect(() => {
    let gone = false;
    desktopRequest({ command: 'review', service }).then(
      (reply) => {
        if (!gone) setReview(reply && typeof reply === 'object' ? { ...reply, answer: storedAnswer<ReviewAnswers[S]>(reply.answer) } : null);
      },
      () => {
        if (!gone) setReview(null);
      },
    );
    return () => {
      gone = true;
    };
  }, [service, version]);
  return review;
}

// The outcome of a download: how many it brought that confirmed something
// new, and how many were there already.
function ReceiveLine(props: { total: number; confirmed: number; already: number }) {
  if (props.total === 0) return <p>{translate('Nic nowego.')}</p>;
  return (
    <p>
      {translate('Nowe potwierdzenia')}: <strong>{formatNumber(props.confirmed)}</strong>
      {props.already > 0 && ` · ${translate('już były')}: ${formatNumber(props.already)}`}
    </p>
  );
}

// The fresh download's line; without one, the stored review says when its
// lists are from.
export function DownloadLine(props: { received: { total: number; confirmed: number; already: number } | null; review: StoredReview | null }) {
  if (props.received) return <ReceiveLine {...props.received} />;
  if (!props.review || props.review.count <= 0) return null;
  return <p className="hint">{translate('Z ostatniego pobrania, {0}.', { 0: storedTime(props.review.at) })}</p>;
}

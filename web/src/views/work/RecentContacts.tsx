// The newest rows of the log under the entry line, re-read on every change
// the shell announces.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';

import { currentContact, type Contact } from '../../bridge';
import { dropEarlyRecentRows, newestRows, RECENT_LIMIT, recentRows, type RowsAnswer } from '../../bridge/work';
import { translate } from '../../i18n';
import { newOneLabel } from '../shared/newOnes';
import { formatLocator } from '../../geo/locator';
import { contactRates, formatMhz } from './workLogic';

// The height of a row before the first one is drawn and can be measured.
const ROW_HEIGHT = 31;

export type QslChannel = 'card' | 'lotw' | 'eqsl' | 'qrz' | 'qsl_file';

export const QSL_CHANNELS: ReadonlyArray<{ channel: QslChannel; mark: string; name: () => string }> = [
  { channel: 'card', mark: 'Q', name: () => translate('karta QSL') },
  { channel: 'lotw', mark: 'L', name: () => 'LoTW' },
  { channel: 'eqsl', mark: 'e', name: () => 'eQSL' },
  { channel: 'qrz', mark: 'R', name: () => 'QRZ' },
  { channel: 'qsl_file', mark: 'P', name: () => translate('plik QSL z korvalea') },
];

const received = (v: string | undefined) => ['Y', 'V'].includes((v ?? '').trim().toUpperCase());

// The channels that confirm a contact: its received flags, and the tags
// learned elsewhere ("QRZ", "Plik").
export function confirmationChannels(contact: Contact, learned: readonly string[]): QslChannel[] {
  const f = contact.fields ?? {};
  const on: Record<QslChannel, boolean> = {
    card: received(f.QSL_RCVD),
    lotw: received(f.LOTW_QSL_RCVD),
    eqsl: received(f.EQSL_QSL_RCVD),
    qrz: learned.includes('QRZ'),
    qsl_file: learned.includes('Plik'),
  };
  return QSL_CHANNELS.map((c) => c.channel).filter((c) => on[c]);
}

export const qslLegend = () => QSL_CHANNELS.map((c) => `${c.mark} · ${c.name()}`).join('\n');

export const qslTip = (channels: readonly QslChannel[]) =>
  QSL_CHANNELS.map((c) => `${c.mark} · ${c.name()}: ${channels.includes(c.channel) ? translate('potwierdzone') : translate('brak')}`).join('\n');

// The marks of the confirming channels only.
export function QslMarks(props: { channels: readonly QslChannel[]; date: string }) {
  return (
    <span className="qsl-marks" role="img" aria-label={translate('Potwierdzenia QSO {0}', { 0: props.date })} title={qslTip(props.channels)}>
      {QSL_CHANNELS.filter((c) => props.channels.includes(c.channel)).map((c) => (
        <span key={c.channel} className={`mark confirmed ${c.channel}`} aria-hidden="true">
          {c.mark}
        </span>
      ))}
    </span>
  );
}

// The new-one tags of a row, then its remote references.
export function referencesCell(contact: Contact, news: readonly string[]): string {
  const parts = contact.references.filter((r) => r.side === 'remote').map((r) => `${r.program} ${r.code}`);
  if (news.length) parts.unshift(`★ ${news.map(newOneLabel).join(', ')}`);
  return parts.join(', ');
}

// How many rows the block holds: never fewer than three.
export const fittingRows = (block: number, heading: number, head: number, row: number) =>
  Math.max(3, Math.floor((block - heading - head) / (row || ROW_HEIGHT)));

// Measured on every resize of the block, and again once a row exists.
function useFittingRows(block: React.RefObject<HTMLElement | null>, drawn: boolean): number {
  const [fit, setFit] = useState(3);
  useLayoutEffect(() => {
    const el = block.current;
    if (!el) return;
    const measure = () => {
      const style = getComputedStyle(el);
      const inner = el.clientHeight - (parseFloat(style.paddingTop) || 0) - (parseFloat(style.paddingBottom) || 0);
      const height = (selector: string) => el.querySelector(selector)?.getBoundingClientRect().height ?? 0;
      setFit(fittingRows(inner, height('.recent-head'), height('.recent-rows thead'), height('.recent-rows tbody tr')));
    };
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, [block, drawn]);
  return fit;
}

function rowTime(start: string, now: Date): string {
  const hm = start.slice(11, 16);
  const [y, m, d] = [start.slice(0, 4), start.slice(5, 7), start.slice(8, 10)];
  if (start.slice(0, 10) === now.toISOString().slice(0, 10)) return hm;
  if (y === String(now.getUTCFullYear())) return `${d}.${m} ${hm}`;
  return `${d}.${m}.${y}`;
}

export interface RecentRows {
  rows: RowsAnswer | null;
  today: number;
}

// Read while visible and again on every change the shell announces; the
// contact rates of the work facts come from the same rows.
export function useRecentRows(visible: boolean, version: number): RecentRows {
  const [rows, setRows] = useState<RowsAnswer | null>(null);
  const [today, setToday] = useState(0);
  const asked = useRef(0);
  // The request whose answer is on screen. An answer replaces one of an
  // earlier request and never a later one: while the log is first read the
  // shell's changes ask again before the first answer is in, and the newest
  // rows read early stay on screen until the later answers come.
  const shownRows = useRef(0);
  const shownToday = useRef(0);
  useEffect(() => {
    if (!visible) {
      dropEarlyRecentRows();
      return;
    }
    const mine = ++asked.current;
    const show = (a: RowsAnswer) => {
      if (mine < shownRows.current) return;
      shownRows.current = mine;
      setRows(a);
    };
    const countToday = () =>
      recentRows(1, new Date().toISOString().slice(0, 10)).then(
        (a) => {
          if (mine < shownToday.current) return;
          shownToday.current = mine;
          setToday(a.total ?? 0);
        },
        () => {},
      );
    // A pending answer shows the rows while the log is read; asked again,
    // the answer waits for the log and brings the marks. The day's count
    // needs the whole log: asked beside the rows, it could start reading
    // the log before them, and the rows would wait for the whole read.
    newestRows().then(
      (a) => {
        show(a);
        if (a.pending && mine === asked.current) recentRows(RECENT_LIMIT).then(show, () => {});
        void countToday();
      },
      () => void countToday(),
    );
  }, [visible, version]);
  return { rows, today };
}

export const recentStarts = (rows: RowsAnswer | null) => (rows?.rows ?? []).map((view) => currentContact(view)?.start_utc ?? '').filter(Boolean);

export function RecentContacts(props: {
  recent: RecentRows;
  listener: boolean;
  onOpenLog?: () => void;
  onOpen?: (id: string, call: string, search: string) => void;
}) {
  const { rows, today } = props.recent;
  const now = new Date();
  const contacts = (rows?.rows ?? []).map((view) => ({ id: view.id, qso: currentContact(view) })).filter((r) => r.qso);
  const block = useRef<HTMLElement>(null);
  const shown = useFittingRows(block, contacts.length > 0);
  const rates = contactRates(
    contacts.map((r) => r.qso?.start_utc ?? ''),
    now.getTime(),
  );
  return (
    <section className="recent panel" aria-label={translate('Ostatnie łączności')} ref={block}>
      <header className="recent-head">
        <h2>{translate('Ostatnie')}</h2>
        <span className="hint">
          {[
            translate('dziś {0}', { 0: today }),
            rates.rate60 !== '0' ? translate('tempo {0}/h', { 0: rates.rate60 }) : '',
            rows?.pending ? translate('nowe: liczę…') : '',
          ]
            .filter(Boolean)
            .join(' · ')}
        </span>
        {props.onOpenLog && (
          <button type="button" className="quiet link" onClick={props.onOpenLog}>
            {translate('Otwórz Dziennik →')}
          </button>
        )}
      </header>
      {contacts.length === 0 ? (
        <p className="hint">{translate('Jeszcze nic w dzienniku.')}</p>
      ) : (
        <table className="recent-rows">
          <thead>
            <tr>
              <th scope="col">{translate('Czas UTC')}</th>
              <th scope="col">{translate('Znak')}</th>
              <th scope="col">{translate('Pasmo')}</th>
              <th scope="col">{translate('Emisja')}</th>
              <th scope="col" className="wide">
                {translate('Częstotliwość')}
              </th>
              <th scope="col" className="middle">
                RST
              </th>
              <th scope="col">{translate('Imię · QTH')}</th>
              <th scope="col">{translate('Referencje · new one')}</th>
              <th scope="col" className="wide">
                {translate('Lokator')}
              </th>
              <th scope="col" title={qslLegend()}>
                QSL
              </th>
            </tr>
          </thead>
          <tbody>
            {contacts.slice(0, shown).map(({ id, qso }) => {
              const q = qso!;
              const f = q.fields ?? {};
              const rst = props.listener ? q.rst_sent || '—' : q.rst_sent || q.rst_rcvd ? `${q.rst_sent}/${q.rst_rcvd}` : '—';
              const who = [f.NAME, f.QTH].filter(Boolean).join(' · ') + (q.comment ? ` — ${q.comment}` : '');
              return (
                <tr key={id} className={props.onOpen ? 'opens' : undefined} onClick={() => props.onOpen?.(id, q.call, '')}>
                  <td className="mono" title={(q.start_utc ?? '').replace('T', ' ')}>
                    {rowTime(q.start_utc ?? '', now)}
                  </td>
                  <td className="mono call">
                    {props.onOpen ? (
                      <button
                        type="button"
                        className="quiet link mono"
                        title={translate('Otwórz w Dzienniku')}
                        aria-label={`${q.call} · ${translate('Otwórz w Dzienniku')}`}
                        onClick={(e) => {
                          e.stopPropagation();
                          props.onOpen?.(id, q.call, '');
                        }}
                      >
                        {q.call}
                      </button>
                    ) : (
                      q.call
                    )}
                  </td>
                  <td>{q.band}</td>
                  <td title={q.submode || undefined}>{q.mode}</td>
                  <td className="mono wide">{q.frequency_hz ? formatMhz(q.frequency_hz).replace(/^(\d+\.\d{3}).*$/, '$1') : '—'}</td>
                  <td className="mono middle">{rst}</td>
                  <td>{who}</td>
                  <td className="refs">{referencesCell(q, rows?.news?.[id] ?? [])}</td>
                  <td className="mono wide">{formatLocator(q.gridsquare.slice(0, 4))}</td>
                  <td>
                    <QslMarks channels={confirmationChannels(q, rows?.confirmations?.[id] ?? [])} date={(q.start_utc ?? '').slice(0, 10)} />
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
    </section>
  );
}

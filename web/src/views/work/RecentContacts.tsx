// The newest rows of the log under the entry line, re-read on every change
// the shell announces.
import { useEffect, useRef, useState } from 'react';

import { currentContact } from '../../bridge';
import { recentRows, type RowsAnswer } from '../../bridge/work';
import { translate } from '../../i18n';
import { contactRates, formatLocator, formatMhz } from './rules';

const LIMIT = 60;
const SHOWN = 8;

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
  useEffect(() => {
    if (!visible) return;
    const mine = ++asked.current;
    recentRows(LIMIT).then(
      (a) => mine === asked.current && setRows(a),
      () => {},
    );
    recentRows(1, new Date().toISOString().slice(0, 10)).then(
      (a) => mine === asked.current && setToday(a.total ?? 0),
      () => {},
    );
  }, [visible, version]);
  return { rows, today };
}

export const recentStarts = (rows: RowsAnswer | null) =>
  (rows?.rows ?? []).map((view) => currentContact(view)?.start_utc ?? '').filter(Boolean);

export function RecentContacts(props: { recent: RecentRows; listener: boolean; onOpenLog?: () => void }) {
  const { rows, today } = props.recent;
  const now = new Date();
  const contacts = (rows?.rows ?? []).map((view) => ({ id: view.id, qso: currentContact(view) })).filter((r) => r.qso);
  const rates = contactRates(
    contacts.map((r) => r.qso?.start_utc ?? ''),
    now.getTime(),
  );
  return (
    <section className="recent panel" aria-label={translate('Ostatnie łączności')}>
      <header className="recent-head">
        <h2>{translate('Ostatnie')}</h2>
        <span className="hint">
          {[translate('dziś {0}', { 0: today }), rates.rate60 !== '0' ? translate('tempo {0}/h', { 0: rates.rate60 }) : ''].filter(Boolean).join(' · ')}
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
              <th scope="col" className="wide">
                {translate('Lokator')}
              </th>
            </tr>
          </thead>
          <tbody>
            {contacts.slice(0, SHOWN).map(({ id, qso }) => {
              const q = qso!;
              const f = q.fields ?? {};
              const rst = props.listener ? q.rst_sent || '—' : q.rst_sent || q.rst_rcvd ? `${q.rst_sent}/${q.rst_rcvd}` : '—';
              const who = [f.NAME, f.QTH].filter(Boolean).join(' · ') + (q.comment ? ` — ${q.comment}` : '');
              return (
                <tr key={id}>
                  <td className="mono" title={(q.start_utc ?? '').replace('T', ' ')}>
                    {rowTime(q.start_utc ?? '', now)}
                  </td>
                  <td className="mono call">{q.call}</td>
                  <td>{q.band}</td>
                  <td title={q.submode || undefined}>{q.mode}</td>
                  <td className="mono wide">{q.frequency_hz ? formatMhz(q.frequency_hz).replace(/^(\d+\.\d{3}).*$/, '$1') : '—'}</td>
                  <td className="mono middle">{rst}</td>
                  <td>{who}</td>
                  <td className="mono wide">{formatLocator(q.gridsquare.slice(0, 4))}</td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
    </section>
  );
}

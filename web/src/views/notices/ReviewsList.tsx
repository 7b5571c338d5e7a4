// The confirmation services whose last download or comparison left
// contacts to check.
import { useEffect, useState } from 'react';

import { desktopRequest } from '../../bridge';
import type { ReviewBriefs } from '../../generated/records';
import { formatNumber, translate } from '../../i18n';

export const reviewServices: ReadonlyArray<readonly [keyof ReviewBriefs, string]> = [
  ['lotw', 'LoTW'],
  ['eqsl', 'eQSL'],
  ['qrz', 'QRZ.com'],
];

const two = (n: number) => String(n).padStart(2, '0');

export function reviewStamp(seconds: number): string {
  const d = new Date(seconds * 1000);
  return `${two(d.getUTCDate())}.${two(d.getUTCMonth() + 1)} ${two(d.getUTCHours())}:${two(d.getUTCMinutes())} UTC`;
}

export function ReviewsList(props: { version: number; onOpen: (service: string) => void }) {
  const [summary, setSummary] = useState<ReviewBriefs>({});
  useEffect(() => {
    let gone = false;
    desktopRequest({ command: 'reviews' }).then(
      (reply) => {
        if (!gone && reply && typeof reply === 'object' && Object.keys(reply).length > 0) setSummary(reply);
      },
      () => {},
    );
    return () => {
      gone = true;
    };
  }, [props.version]);

  const waiting = reviewServices.filter(([key]) => (summary[key]?.count ?? 0) > 0);
  if (waiting.length === 0) return null;
  const heading = translate('Potwierdzenia do sprawdzenia');
  return (
    <section className="panel reviews" aria-label={heading}>
      <h2>{heading}</h2>
      <ul>
        {waiting.map(([key, label]) => {
          const item = summary[key]!;
          const stamp = reviewStamp(item.at);
          return (
            <li key={key}>
              <strong>{label}</strong> {translate('{0} do sprawdzenia', { 0: formatNumber(item.count) })}{' '}
              <span className="hint">{key === 'qrz' ? translate('z porównania {0}', { 0: stamp }) : translate('z pobrania {0}', { 0: stamp })}</span>{' '}
              <button type="button" className="link" onClick={() => props.onOpen(key)}>
                {translate('Otwórz {0} →', { 0: label })}
              </button>
            </li>
          );
        })}
      </ul>
    </section>
  );
}

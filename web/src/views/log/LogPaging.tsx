// The log's paging: the range shown, the page size and the page buttons.
import { memo, useState } from 'react';

import { formatNumber, translate } from '../../i18n';
import { PAGE_SIZES, pageCount, shownRange } from './logLogic';
import { useContactList } from './screenState';

export function LogPaging() {
  const { state, dispatch } = useContactList();
  const { loading, error, offset, pageSize, total, reply } = state;
  const rows = reply?.rows ?? [];
  const pages = pageCount(total, pageSize);
  const currentPage = Math.floor(offset / pageSize) + 1;
  const go = (to: number) => dispatch({ type: 'offset', offset: to });
  const [choosing, setChoosing] = useState(false);
  return (
    <nav className="paging" aria-label={translate('Strony łączności')}>
      <span className="range">
        {loading ? translate('Wczytywanie…') : error ? translate('Nie odświeżono') : shownRange(offset, rows.length, total)}
      </span>
      <label>
        {translate('Na stronie')}{' '}
        <select value={pageSize} onChange={(e) => dispatch({ type: 'page-size', size: Number(e.currentTarget.value) })}>
          {PAGE_SIZES.map((n) => (
            <option key={n} value={n}>
              {n}
            </option>
          ))}
        </select>
      </label>
      {total > pageSize && (
        <span className="page-buttons">
          <button type="button" aria-label="«" disabled={loading || offset === 0} onClick={() => go(0)}>
            «
          </button>
          <button type="button" disabled={loading || offset === 0} onClick={() => go(Math.max(0, offset - pageSize))}>
            {translate('Poprzednia')}
          </button>
          <label>
            {translate('Strona')}{' '}
            <select
              value={currentPage}
              disabled={loading}
              onPointerDown={() => setChoosing(true)}
              onFocus={() => setChoosing(true)}
              onBlur={() => setChoosing(false)}
              onChange={(e) => go((Number(e.currentTarget.value) - 1) * pageSize)}
            >
              {choosing ? <PageOptions pages={pages} /> : <PageOptions pages={pages} only={currentPage} />}
            </select>{' '}
            {translate('z')} {formatNumber(pages)}
          </label>
          <button type="button" disabled={loading || currentPage >= pages} onClick={() => go(offset + pageSize)}>
            {translate('Następna')}
          </button>
          <button type="button" aria-label="»" disabled={loading || currentPage >= pages} onClick={() => go((pages - 1) * pageSize)}>
            »
          </button>
        </span>
      )}
    </nav>
  );
}

// A log of 100,000 contacts has 4,000 pages of 25: building and dropping that
// many options on every load cost more than drawing the rows. Until the
// operator takes the list, it holds the shown page and the last one (which
// keeps the list as wide as when it holds them all).
const PageOptions = memo(function PageOptions({ pages, only }: { pages: number; only?: number }) {
  const numbers = only === undefined ? Array.from({ length: pages }, (_, i) => i + 1) : [...new Set([only, pages])];
  return numbers.map((n) => (
    <option key={n} value={n}>
      {n}
    </option>
  ));
});

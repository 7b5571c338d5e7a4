// The table of one page of contacts. Only the rows inside the scrolled
// window (and a margin) are in the document, so a page of a thousand rows
// scrolls as lightly as one of twenty-five.
import { useEffect, useLayoutEffect, useRef, useState, type MouseEvent } from 'react';

import type { QsoView } from '../../bridge';
import type { LogPage, RowsReply, SortKey } from '../../bridge/log';
import { translate } from '../../i18n';
import { CountryCell } from '../shared/CountryCell';
import { newOneLabel } from '../shared/newOnes';
import { columnGeometry, SORTABLE, type TableColumn, type TableLayout } from './layout';
import { distanceText, gridDisplay } from './locator';
import {
  cellField,
  confirmationMarks,
  confirmedNames,
  markLines,
  programReferenceText,
  referencesText,
  reportsText,
  rowContact,
  type Selection,
  type SortState,
} from './logLogic';
import { DropMenu } from './menus';

const ROW_HEIGHT: Record<TableLayout['density'], number> = { compact: 34, normal: 42, comfortable: 52 };
const MARGIN_ROWS = 12;

export interface TableProps {
  page: LogPage;
  columns: TableColumn[];
  density: TableLayout['density'];
  reply: RowsReply | null;
  listener: boolean;
  myGrid: string;
  sort: SortState;
  onSort: (key: SortKey) => void;
  selection: Selection | null;
  onSelection?: (s: Selection) => void;
  onToggle?: (id: string) => void;
  onSelectPage?: (on: boolean) => void;
  onSelectAll?: () => void;
  total: number;
  inert: boolean;
  selectedId?: string | null;
  onOpen: (row: QsoView) => void;
  onConfirm?: (rows: QsoView[], selection: { selection: { ids: string[] }; count: number }) => void;
  scrollKey: string;
}

export function LogTable(props: TableProps) {
  const scroller = useRef<HTMLDivElement>(null);
  const [view, setView] = useState({ top: 0, height: 800 });
  const rows = props.reply?.rows ?? [];
  const rowHeight = ROW_HEIGHT[props.density];

  // Where the last scroll event left the table. A list that is still at its
  // top is not scrolled again: setting scrollTop makes the browser lay out
  // the whole page at once, before the new rows have arrived.
  const scrolledTo = useRef(0);
  useLayoutEffect(() => {
    const el = scroller.current;
    if (!el || scrolledTo.current === 0) return;
    el.scrollTop = 0;
    scrolledTo.current = 0;
    setView((v) => ({ ...v, top: 0 }));
  }, [props.scrollKey]);

  useEffect(() => {
    const el = scroller.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => setView({ top: el.scrollTop, height: el.clientHeight || 800 }));
    observer.observe(el);
    return () => observer.disconnect();
  }, []);

  const first = Math.max(0, Math.floor(view.top / rowHeight) - MARGIN_ROWS);
  const last = Math.min(rows.length, Math.ceil((view.top + view.height) / rowHeight) + MARGIN_ROWS);
  const { cells, total: leastTotal } = columnGeometry(props.columns);
  const withChecks = props.selection !== null && props.page !== 'conflicts';
  const actionColumn = props.page === 'trash' || props.page === 'conflicts';
  const pageIds = rows.map((r) => r.id);
  const pageTicked = !!props.selection && (props.selection.all || (rows.length > 0 && pageIds.every((id) => props.selection!.ids.includes(id))));
  const span = cells.length + (withChecks ? 1 : 0) + (actionColumn ? 1 : 0);

  const rowClick = (e: MouseEvent, row: QsoView) => {
    if (props.inert) return;
    if ((e.target as HTMLElement).closest('button, a, input, select, label')) return;
    const selected = window.getSelection?.();
    if (selected && !selected.isCollapsed && selected.toString() !== '') return;
    props.onOpen(row);
  };

  const sticky = (left: number | undefined) => (left === undefined ? undefined : { position: 'sticky' as const, left: left + (withChecks ? 40 : 0) });

  return (
    <div
      className="log-table-scroll"
      ref={scroller}
      onScroll={(e) => {
        const el = e.currentTarget;
        scrolledTo.current = el.scrollTop;
        setView({ top: el.scrollTop, height: el.clientHeight || 800 });
      }}
    >
      <table className={`log-table density-${props.density}`} style={{ minWidth: leastTotal + (withChecks ? 40 : 0) }}>
        <colgroup>
          {withChecks && <col style={{ width: 40 }} />}
          {cells.map((c) => (
            <col key={c.column.id} style={c.fill ? { minWidth: c.least } : { width: c.column.width, minWidth: c.least }} />
          ))}
          {actionColumn && <col style={{ width: 130 }} />}
        </colgroup>
        <thead>
          <tr>
            {withChecks && <PageCheck {...props} rows={rows.length} ticked={pageTicked} />}
            {cells.map((c) => {
              const id = c.column.id;
              const sortable = SORTABLE.has(id);
              const sorted = sortable && props.sort.sort === id;
              return (
                <th
                  key={id}
                  className={c.left !== undefined ? 'pinned' : undefined}
                  style={sticky(c.left)}
                  aria-sort={sorted ? (props.sort.descending ? 'descending' : 'ascending') : undefined}
                >
                  {sortable ? (
                    <button type="button" className="sort" onClick={() => props.onSort(id as SortKey)}>
                      {c.column.label}
                      {sorted ? (props.sort.descending ? ' ↓' : ' ↑') : ''}
                    </button>
                  ) : (
                    c.column.label
                  )}
                </th>
              );
            })}
            {actionColumn && <th aria-hidden="true" />}
          </tr>
        </thead>
        <tbody>
          {first > 0 && (
            <tr className="spacer" aria-hidden="true" style={{ height: first * rowHeight }}>
              <td colSpan={span} />
            </tr>
          )}
          {rows.slice(first, last).map((row) => {
            const contact = rowContact(row, props.reply?.remembered);
            const ticked = !!props.selection && (props.selection.all || props.selection.ids.includes(row.id));
            const classes = [row.id === props.selectedId ? 'selected' : '', row.conflict ? 'conflict' : '', row.deleted ? 'deleted' : '']
              .filter(Boolean)
              .join(' ');
            return (
              <tr key={row.id} className={classes || undefined} style={{ height: rowHeight }} onClick={(e) => rowClick(e, row)}>
                {withChecks && (
                  <td className="check pinned" style={{ position: 'sticky', left: 0 }}>
                    <input
                      type="checkbox"
                      aria-label={translate('Zaznacz QSO {0} {1}', { 0: contact?.call ?? '', 1: contact?.start_utc ?? '' })}
                      checked={ticked}
                      disabled={props.inert}
                      onChange={() => props.onToggle?.(row.id)}
                    />
                  </td>
                )}
                {cells.map((c) => (
                  <td
                    key={c.column.id}
                    className={`c-${c.column.id.replace(/[^a-z]/g, '-')}${c.left !== undefined ? ' pinned' : ''}`}
                    style={sticky(c.left)}
                  >
                    <Cell {...props} row={row} column={c.column} />
                  </td>
                ))}
                {actionColumn && (
                  <td>
                    <button type="button" className="row-action" disabled={props.inert} onClick={() => props.onOpen(row)}>
                      {props.page === 'trash' ? translate('Przywróć…') : translate('Rozstrzygnij…')}
                    </button>
                  </td>
                )}
              </tr>
            );
          })}
          {last < rows.length && (
            <tr className="spacer" aria-hidden="true" style={{ height: (rows.length - last) * rowHeight }}>
              <td colSpan={span} />
            </tr>
          )}
        </tbody>
      </table>
    </div>
  );
}

// The head of the tick column: this page, and for the log a menu of what to tick.
function PageCheck(props: TableProps & { rows: number; ticked: boolean }) {
  return (
    <th className="check pinned" style={{ position: 'sticky', left: 0 }}>
      <span className="check-head">
        <input
          type="checkbox"
          aria-label={translate('Zaznacz QSO na tej stronie')}
          checked={props.ticked}
          disabled={props.inert}
          onChange={(e) => props.onSelectPage?.(e.currentTarget.checked)}
        />
        {props.page === 'active' && (
          <DropMenu label={translate('Co zaznaczyć')} button="▾" titled disabled={props.inert}>
            {(close) => (
              <>
                <button type="button" role="menuitem" onClick={() => (props.onSelectPage?.(true), close())}>
                  {translate('Tę stronę')} <span className="count">{props.rows}</span>
                </button>
                <button type="button" role="menuitem" onClick={() => (props.onSelectAll?.(), close())}>
                  {translate('Wszystkie w filtrze')} <span className="count">{props.total}</span>
                </button>
                <button type="button" role="menuitem" onClick={() => (props.onSelection?.({ ids: [], all: false }), close())}>
                  {translate('Nic')}
                </button>
              </>
            )}
          </DropMenu>
        )}
      </span>
    </th>
  );
}

function Cell(props: TableProps & { row: QsoView; column: TableColumn }) {
  const { row, column } = props;
  const contact = rowContact(row, props.reply?.remembered);
  if (column.id === 'call') {
    return (
      <span className="call-cell">
        <button type="button" className="call link" disabled={props.inert} onClick={() => props.onOpen(row)}>
          {contact ? contact.call : translate('Usunięta łączność')}
        </button>
        {row.conflict ? (
          <span className="badge amber">{translate('Konflikt')}</span>
        ) : row.deleted ? (
          <span className="badge">{translate('W koszu')}</span>
        ) : null}
        {contact?.fields?.APP_KORVALE_ACTIVITY_NAME && <span className="activity">{contact.fields.APP_KORVALE_ACTIVITY_NAME}</span>}
      </span>
    );
  }
  if (!contact) return <>{column.id === 'time' ? translate('Zobacz historię') : '—'}</>;
  const start = contact.start_utc ?? '';
  switch (column.id) {
    case 'time':
      return (
        <span className="time-cell" title={`${start.slice(0, 10)} ${start.slice(11, 19)}`}>
          <span>{start.slice(0, 10)}</span>
          <span className="hint">{start.slice(11, 16)}</span>
        </span>
      );
    case 'band':
      return <>{contact.band}</>;
    case 'mode':
      return <span className="mode-badge">{contact.mode}</span>;
    case 'reports':
      return (
        <span className="mono" title={reportsText(contact)}>
          {reportsText(contact)}
        </span>
      );
    case 'with':
      return <>{cellField(contact, 'APP_KORVALE_SWL_WITH')}</>;
    case 'grid':
      return <span className="mono">{gridDisplay(contact.gridsquare) || '—'}</span>;
    case 'country':
      return <CountryCell dxcc={contact.fields?.DXCC} country={contact.fields?.COUNTRY} />;
    case 'state':
      return <>{cellField(contact, 'STATE')}</>;
    case 'county':
      return <>{cellField(contact, 'CNTY')}</>;
    case 'distance': {
      const d = distanceText(contact.my_gridsquare, contact.gridsquare, props.myGrid);
      return <span title={d.title}>{d.text}</span>;
    }
    case 'note':
      return <span className="note">{contact.comment}</span>;
    case 'references':
      return <>{referencesText(contact)}</>;
    case 'news': {
      const kinds = props.reply?.news?.[row.id] ?? [];
      if (!kinds.length) return null;
      const labels = kinds.map(newOneLabel);
      return (
        <span className="new-one" title={`New one: ${labels.join(', ')}`}>
          ★ {labels.join(' ')}
        </span>
      );
    }
    case 'confirmations':
      return <Marks {...props} contact={contact} />;
    default:
      if (column.field) return <>{cellField(contact, column.field)}</>;
      if (column.reference) return <>{programReferenceText(contact, column.reference.program, column.reference.side)}</>;
      return null;
  }
}

function Marks(props: TableProps & { row: QsoView; contact: ReturnType<typeof rowContact> }) {
  const labels = props.reply?.confirmations?.[props.row.id] ?? [];
  const marks = confirmationMarks(props.row, props.contact, labels, props.page);
  const lines = markLines(marks);
  const names = confirmedNames(marks);
  const letters = marks.map((m) => (
    <span key={m.letter} className={`mark ${m.state}`} aria-hidden="true">
      {m.letter}
    </span>
  ));
  if (props.page === 'active' && props.onConfirm) {
    const c = props.contact;
    return (
      <button
        type="button"
        className="marks"
        disabled={props.inert}
        title={`${lines}\n\n${translate('Kliknij, aby otworzyć potwierdzenia tej łączności.')}`}
        aria-label={translate('Potwierdzenia QSO {0} {1}: {2}', {
          0: c?.call ?? '',
          1: c?.start_utc ?? '',
          2: names.length ? names.join(', ') : translate('brak'),
        })}
        onClick={() => props.onConfirm?.([props.row], { selection: { ids: [props.row.id] }, count: 1 })}
      >
        {letters}
      </button>
    );
  }
  return (
    <span className="marks" title={lines} role="img" aria-label={names.length ? names.join(', ') : translate('Brak potwierdzenia')}>
      {letters}
    </span>
  );
}

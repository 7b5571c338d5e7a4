import { act, cleanup, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { resetBridgeForTest, type QsoView } from '../../bridge';
import type { RowsReply } from '../../bridge/log';
import { askRecentRowsEarly, newestRows } from '../../bridge/work';
import { byRequestKind, fixture, installFakeShell, requestsSent } from '../../test-host';
import { inPolish, qsoRecord } from '../shared/fixtures';
import { confirmationChannels, fittingRows, RecentContacts, referencesCell, useRecentRows } from './RecentContacts';

inPolish();
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const contact = (fields: Record<string, string> = {}, references: ReturnType<typeof qsoRecord>['references'] = []) =>
  qsoRecord({ fields, references }) as never;

const view = (id: string, start: string, fields: Record<string, string> = {}): QsoView => ({
  id,
  deleted: false,
  conflict: false,
  variants: [{ head: `h-${id}`, author: 'd', change: { kind: 'put', qso: qsoRecord({ call: `SP${id}`, start_utc: start, fields }) as never } }],
});

describe('the recent rows', () => {
  it.each([
    [{}, [], []],
    [{ QSL_RCVD: 'v', LOTW_QSL_RCVD: 'Y', EQSL_QSL_RCVD: 'N' }, [], ['card', 'lotw']],
    [{ QSL_RCVD: 'R', EQSL_QSL_RCVD: 'Y' }, ['Plik', 'QRZ'], ['eqsl', 'qrz', 'qsl_file']],
  ])('confirmationChannels(%j, %j)', (fields, learned, channels) => expect(confirmationChannels(contact(fields), learned)).toEqual(channels));

  it('the references cell gives the new-one tags, then the other station’s references', () => {
    const refs = [
      { program: 'POTA', code: 'SP-0001', side: 'remote' as const },
      { program: 'SOTA', code: 'SP/BZ-001', side: 'local' as const },
      { program: 'WWFF', code: 'SPFF-0002', side: 'remote' as const },
    ];
    expect(referencesCell(contact({}, refs), ['DXCC', 'GRID_BAND'])).toBe('★ DXCC, GRID/PASMO, POTA SP-0001, WWFF SPFF-0002');
    expect(referencesCell(contact(), [])).toBe('');
  });

  it.each([
    // block, heading, table head, row → rows shown
    [400, 30, 28, 31, 11],
    [400, 30, 28, 0, 11],
    [120, 30, 28, 31, 3],
    [0, 0, 0, 0, 3],
    [1000, 30, 28, 40, 23],
  ])('fittingRows(%i, %i, %i, %i) = %i', (block, heading, head, row, rows) => expect(fittingRows(block, heading, head, row)).toBe(rows));

  it('shows the rows that fit the block and follows its resizing; marks only the confirming channels', () => {
    let resized = () => {};
    vi.stubGlobal(
      'ResizeObserver',
      class {
        constructor(callback: () => void) {
          resized = callback;
        }
        observe() {}
        disconnect() {}
      },
    );
    let height = 400;
    vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockImplementation(function (this: HTMLElement) {
      return this.classList.contains('recent') ? height : 0;
    });
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
      const h = this.tagName === 'TR' ? 40 : this.tagName === 'THEAD' ? 30 : this.classList.contains('recent-head') ? 50 : 0;
      return { height: h } as DOMRect;
    });
    const rows = Array.from({ length: 20 }, (_, i) =>
      view(String(i), `2025-05-04T10:${String(59 - i).padStart(2, '0')}:00Z`, i === 0 ? { QSL_RCVD: 'Y' } : {}),
    );
    render(<RecentContacts recent={{ rows: fixture<RowsReply>({ total: 20, rows, confirmations: { '0': ['QRZ'] } }), today: 0 }} listener={false} />);
    const block = screen.getByRole('region', { name: 'Ostatnie łączności' });
    const body = () => within(block).getAllByRole('row').slice(1);
    // (400 − 50 − 30) / 40
    expect(body()).toHaveLength(8);
    const heads = within(block)
      .getAllByRole('columnheader')
      .map((h) => h.textContent);
    expect(heads).toEqual(['Czas UTC', 'Znak', 'Pasmo', 'Emisja', 'Częstotliwość', 'RST', 'Imię · QTH', 'Referencje · new one', 'Lokator', 'QSL']);
    expect(within(block).getByRole('columnheader', { name: 'QSL' }).title).toBe(
      'Q · karta QSL\nL · LoTW\ne · eQSL\nR · QRZ\nP · plik QSL z korvalea',
    );
    const marks = within(body()[0]).getByRole('img', { name: 'Potwierdzenia QSO 2025-05-04' });
    expect(marks.textContent).toBe('QR');
    expect(marks.title).toBe('Q · karta QSL: potwierdzone\nL · LoTW: brak\ne · eQSL: brak\nR · QRZ: potwierdzone\nP · plik QSL z korvalea: brak');
    height = 200;
    act(() => resized());
    expect(body()).toHaveLength(3);
  });

  it('shows an early page at once, says the new ones are being counted, and asks again for them', async () => {
    resetBridgeForTest();
    const rows = [view('1', '2025-05-04T10:00:00Z')];
    let whole: (reply: unknown) => void = () => {};
    let asked = 0;
    const shell = installFakeShell({
      logbooks: () => [{ id: 'main', name: 'Home', active: true }],
      desktop_request: byRequestKind(() => ({
        rows: (request) =>
          request.day
            ? { total: 1, rows: [] }
            : ++asked === 1
              ? { total: 1, rows, confirmations: {}, bands: [], modes: [], activities: [], pending: true }
              : new Promise((resolve) => (whole = resolve)),
      })),
    });
    function Shown() {
      const recent = useRecentRows(true, 0);
      return <RecentContacts recent={recent} listener={false} />;
    }
    try {
      render(<Shown />);
      const block = await screen.findByRole('region', { name: 'Ostatnie łączności' });
      expect(await within(block).findByText('SP1')).toBeTruthy();
      expect(within(block).getByText(/nowe: liczę…/)).toBeTruthy();
      expect(requestsSent(shell, 'rows').filter((r) => !r.day)).toHaveLength(2);
      await act(async () => whole({ total: 1, rows, confirmations: {}, news: { '1': ['DXCC'] }, bands: [], modes: [], activities: [] }));
      expect(within(block).queryByText(/nowe: liczę…/)).toBeNull();
      expect(within(block).getByText('★ DXCC')).toBeTruthy();
    } finally {
      shell.remove();
    }
  });

  it('asks for the day’s count only once the newest rows have answered, as the count reads the whole log', async () => {
    resetBridgeForTest();
    let answer: (reply: unknown) => void = () => {};
    const shell = installFakeShell({
      logbooks: () => [{ id: 'main', name: 'Home', active: true }],
      desktop_request: byRequestKind(() => ({
        rows: (request) => (request.day ? { total: 4, rows: [] } : new Promise((resolve) => (answer = resolve))),
      })),
    });
    function Shown() {
      const recent = useRecentRows(true, 0);
      return <RecentContacts recent={recent} listener={false} />;
    }
    try {
      render(<Shown />);
      await waitFor(() => expect(requestsSent(shell, 'rows')).toHaveLength(1));
      expect(requestsSent(shell, 'rows')[0].day).toBeUndefined();
      await act(async () => answer({ total: 1, rows: [view('1', '2025-05-04T10:00:00Z')], confirmations: {}, bands: [], modes: [], activities: [] }));
      const block = await screen.findByRole('region', { name: 'Ostatnie łączności' });
      expect(await within(block).findByText(/dziś 4/)).toBeTruthy();
      expect(requestsSent(shell, 'rows').filter((r) => r.day)).toHaveLength(1);
    } finally {
      shell.remove();
    }
  });

  it('takes the newest rows the start-up asked for once, and asks again when that answer failed', async () => {
    resetBridgeForTest();
    let refuse = true;
    const shell = installFakeShell({
      logbooks: () => [{ id: 'main', name: 'Home', active: true }],
      desktop_request: byRequestKind(() => ({
        rows: () => {
          if (refuse) {
            refuse = false;
            throw 'the logbook is still opening';
          }
          return { total: 7, rows: [] };
        },
      })),
    });
    const asked = () => requestsSent(shell, 'rows').length;
    try {
      askRecentRowsEarly();
      await expect(newestRows()).resolves.toMatchObject({ total: 7 });
      expect(asked()).toBe(2);
      askRecentRowsEarly();
      await expect(newestRows()).resolves.toMatchObject({ total: 7 });
      expect(asked()).toBe(3);
      await newestRows();
      expect(asked()).toBe(4);
    } finally {
      shell.remove();
    }
  });

  it('asks the start-up’s rows only of a logbook that is set up', async () => {
    resetBridgeForTest();
    const shell = installFakeShell({
      logbooks: () => [{ id: 'main', active: true }],
      desktop_request: byRequestKind(() => ({ rows: () => ({ total: 0, rows: [] }) })),
    });
    try {
      askRecentRowsEarly();
      // The logbooks' answer has come once the bridge's own lookup has settled.
      await waitFor(() => expect(shell.calls.map((c) => c.command)).toContain('logbooks'));
      await act(async () => {});
      expect(requestsSent(shell, 'rows')).toHaveLength(0);
    } finally {
      shell.remove();
    }
  });

  it('leaves the start-up’s rows when the work screen is first hidden, and asks anew when it is shown', async () => {
    resetBridgeForTest();
    let answers = 0;
    const shell = installFakeShell({
      logbooks: () => [{ id: 'main', name: 'Home', active: true }],
      desktop_request: byRequestKind(() => ({
        rows: (request) => (request.day ? { total: 0, rows: [] } : { total: 1, rows: [view(String(++answers), '2025-05-04T10:00:00Z')] }),
      })),
    });
    function Shown(props: { visible: boolean }) {
      const recent = useRecentRows(props.visible, 0);
      return <RecentContacts recent={recent} listener={false} />;
    }
    try {
      askRecentRowsEarly();
      await waitFor(() => expect(answers).toBe(1));
      const shown = render(<Shown visible={false} />);
      shown.rerender(<Shown visible />);
      const block = await screen.findByRole('region', { name: 'Ostatnie łączności' });
      expect(await within(block).findByText('SP2')).toBeTruthy();
      expect(within(block).queryByText('SP1')).toBeNull();
    } finally {
      shell.remove();
    }
  });

  it('keeps an answer of an earlier request until a later one comes, and never shows an earlier one over a later one', async () => {
    resetBridgeForTest();
    const answers: Array<(reply: unknown) => void> = [];
    const page = (call: string) => ({
      total: 1,
      rows: [view(call, '2025-05-04T10:00:00Z')],
      confirmations: {},
      bands: [],
      modes: [],
      activities: [],
    });
    const shell = installFakeShell({
      logbooks: () => [{ id: 'main', name: 'Home', active: true }],
      desktop_request: byRequestKind(() => ({
        rows: (request) => (request.day ? { total: 1, rows: [] } : new Promise((resolve) => answers.push(resolve))),
      })),
    });
    function Shown(props: { version: number }) {
      const recent = useRecentRows(true, props.version);
      return <RecentContacts recent={recent} listener={false} />;
    }
    try {
      const shown = render(<Shown version={0} />);
      shown.rerender(<Shown version={1} />);
      shown.rerender(<Shown version={2} />);
      await waitFor(() => expect(answers).toHaveLength(3));
      await act(async () => answers[1](page('EARLY')));
      const block = await screen.findByRole('region', { name: 'Ostatnie łączności' });
      expect(within(block).getByText('SPEARLY')).toBeTruthy();
      await act(async () => answers[2](page('LATEST')));
      expect(within(block).getByText('SPLATEST')).toBeTruthy();
      await act(async () => answers[0](page('OLDEST')));
      expect(within(block).getByText('SPLATEST')).toBeTruthy();
      expect(within(block).queryByText('SPOLDEST')).toBeNull();
      expect(requestsSent(shell, 'rows').filter((r) => !r.day)).toHaveLength(3);
    } finally {
      shell.remove();
    }
  });
});

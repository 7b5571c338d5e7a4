import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { desktopRequest, resetBridgeForTest, type QsoView, type Run } from '../../bridge';
import { installFakeShell, type FakeShell } from '../../test-host';
import { inPolish, qsoRecord, viewOf } from '../shared/fixtures';
import { ContactPanels } from './panels';
import { shellWrapper } from '../../hooks/shell';

inPolish();

let shell: FakeShell;
let history: unknown[] = [];
const run: Run = (request) => desktopRequest(request);

beforeEach(() => {
  history = [];
  resetBridgeForTest();
  shell = installFakeShell({
    logbooks: () => [{ id: 'main', name: 'Home', active: true }],
    desktop_request: (args) => {
      const r = args.request as { command: string };
      return r.command === 'history' ? history : {};
    },
  });
});

afterEach(() => {
  cleanup();
  shell.remove();
});

const saves = () => shell.calls.map((c) => c.args.request as Record<string, unknown> | undefined).filter((r) => r?.command === 'save');

function conflict(second: QsoView['variants'][number]['change']): QsoView {
  return {
    id: 'c-1',
    deleted: false,
    conflict: true,
    variants: [
      { head: 'h1', author: 'aaaaaaaa-1', change: { kind: 'put', qso: qsoRecord({ comment: 'mine' }) as never } },
      { head: 'h2', author: 'bbbbbbbb-2', change: second },
    ],
  };
}

function show(row: QsoView) {
  render(<ContactPanels page="conflicts" row={row} reply={null} busy={false} devices={{}} onClose={() => {}} onChanged={() => {}} />, {
    wrapper: shellWrapper(run),
  });
  return screen.getByRole('dialog');
}

describe('the record panel of a conflict', () => {
  it('compares the versions on the facts that differ, headline ones included, and resolves with both heads', async () => {
    const dialog = show(conflict({ kind: 'put', qso: qsoRecord({ call: 'DL9ZZ', comment: 'theirs' }) as never }));
    const table = within(dialog).getByRole('table');
    const rows = within(table)
      .getAllByRole('row')
      .map((r) => r.textContent);
    expect(rows).toContain('ZnakDL1ABDL9ZZ');
    expect(rows).toContain('Notatkaminetheirs');
    expect(rows.some((r) => r?.startsWith('Pasmo'))).toBe(false);
    fireEvent.click(within(table).getAllByRole('button', { name: 'Wybierz tę wersję' })[1]);
    const editor = await within(dialog).findByRole('form', { name: 'Rozwiąż konflikt QSO' });
    expect((within(editor).getByRole('textbox', { name: 'Znak' }) as HTMLInputElement).value).toBe('DL9ZZ');
    fireEvent.click(within(editor).getByRole('button', { name: 'Zapisz zmiany' }));
    await waitFor(() => expect(saves()).toHaveLength(1));
    expect(saves()[0]).toMatchObject({ id: 'c-1', expected_heads: ['h1', 'h2'], restore: false, qso: { call: 'DL9ZZ' } });
  });

  it('a deleting version cannot be chosen; equal versions say so in one row', () => {
    const dialog = show(conflict({ kind: 'delete' }));
    expect(within(dialog).getAllByRole('button', { name: 'Wybierz tę wersję' })).toHaveLength(1);
    expect(within(dialog).getByText('Usunięto wpis')).toBeTruthy();
    cleanup();
    const same = show(conflict({ kind: 'put', qso: qsoRecord({ comment: 'mine' }) as never }));
    expect(within(same).getByText('Wersje mają tę samą treść.')).toBeTruthy();
  });
});

describe('the correction panel', () => {
  it('offers the equipment names to the station inputs and opens the confirmations of this one contact', async () => {
    const onConfirm = vi.fn();
    const row = viewOf('c-9');
    render(
      <ContactPanels
        page="active"
        row={row}
        reply={null}
        busy={false}
        devices={{}}
        onClose={() => {}}
        onChanged={() => {}}
        equipment={{ rigs: ['IC-7300', 'FT-817'], antennas: ['Dipol 40'] }}
        onConfirm={onConfirm}
      />,
      { wrapper: shellWrapper(run) },
    );
    const panel = screen.getByRole('region', { name: 'Szczegóły QSO DL1AB' });
    const listOf = (name: string) => {
      const input = within(panel).getByRole('combobox', { name }) as HTMLInputElement;
      return Array.from(input.list?.options ?? []).map((o) => o.value);
    };
    expect(listOf('Mój sprzęt')).toEqual(['IC-7300', 'FT-817']);
    expect(listOf('Moja antena')).toEqual(['Dipol 40']);
    fireEvent.click(within(panel).getByRole('button', { name: 'Potwierdzenia…' }));
    expect(onConfirm).toHaveBeenCalledWith([row], { selection: { ids: ['c-9'] }, count: 1 });
  });
});

describe('the record panel of a contact in the trash', () => {
  const event = (n: number, payload: Record<string, unknown>) => ({
    body: { event_id: `e-${n}`, device_id: 'dev-1', sequence: n, timestamp: `2026-03-0${n}T10:00:00Z`, payload },
    signer: 'dev-1',
    signature: '',
  });

  it('restores a version from the history with the confirmations the contact holds, which no event carries', async () => {
    // What the back end answers: versions without confirmation fields, and
    // the trashed contact's last content with its confirmation records laid over.
    history = [
      event(3, { kind: 'delete' }),
      event(2, { kind: 'put', qso: qsoRecord({ fields: { NAME: 'Hans', QTH: 'Bonn' } }) }),
      event(1, { kind: 'put', qso: qsoRecord({ fields: { NAME: 'Hans' } }) }),
    ];
    const confirmations = { QSL_RCVD: 'Y', QSL_RCVD_VIA: 'B', LOTW_QSL_RCVD: 'Y', LOTW_QSLRDATE: '20260305' };
    const row: QsoView = { id: 't-1', deleted: true, conflict: false, variants: [{ head: 'h3', author: 'dev-1', change: { kind: 'delete' } }] };
    const remembered = { 't-1': qsoRecord({ fields: { NAME: 'Hans', QTH: 'Bonn', ...confirmations } }) };
    render(
      <ContactPanels
        page="trash"
        row={row}
        reply={{ rows: [row], total: 1, remembered } as never}
        busy={false}
        devices={{}}
        onClose={() => {}}
        onChanged={() => {}}
      />,
      { wrapper: shellWrapper(run) },
    );
    const dialog = screen.getByRole('dialog');
    await within(dialog).findByText('Historia zmian (3)');
    // The facts of the contact shown carry them as well.
    expect(within(dialog).queryByText('Brak zapisanych potwierdzeń')).toBeNull();
    const versions = within(dialog).getAllByRole('button', { name: 'Przywróć tę wersję' });
    fireEvent.click(versions[versions.length - 1]);
    const editor = await within(dialog).findByRole('form', { name: 'Przywróć łączność' });
    fireEvent.click(within(editor).getByRole('button', { name: 'Zapisz zmiany' }));
    await waitFor(() => expect(saves()).toHaveLength(1));
    const sent = saves()[0] as { restore: boolean; expected_heads: string[]; qso: { fields: Record<string, string> } };
    expect(sent).toMatchObject({ id: 't-1', restore: true, expected_heads: ['h3'] });
    expect(sent.qso.fields).toEqual({ NAME: 'Hans', ...confirmations });
  });
});

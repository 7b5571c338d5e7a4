import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { desktopRequest, resetBridgeForTest, type QsoView } from '../../bridge';
import type { Run } from '../../components/AppShell';
import { installFakeShell, type FakeShell } from '../../test-host';
import { inPolish, qsoRecord } from './fixtures';
import { ContactPanels } from './panels';

inPolish();
vi.setConfig({ testTimeout: 60_000 });

let shell: FakeShell;
const run: Run = ((request: { command: string }) => desktopRequest(request)) as Run;

beforeEach(() => {
  resetBridgeForTest();
  shell = installFakeShell({
    logbooks: () => [{ id: 'main', name: 'Home', active: true }],
    desktop_request: (args) => {
      const r = args.request as { command: string };
      return r.command === 'history' ? [] : {};
    },
  });
});

afterEach(() => {
  cleanup();
  shell.remove();
});

const saves = () =>
  shell.calls.map((c) => c.args.request as Record<string, unknown> | undefined).filter((r) => r?.command === 'save');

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
  render(
    <ContactPanels page="conflicts" row={row} reply={null} run={run} busy={false} devices={{}} onClose={() => {}} onChanged={() => {}} />,
  );
  return screen.getByRole('dialog');
}

describe('the record panel of a conflict', () => {
  it('compares the versions on the facts that differ, headline ones included, and resolves with both heads', async () => {
    const dialog = show(conflict({ kind: 'put', qso: qsoRecord({ call: 'DL9ZZ', comment: 'theirs' }) as never }));
    const table = within(dialog).getByRole('table');
    const rows = within(table).getAllByRole('row').map((r) => r.textContent);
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

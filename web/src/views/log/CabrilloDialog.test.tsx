import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { resetBridgeForTest } from '../../bridge';
import type { ContestSession } from '../../bridge/log';
import { fixture, installFakeShell, type FakeShell } from '../../test-host';
import { CabrilloDialog, cabrilloPreview, loadCabrilloOptions, saveCabrilloOptions } from './CabrilloDialog';
import { inPolish } from '../shared/fixtures';

inPolish();

const SESSION = fixture<ContestSession>({
  contest: 'SP-DX',
  start: '2026-04-04T15:00:00Z',
  count: 12,
  suggested: { category_operator: 'SINGLE-OP', category_band: 'ALL', location: 'DX' },
});
let shell: FakeShell;

beforeEach(() => {
  resetBridgeForTest();
  shell = installFakeShell({
    logbooks: () => [{ id: 'main', name: 'Home', active: true }],
    save_cabrillo: () => ({ path: '/home/op/sp-dx.cbr' }),
    desktop_request: (args) => {
      const r = args.request as Record<string, unknown>;
      if (r.command === 'contest_sessions') return [SESSION, { ...SESSION, contest: 'SPDX-2', count: 3 }];
      if (r.command === 'cabrillo') {
        const o = r.options as { category_operator: string };
        return {
          text: `START-OF-LOG: 3.0\r\nCATEGORY-OPERATOR: ${o.category_operator}\r\nQSO: 1\r\nQSO: 2\r\nQSO: 3\r\nEND-OF-LOG:\r\n`,
          unanswered: 2,
        };
      }
      throw 'unexpected';
    },
  });
});

afterEach(() => {
  cleanup();
  shell.remove();
});

describe('Cabrillo options and preview', () => {
  it('the suggestion, then the contest options, then the entrant shared by all contests', () => {
    expect(loadCabrilloOptions(SESSION)).toMatchObject({ category_operator: 'SINGLE-OP', location: 'DX', number: true, locator: true });
    saveCabrilloOptions('SP-DX', { ...loadCabrilloOptions(SESSION), category_power: 'LOW', name: 'Jan', location: 'WAW' });
    expect(loadCabrilloOptions(SESSION)).toMatchObject({ category_power: 'LOW', name: 'Jan', location: 'WAW' });
    const other = loadCabrilloOptions({ ...SESSION, contest: 'OTHER' });
    expect(other).toMatchObject({ category_power: '', name: 'Jan', location: 'WAW' });
    localStorage.setItem('korvale.cabrillo:SP-DX', '[1]');
    expect(loadCabrilloOptions(SESSION).category_power).toBe('');
  });

  it.each([
    ['A\r\nB\r\n', 'A\nB'],
    ['H\r\nQSO: 1\r\n', 'H\nQSO: 1'],
    ['H\r\nQSO: 1\r\nEND\r\n', 'H\nQSO: 1\nEND'],
    ['H\r\n\r\nQSO: 1\r\nQSO: 2\r\nEND\r\n', 'H\nQSO: 1\n…\nEND'],
  ])('preview of %j', (text, shown) => {
    expect(cabrilloPreview(text)).toBe(shown);
  });

  it('previews the chosen session with its options, follows each change and saves through the dialog', async () => {
    render(<CabrilloDialog onClose={() => {}} />);
    await screen.findByText(/CATEGORY-OPERATOR: SINGLE-OP/);
    expect(screen.getByText('Bez odebranej wymiany: 2')).toBeTruthy();
    fireEvent.change(screen.getByRole('combobox', { name: 'Operatorzy' }), { target: { value: 'MULTI-OP' } });
    await screen.findByText(/CATEGORY-OPERATOR: MULTI-OP/);
    expect(screen.getByRole('combobox', { name: 'Nadajniki' })).toBeTruthy();
    expect(JSON.parse(localStorage.getItem('korvale.cabrillo:SP-DX')!).category_operator).toBe('MULTI-OP');
    fireEvent.click(screen.getByRole('button', { name: 'Zapisz plik .cbr…' }));
    await screen.findByText('Zapisano: /home/op/sp-dx.cbr');
    const call = shell.calls.find((c) => c.command === 'save_cabrillo')!;
    expect(call.args).toMatchObject({ contest: 'SP-DX', start: SESSION.start, options: { category_operator: 'MULTI-OP' } });
    await waitFor(() => expect(screen.getByRole('combobox', { name: 'Zawody' })).toBeTruthy());
  });
});

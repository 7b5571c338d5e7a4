import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { desktopRequest, resetBridgeForTest, type Run } from '../../bridge';
import { shellWrapper } from '../../hooks/shell';
import { reloadLanguageForTest } from '../../i18n';
import { byRequestKind, installFakeShell, type FakeShell } from '../../test-host';
import { viewOf } from '../shared/fixtures';
import { presetColumns } from './layout';
import { LogScreen, type LogScreenProps } from './LogScreen';
import { unseenImport } from './useImport';

// A log of `count` contacts served by a scripted `rows`.
interface Served {
  total: number;
  ids: string[];
}
let shell: FakeShell;
let served: Served;
let answers: Record<string, (request: Record<string, unknown>) => unknown>;

const contactView = (id: string, i: number) =>
  viewOf(id, {}, { call: `SP${i}AA`, start_utc: `2026-03-01T10:${String(i % 60).padStart(2, '0')}:00Z`, frequency_hz: null });

function serve(total: number) {
  served = { total, ids: Array.from({ length: total }, (_, i) => `id-${i}`) };
}

const requests = (kind: string) =>
  shell.calls
    .filter((c) => c.command === 'desktop_request')
    .map((c) => c.args.request as Record<string, unknown>)
    .filter((r) => r.command === kind);

// Role queries over a whole page of rows are slow on a shared machine.

beforeEach(() => {
  localStorage.setItem('korvale.language', 'pl');
  // The minimal layout keeps the document small.
  localStorage.setItem('korvale.table.v2:default', JSON.stringify({ version: 3, density: 'compact', columns: presetColumns('minimal', false) }));
  reloadLanguageForTest();
  resetBridgeForTest();
  serve(60);
  answers = {
    rows: (r) => {
      const offset = r.offset as number;
      const limit = r.limit as number;
      const ids = served.ids.slice(offset, offset + limit);
      return {
        total: served.total,
        rows: ids.map((id) => contactView(id, Number(id.slice(3)))),
        confirmations: {},
        bands: [{ name: '20m', count: served.total }],
        modes: [{ name: 'CW', count: served.total }],
        activities: [],
      };
    },
    history: () => [],
  };
  shell = installFakeShell({
    logbooks: () => [{ id: 'main', name: 'Home', active: true }],
    desktop_request: byRequestKind(() => answers),
  });
});

afterEach(() => {
  cleanup();
  shell.remove();
  localStorage.clear();
  reloadLanguageForTest();
});

const run: Run = (request) => desktopRequest(request);

function show(over: Partial<LogScreenProps> = {}) {
  const props: LogScreenProps = { page: 'active', version: 0, busy: false, ...over };
  const view = render(<LogScreen {...props} />, { wrapper: shellWrapper(run) });
  return { ...view, again: (more: Partial<LogScreenProps>) => view.rerender(<LogScreen {...props} {...more} />) };
}

const range = () => screen.getByRole('navigation', { name: 'Strony łączności' }).querySelector('.range')!;
const waitRange = (text: string) => waitFor(() => expect(range().textContent).toBe(text));

describe('pages of rows', () => {
  it('a page beyond the new total moves to the last page with one extra request', async () => {
    const { again } = show();
    await waitRange('1–25 z 60');
    fireEvent.click(screen.getByRole('button', { name: 'Następna' }));
    await waitRange('26–50 z 60');
    fireEvent.click(screen.getByRole('button', { name: 'Następna' }));
    await waitRange('51–60 z 60');
    serve(30);
    const before = requests('rows').length;
    again({ version: 1 });
    await waitRange('26–30 z 30');
    const after = requests('rows').slice(before);
    expect(after.map((r) => r.offset)).toEqual([50, 25]);
  });

  it('the page list holds every page once taken, and a page chosen there is loaded', async () => {
    serve(2000);
    show();
    await waitRange('1–25 z 2000');
    const list = screen.getByRole('combobox', { name: /Strona/ }) as HTMLSelectElement;
    const pages = () => [...list.options].map((o) => o.value);
    // Untouched it holds the shown page and the last, which sets its width.
    expect(pages()).toEqual(['1', '80']);
    fireEvent.focus(list);
    expect(pages()).toEqual(Array.from({ length: 80 }, (_, i) => String(i + 1)));
    fireEvent.change(list, { target: { value: '40' } });
    await waitRange('976–1000 z 2000');
    expect(requests('rows').at(-1)).toMatchObject({ offset: 975, limit: 25 });
    expect(list.value).toBe('40');
    fireEvent.blur(list);
    expect(pages()).toEqual(['40', '80']);
    expect(list.value).toBe('40');
  });

  it('sorting by call goes ascending, and a click again descending, each from the first page', async () => {
    show();
    await waitRange('1–25 z 60');
    fireEvent.click(screen.getByRole('button', { name: 'Następna' }));
    await waitRange('26–50 z 60');
    fireEvent.click(screen.getByRole('button', { name: 'Znak' }));
    await waitRange('1–25 z 60');
    expect(requests('rows').at(-1)).toMatchObject({ sort: 'call', descending: false, offset: 0 });
    expect(screen.getByRole('columnheader', { name: /Znak/ }).getAttribute('aria-sort')).toBe('ascending');
    fireEvent.click(screen.getByRole('button', { name: 'Znak ↑' }));
    await waitFor(() => expect(requests('rows').at(-1)).toMatchObject({ sort: 'call', descending: true }));
  });

  it.each(['answers', 'fails'] as const)('a load that %s after a newer one has answered leaves the newer rows and says nothing', async (older) => {
    const { again } = show();
    await waitRange('1–25 z 60');
    const ok = answers.rows;
    let late: { ok: () => void; fail: () => void } | null = null;
    answers.rows = (r) => {
      const reply = ok(r);
      return new Promise((resolve, reject) => {
        late = { ok: () => resolve(reply), fail: () => reject('disk gone') };
      });
    };
    again({ version: 1 });
    await waitFor(() => expect(late).not.toBeNull());
    serve(30);
    answers.rows = ok;
    again({ version: 2 });
    await waitRange('1–25 z 30');
    await act(async () => (older === 'answers' ? late!.ok() : late!.fail()));
    expect(range().textContent).toBe('1–25 z 30');
    expect(screen.queryByText('disk gone')).toBeNull();
    expect(screen.queryByText('Nie odświeżono')).toBeNull();
  });

  it('a failed load keeps the rows, says so in the paging bar and retries', async () => {
    const { again } = show();
    await waitRange('1–25 z 60');
    const ok = answers.rows;
    answers.rows = () => {
      throw 'disk gone';
    };
    again({ version: 1 });
    await screen.findByText('disk gone');
    expect(screen.getByText('Nie odświeżono')).toBeTruthy();
    expect(screen.getAllByRole('checkbox', { name: /Zaznacz QSO SP\d+AA/ })).toHaveLength(25);
    answers.rows = ok;
    fireEvent.click(screen.getByRole('button', { name: 'Spróbuj ponownie' }));
    await waitRange('1–25 z 60');
  });
});

describe('selection', () => {
  it('a version change keeps the ids still on the page; a filter change clears them', async () => {
    const { again } = show();
    await waitRange('1–25 z 60');
    fireEvent.click(screen.getByRole('checkbox', { name: /Zaznacz QSO SP0AA/ }));
    fireEvent.click(screen.getByRole('checkbox', { name: /Zaznacz QSO SP1AA/ }));
    expect(screen.getByText('Zaznaczone: 2')).toBeTruthy();
    served.ids = served.ids.filter((id) => id !== 'id-1');
    served.total = served.ids.length;
    again({ version: 1 });
    await waitRange('1–25 z 59');
    expect(screen.getByText('Zaznaczone: 1')).toBeTruthy();
    fireEvent.change(screen.getByRole('searchbox', { name: 'Szukaj w dzienniku' }), { target: { value: 'SP' } });
    await waitFor(() => expect(requests('rows').at(-1)).toMatchObject({ query: 'SP' }));
    await waitFor(() => expect(screen.queryByText(/Zaznaczone:/)).toBeNull());
  });

  it('all in the filter trashes by the filter in force, with Today and a facet, and hands the ids to the shell', async () => {
    let trashed: string[] = [];
    answers.trash_contacts = () => ({ changed: 60, unchanged: 0, dry_run: false, ids: ['id-0', 'id-2'] });
    show({ onTrashed: (ids) => (trashed = ids) });
    await waitRange('1–25 z 60');
    fireEvent.click(screen.getByRole('button', { name: 'Dziś' }));
    fireEvent.click(within(document.querySelector<HTMLElement>('.log-filters')!).getByRole('button', { name: 'Pasmo' }));
    fireEvent.click(await screen.findByRole('button', { name: /^20m/ }));
    await waitFor(() => expect(requests('rows').at(-1)).toMatchObject({ bands: ['20m'] }));
    await waitRange('1–25 z 60');
    fireEvent.click(screen.getByRole('button', { name: 'Co zaznaczyć' }));
    fireEvent.click(screen.getByRole('menuitem', { name: /Wszystkie w filtrze/ }));
    expect(screen.getByText(/Zaznaczone: 60/).textContent).toContain('— wszystkie w filtrze');
    fireEvent.click(screen.getByRole('button', { name: 'Przenieś do kosza' }));
    expect(screen.getByText('Przenieść 60 łączności do kosza? Można je stamtąd przywrócić.')).toBeTruthy();
    fireEvent.click(within(screen.getByRole('alertdialog')).getByRole('button', { name: 'Przenieś do kosza' }));
    await waitFor(() => expect(trashed).toEqual(['id-0', 'id-2']));
    const sent = requests('trash_contacts')[0].selection as { filter: Record<string, unknown> };
    expect(Object.keys(sent)).toEqual(['filter']);
    expect(sent.filter).toMatchObject({ bands: ['20m'], day: new Date().toISOString().slice(0, 10) });
    expect(sent.filter.ids).toBeUndefined();
    expect(screen.queryByText(/Zaznaczone:/)).toBeNull();
  });
});

describe('the trash', () => {
  it('restores and erases the selected ids, and empties the whole trash after asking', async () => {
    serve(3);
    answers.restore_contacts = (r) => ({ restored: (r.ids as string[]).length });
    answers.purge_contacts = (r) => ({ erased: (r.ids as string[]).length });
    answers.empty_trash = () => ({ erased: 2 });
    show({ page: 'trash', trashCount: 3 });
    await waitRange('1–3 z 3');
    fireEvent.click(screen.getByRole('checkbox', { name: /Zaznacz QSO SP0AA/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Przywróć (1)' }));
    await screen.findByText('Przywrócono: 1 łączność.');
    expect(requests('restore_contacts')[0]).toEqual({ command: 'restore_contacts', ids: ['id-0'] });

    fireEvent.click(await screen.findByRole('checkbox', { name: /Zaznacz QSO SP1AA/ }));
    fireEvent.click(screen.getByRole('checkbox', { name: /Zaznacz QSO SP2AA/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Usuń na zawsze…' }));
    expect(screen.getByText('Usunąć na zawsze 2 łączności? Nie da się tego cofnąć.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Usuń na zawsze' }));
    await screen.findByText('Usunięto na zawsze: 2 łączności.');
    expect(requests('purge_contacts')[0].ids).toEqual(['id-1', 'id-2']);

    fireEvent.click(await screen.findByRole('button', { name: 'Opróżnij kosz…' }));
    expect(screen.getByText('Usunąć na zawsze wszystko z kosza (3)? Nie da się tego cofnąć.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Tak, opróżnij kosz' }));
    await screen.findByText('Usunięto na zawsze: 2 łączności. Zniknie też z pozostałych urządzeń.');
  });
});

describe('the correction panel', () => {
  it('saves an edit with the heads it saw, and keeps the form with the written-out text when they are stale', async () => {
    answers.save = () => {
      throw 'stale or incomplete heads for QSO id-0';
    };
    show();
    await waitRange('1–25 z 60');
    fireEvent.click(screen.getByRole('button', { name: 'SP0AA' }));
    const panel = await screen.findByRole('region', { name: 'Szczegóły QSO SP0AA' });
    const save = within(panel).getByRole('button', { name: 'Zapisz zmiany' }) as HTMLButtonElement;
    expect(save.disabled).toBe(true);
    expect(within(panel).getByText('Brak zmian')).toBeTruthy();
    fireEvent.change(within(panel).getByRole('textbox', { name: 'Notatka' }), { target: { value: 'new note' } });
    expect(within(panel).getByText('Zmiany: Notatka')).toBeTruthy();
    fireEvent.click(save);
    await within(panel).findByText(/Wpis zmienił się na innym urządzeniu lub w innym oknie. Zachowaliśmy formularz./);
    expect(requests('save')[0]).toMatchObject({ id: 'id-0', expected_heads: ['head-id-0'], restore: false, qso: { comment: 'new note' } });
    expect((within(panel).getByRole('textbox', { name: 'Notatka' }) as HTMLTextAreaElement).value).toBe('new note');
  });
});

describe('the map view', () => {
  it('asks for the map of the whole filter, and for the rows of a chosen place alone', async () => {
    const station = (grid: string, call: string, count: number) => ({ grid, call, count, id: `${call}-id`, channels: [] });
    answers.map_rows = () => ({
      total: 9,
      unlocated: 3,
      stations: [station('JO91qs', 'SP9ABC', 2), station('JO91ab', 'SP9XYZ', 1), station('KO02me', 'SP5A', 3)],
      bands: [{ name: '40m', count: 9 }],
      modes: [],
      activities: [],
    });
    show();
    await waitRange('1–25 z 60');
    fireEvent.click(screen.getByRole('tab', { name: 'Mapa' }));
    // This window has no WebGL: the places are listed instead of drawn.
    const jo91 = await screen.findByRole('button', { name: 'JO91: 3 QSO, stacje: 2' });
    expect(await screen.findByText(/^To okno nie udostępnia grafiki WebGL/)).toBeTruthy();
    expect(screen.getByText('6 z pozycją · 3 bez poprawnego lokatora')).toBeTruthy();
    expect(requests('map_rows').at(-1)).toMatchObject({ filter: { query: '' } });
    // No place: no rows asked for, and the badge counts the whole map.
    const rowsBefore = requests('rows').length;
    expect(within(screen.getByRole('tab', { name: /Łączności/ })).getByText('9')).toBeTruthy();

    fireEvent.click(jo91);
    const place = await screen.findByRole('region', { name: 'Łączności z JO91' });
    // The region shows before the place's rows arrive and are drawn.
    expect(await within(place).findByText('60 QSO')).toBeTruthy();
    expect(requests('rows').slice(rowsBefore).at(-1)).toMatchObject({ grid: 'JO91', offset: 0 });

    // Another layer drops the place.
    fireEvent.click(screen.getByRole('radio', { name: 'Stacje' }));
    await waitFor(() => expect(screen.queryByRole('region', { name: 'Łączności z JO91' })).toBeNull());
    expect(await screen.findByRole('button', { name: 'JO91qs: 2 QSO, stacje: 1' })).toBeTruthy();
  });
});

describe('after an import', () => {
  it('reads the list once with the shell’s version step, and the contest sessions only once the rows have come', async () => {
    await import('../../bridge/event');
    shell.remove();
    shell = installFakeShell({
      logbooks: () => [{ id: 'main', name: 'Home', active: true }],
      pick_adif: () => ({ path: '/home/op/log.adi', selection: 'token-1' }),
      'plugin:event|listen': () => 9,
      'plugin:event|unlisten': () => null,
      desktop_request: byRequestKind(() => answers),
    });
    answers.import_adif = () => ({ added: 3, duplicates: 0, unowned: 0, skipped: [], stations: [['SP5ME', 3]], completed: 0 });
    answers.contest_sessions = () => [];
    function Shell() {
      const [version, setVersion] = useState(0);
      return <LogScreen page="active" version={version} busy={false} onChanged={() => setVersion((v) => v + 1)} />;
    }
    render(<Shell />, { wrapper: shellWrapper(run) });
    await waitRange('1–25 z 60');
    await waitFor(() => expect(requests('contest_sessions')).toHaveLength(1));
    const rowsBefore = requests('rows').length;
    fireEvent.click(screen.getByRole('button', { name: 'Import ADIF / Cabrillo…' }));
    const importButton = await screen.findByRole('button', { name: 'Importuj 3 łączności' });
    const served = answers.rows;
    let release = () => {};
    answers.rows = (r) => new Promise((resolve) => (release = () => resolve(served(r))));
    serve(63);
    fireEvent.click(importButton);
    await waitFor(() => expect(requests('rows')).toHaveLength(rowsBefore + 1));
    expect(requests('contest_sessions')).toHaveLength(1);
    release();
    await waitRange('1–25 z 63');
    await waitFor(() => expect(requests('contest_sessions')).toHaveLength(2));
    expect(requests('rows')).toHaveLength(rowsBefore + 1);
  });

  it('an import that ends after the screen was left shows its result when the log opens again', async () => {
    await import('../../bridge/event');
    shell.remove();
    let finish = () => {};
    shell = installFakeShell({
      logbooks: () => [{ id: 'main', name: 'Home', active: true }],
      pick_adif: () => ({ path: '/home/op/log.adi', selection: 'token-1' }),
      'plugin:event|listen': () => 9,
      'plugin:event|unlisten': () => null,
      desktop_request: byRequestKind(() => answers),
    });
    const report = { added: 3, duplicates: 0, unowned: 0, skipped: [], stations: [['SP5ME', 3]], completed: 0 };
    answers.import_adif = (r) => (r.dry_run ? report : new Promise((resolve) => (finish = () => resolve(report))));
    answers.contest_sessions = () => [];
    const log = () => <LogScreen page="active" version={0} busy={false} />;
    const view = render(log(), { wrapper: shellWrapper(run) });
    fireEvent.click(await screen.findByRole('button', { name: 'Import ADIF / Cabrillo…' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Importuj 3 łączności' }));
    await waitFor(() => expect(requests('import_adif').filter((r) => !r.dry_run)).toHaveLength(1));
    // another screen meanwhile, as Ctrl+1 gives
    view.unmount();
    finish();
    await waitFor(() => expect(unseenImport()).not.toBeNull());
    render(log(), { wrapper: shellWrapper(run) });
    await waitFor(() => expect(document.querySelector('.import-dialog [role=status]')?.textContent).toBe('Zaimportowano 3 łączności.'));
    expect(requests('import_adif').filter((r) => !r.dry_run)).toHaveLength(1);
    fireEvent.click(screen.getByRole('button', { name: 'Gotowe' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
  });
});

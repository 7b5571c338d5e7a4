import { act, cleanup, fireEvent, render, renderHook, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { desktopRequest, resetBridgeForTest, type Run } from '../../bridge';
import { ShellProvider } from '../../hooks/shell';
import { byRequestKind, installFakeShell, requestsSent, type FakeShell, type Handler } from '../../test-host';
import { inPolish } from '../shared/fixtures';
import { completion as completionOf, program, result } from './fixtures';
import { ProgramsScreen } from './ProgramsScreen';
import { CatalogCompletion, ProgramResultView } from './ProgramResult';
import { programKey, type ProgramWithResult, type PublishedIndexReply } from './programs';
import { FIRST_PUBLISHED_PAUSE_MS, forgetUnreachablePublishedForTest, usePrograms } from './usePrograms';

inPolish();

const run: Run = ((request) => desktopRequest(request)) as Run;

// A reply the test hands over when it likes.
function later<T = unknown>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

let shell: FakeShell;
let kinds: Record<string, Handler>;

beforeEach(() => {
  resetBridgeForTest();
  forgetUnreachablePublishedForTest();
  kinds = {
    programs: () => [],
    published_programs: () => ({ programs: [], catalogs: [] }),
    catalogs: () => [],
  };
  shell = installFakeShell({
    logbooks: () => [{ id: 'main', name: 'Home', active: true }],
    desktop_request: byRequestKind(() => kinds),
    save_program: () => '/home/op/pota.yaml',
  });
});

afterEach(() => {
  cleanup();
  shell.remove();
});

const show = (version = 0) => (
  <ShellProvider run={run}>
    <ProgramsScreen busy={false} version={version} onExport={() => {}} onShowContacts={() => {}} />
  </ShellProvider>
);

describe('programs library', () => {
  it('drops an answer to an older programs request', async () => {
    const first = later();
    const second = later();
    const answers = [first, second];
    kinds.programs = () => answers.shift()!.promise;
    const view = render(show(0));
    view.rerender(show(1));
    await waitFor(() => expect(requestsSent(shell, 'programs')).toHaveLength(2));
    second.resolve([program('new', {}, { name: 'Newer list' })]);
    await screen.findByRole('button', { name: /Newer list/ });
    first.resolve([program('old', {}, { name: 'Older list' })]);
    await new Promise((r) => setTimeout(r, 20));
    expect(screen.queryAllByText('Older list')).toEqual([]);
    expect(screen.getByRole('button', { name: /Newer list/ })).toBeTruthy();
  });

  it('evaluates one program at a time and never an unsigned one; a version change meanwhile evaluates it again', async () => {
    const list = [program('u', { signed: null }, { name: 'Unsigned' }), program('a', {}, { name: 'Alpha' }), program('b', {}, { name: 'Beta' })];
    kinds.programs = () => list;
    const pending: Array<{ digest: string; reply: ReturnType<typeof later> }> = [];
    kinds.evaluate_program = (r) => {
      const reply = later();
      pending.push({ digest: r.digest as string, reply });
      return reply.promise;
    };
    const view = render(show(0));
    await waitFor(() => expect(pending).toHaveLength(1));
    expect(pending[0].digest).toBe('digest-a');
    view.rerender(show(1));
    await waitFor(() => expect(requestsSent(shell, 'programs')).toHaveLength(2));
    pending[0].reply.resolve(result(4));
    await waitFor(() => expect(pending).toHaveLength(2));
    expect(pending[1].digest).toBe('digest-a');
    pending[1].reply.resolve(result(5));
    await waitFor(() => expect(pending).toHaveLength(3));
    expect(pending[2].digest).toBe('digest-b');
    pending[2].reply.reject('store busy');
    await waitFor(() => expect(screen.getByRole('button', { name: /Beta/ }).textContent).toContain('Nie obliczono'));
    expect(pending.map((p) => p.digest)).not.toContain('digest-u');
    expect(screen.getByRole('switch', { name: 'Włącz program Unsigned' })).toHaveProperty('disabled', true);
  });

  it('evaluates a program again when its catalog changed while an evaluation of it was running', async () => {
    const parks = program('parks', {}, { name: 'Parks hunted' });
    kinds.programs = () => [parks];
    const pending: Array<ReturnType<typeof later>> = [];
    kinds.evaluate_program = () => {
      const reply = later();
      pending.push(reply);
      return reply.promise;
    };
    const { result: hook } = renderHook(() => usePrograms(run, 0, programKey(parks)));
    await waitFor(() => expect(pending).toHaveLength(1));
    act(() => hook.current.markStale(programKey(parks)));
    pending[0].resolve(result(1));
    await waitFor(() => expect(pending).toHaveLength(2));
    expect(hook.current.list?.[0].stale).toBe(true);
    pending[1].resolve(result(2));
    await waitFor(() => expect(hook.current.list?.[0].stale).toBe(false));
    expect(hook.current.list?.[0].last_result?.evaluation.score).toBe(2);
    expect(pending).toHaveLength(2);
  });

  it('keeps a result evaluated after the library was asked for, when the library answers with the older one', async () => {
    const parks = program('parks', {}, { name: 'Parks hunted' });
    const older = result(1, { calculated_at: '2026-05-01T10:15:09Z' });
    const lists: Array<ReturnType<typeof later>> = [];
    kinds.programs = () => {
      const reply = later();
      lists.push(reply);
      return reply.promise;
    };
    const evaluations: Array<ReturnType<typeof later>> = [];
    kinds.evaluate_program = () => {
      const reply = later();
      evaluations.push(reply);
      return reply.promise;
    };
    const { result: hook, rerender } = renderHook((props: { version: number }) => usePrograms(run, props.version, programKey(parks)), {
      initialProps: { version: 0 },
    });
    await waitFor(() => expect(lists).toHaveLength(1));
    lists[0].resolve([parks]);
    await waitFor(() => expect(evaluations).toHaveLength(1));
    // A catalog is loaded: the program is marked stale and the library asked for again.
    act(() => hook.current.markStale(programKey(parks)));
    rerender({ version: 1 });
    await waitFor(() => expect(lists).toHaveLength(2));
    evaluations[0].resolve(result(2, { calculated_at: '2026-05-01T10:15:20Z' }));
    await waitFor(() => expect(evaluations).toHaveLength(2));
    evaluations[1].resolve(result(3, { calculated_at: '2026-05-01T10:15:30Z' }));
    await waitFor(() => expect(hook.current.list?.[0].last_result?.evaluation.score).toBe(3));
    // The library's answer was read before the evaluations stored theirs.
    lists[1].resolve([{ ...parks, last_result: older, stale: false }]);
    await act(async () => {});
    expect(hook.current.list?.[0].last_result?.evaluation.score).toBe(3);
    expect(hook.current.list?.[0].stale).toBe(false);
  });

  it('turns a program on and removes it after the question', async () => {
    const pota = program('pota', { last_result: result(3) }, { name: 'POTA Hunter', reference_program: 'POTA' });
    kinds.programs = () => [pota];
    kinds.set_program_active = (r) => ({ ...pota, active: r.active });
    kinds.remove_program = () => ({});
    render(show());
    fireEvent.click(await screen.findByRole('switch', { name: 'Włącz program POTA Hunter' }));
    await screen.findByText('Program włączony. Jego pola są dostępne w Dzienniku.');
    expect(requestsSent(shell, 'set_program_active')[0]).toMatchObject({ digest: 'digest-pota', station_callsign: '', active: true });
    expect(screen.getByRole('switch', { name: 'W Dzienniku: POTA Hunter' })).toHaveProperty('checked', true);

    fireEvent.click(screen.getByRole('button', { name: 'Usuń program' }));
    fireEvent.click(within(screen.getByRole('group', { name: 'Usunąć program i wynik?' })).getByRole('button', { name: 'Usuń program i wynik' }));
    await screen.findByText('Usunięto program i zapisany wynik. Łączności oraz ich referencje pozostały.');
    expect(requestsSent(shell, 'remove_program')).toHaveLength(1);
    expect(screen.getByText('Dodaj pierwszy program')).toBeTruthy();
  });

  it('signs a template here, checks it against the log, adds it and selects it', async () => {
    const signed = program('pota-h', {}, { name: 'POTA hunter', reference_program: 'POTA' });
    kinds.sign_program = () => ({ text: 'signed text', publisher: 'ab'.repeat(32) });
    kinds.preview_program = () => result(2, { program: signed });
    kinds.install_program = () => signed;
    kinds.evaluate_program = () => result(2, { program: signed });
    render(show());
    fireEvent.click(await screen.findByRole('button', { name: 'Dodaj program' }));
    const dialog = await screen.findByRole('dialog', { name: 'Dodaj program' });
    const input = within(dialog).getByLabelText('Plik programu (.yaml lub .json)');

    fireEvent.change(input, { target: { files: [new File(['x'.repeat(65_537)], 'big.yaml')] } });
    await within(dialog).findByText('Plik jest za duży. Maksymalny rozmiar to 64 KiB.');

    fireEvent.change(input, { target: { files: [new File(['format: darered/3\nid: pota-h\n'], 'pota.yaml')] } });
    fireEvent.click(await within(dialog).findByRole('button', { name: 'Podpisz moim kluczem i sprawdź' }));
    await within(dialog).findByRole('heading', { name: 'POTA hunter' });
    expect(requestsSent(shell, 'preview_program')[0]).toMatchObject({ text: 'signed text', station_callsign: '' });

    fireEvent.click(within(dialog).getByRole('button', { name: 'Zapisz podpisany plik…' }));
    await within(dialog).findByText('Zapisano: /home/op/pota.yaml');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Dodaj do dziennika' }));
    await screen.findByText('Program dodany do tego dziennika. Włącz go, aby pokazać jego pola w Dzienniku.');
    expect(requestsSent(shell, 'install_program')[0]).toMatchObject({ text: 'signed text' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.getByRole('heading', { level: 2, name: 'POTA hunter' })).toBeTruthy();
  });
  it('offers published programs: a badge for updates, the update merged into the library and recorded as installed', async () => {
    const installed = program('dxcc-mixed', { last_result: result(3) }, { name: 'DXCC Mixed', version: 2 });
    kinds.programs = () => [installed];
    const index: PublishedIndexReply = {
      programs: [
        { id: 'dxcc-mixed', name: 'DXCC Mixed', file: 'dxcc-mixed.json', version: 3, installed: 2, role: 'hunter', contest: false },
        { id: 'pota-hunter', name: 'POTA hunter', file: 'pota-hunter.json', version: 1, installed: null, role: 'hunter', contest: false },
      ],
      catalogs: [],
    };
    kinds.published_programs = () => index;
    kinds.add_published_program = (r) =>
      program(
        r.file === 'dxcc-mixed.json' ? 'dxcc-mixed' : 'pota-hunter',
        { digest: `d-${String(r.file)}` },
        { name: r.file === 'dxcc-mixed.json' ? 'DXCC Mixed' : 'POTA hunter', version: r.file === 'dxcc-mixed.json' ? 3 : 1 },
      );
    kinds.evaluate_program = () => result(1);
    render(show());
    const add = await screen.findByRole('button', { name: 'Dodaj program' });
    await waitFor(() => expect(add.textContent).toBe('+ Dodaj1'));
    await screen.findByText('jest wersja 3.', { exact: false });
    fireEvent.click(add);
    const dialog = await screen.findByRole('dialog', { name: 'Dodaj program' });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Zaktualizuj do wersji 3' }));
    await screen.findByText('„DXCC Mixed” zaktualizowany do wersji 3.');
    expect(requestsSent(shell, 'add_published_program')[0]).toMatchObject({ file: 'dxcc-mixed.json' });
    expect(screen.getAllByRole('button', { name: /DXCC Mixed/ })).toHaveLength(1);
    expect(requestsSent(shell, 'published_programs').map((r) => r.background)).toEqual([true, false]);
    expect(within(dialog).getByText('✓ Dodane: DXCC Mixed')).toBeTruthy();
    expect(add.textContent).toBe('+ Dodaj');
  });
});

describe('the published list while its server cannot be reached', () => {
  afterEach(() => vi.useRealTimers());

  it('is asked again after a pause that grows, across visits of the screen, and as usual once it answers', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    let reachable = false;
    kinds.published_programs = () => {
      if (!reachable) throw 'the service could not be reached';
      return { programs: [], catalogs: [] };
    };
    const asked = () => requestsSent(shell, 'published_programs').length;
    const advance = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));
    const view = render(show());
    await waitFor(() => expect(asked()).toBe(1));
    // Leaving the screen and coming back within the pause asks nothing.
    view.unmount();
    render(show());
    await advance(FIRST_PUBLISHED_PAUSE_MS - 1000);
    expect(asked()).toBe(1);
    await advance(1000);
    expect(asked()).toBe(2);
    // The next pause is twice as long.
    await advance(2 * FIRST_PUBLISHED_PAUSE_MS - 1000);
    expect(asked()).toBe(2);
    await advance(1000);
    expect(asked()).toBe(3);
    reachable = true;
    await advance(4 * FIRST_PUBLISHED_PAUSE_MS);
    expect(asked()).toBe(4);
    // Reached: nothing more in the background, and a new visit asks at once.
    await advance(60 * FIRST_PUBLISHED_PAUSE_MS);
    expect(asked()).toBe(4);
    cleanup();
    render(show());
    await waitFor(() => expect(asked()).toBe(5));
  });
});

describe('program results', () => {
  const dxcc = program(
    'dxcc',
    {},
    { name: 'DXCC Mixed · all bands', filter: { confirmed_only: true, credit: ['lotw'] }, scoring: { unique_by: ['dxcc'] } },
  );

  it('draws the grid: rows with nothing worked are missing, cells with contacts open the log', () => {
    const onLog = vi.fn();
    const grid = {
      label: 'Podmiot',
      dxcc: true,
      bands: ['20m', '40m'],
      rows: [
        { value: '269', confirmed: ['20m'], other: [], worked: ['20m', '40m'] },
        { value: '230', confirmed: [], other: [], worked: [] },
      ],
      contacts: [{ value: '269', band: '40m', ids: ['c1', 'c2'] }],
    };
    const { container } = render(<ProgramResultView result={result(1, { grid })} program={dxcc} onLog={onLog} />);
    expect(container.querySelectorAll('tr.missing')).toHaveLength(1);
    fireEvent.click(screen.getByRole('button', { name: 'Polska · 40m: pracowane, czeka na potwierdzenie · 2 QSO' }));
    expect(onLog).toHaveBeenCalledWith(['c1', 'c2'], 'DXCC Mixed · Polska · 40m');
    cleanup();
    render(<ProgramResultView result={result(0, { grid: { ...grid, bands: [] } })} program={dxcc} />);
    expect(screen.getByText('Jeszcze żadnej łączności, która by się liczyła.')).toBeTruthy();
  });

  it('shows an activator score without a bar, and a hunter score against its threshold', () => {
    const activator = program('act', {}, { role: 'activator', presentation: { unit: 'aktywacji' } });
    render(<ProgramResultView result={result(3, { target: 10 })} program={activator} />);
    expect(screen.getByText('3 aktywacji')).toBeTruthy();
    expect(screen.queryByRole('progressbar', { name: 'Postęp programu' })).toBeNull();
    cleanup();
    render(
      <ProgramResultView
        result={result(3, { target: 10, evaluation: { score: 3, complete: true, achieved: false, missing_score: 7 } })}
        program={program('h')}
      />,
    );
    expect(screen.getByRole('progressbar', { name: 'Postęp programu' })).toBeTruthy();
    expect(screen.getByText('Do progu brakuje: 7.')).toBeTruthy();
  });

  it('keeps the directory search while the same evaluation is read again, and resets it for a new one', () => {
    const completion = completionOf({
      total: 2,
      held: [{ code: 'US-0001' }],
      missing: [{ code: 'US-0002' }],
      unknown: ['US-9999'],
      unknown_total: 3,
      catalog_name: 'Parks',
    });
    const owner = program('pota');
    const view = render(<CatalogCompletion completion={completion} program={owner} stamp="a" />);
    // The codes logged that the catalog does not list come as texts.
    expect(screen.getByText(/nieobecne w katalogu: US-9999 i 2 innych/)).toBeTruthy();
    const search = () => screen.getByRole('searchbox', { name: 'Szukaj w katalogu' }) as HTMLInputElement;
    fireEvent.change(search(), { target: { value: 'acadia' } });
    view.rerender(<CatalogCompletion completion={{ ...completion }} program={owner} stamp="a" />);
    expect(search().value).toBe('acadia');
    view.rerender(<CatalogCompletion completion={{ ...completion }} program={owner} stamp="b" />);
    expect(search().value).toBe('');
  });

  it('keeps the directory search when the program is evaluated again to the same completion', () => {
    const completion = completionOf({ total: 2, held: [{ code: 'US-0001' }], missing: [{ code: 'US-0002' }], catalog_name: 'Parks' });
    const owner = program('pota');
    const shown = (over: Parameters<typeof result>[1]) => <ProgramResultView result={result(1, { completion, ...over })} program={owner} />;
    const view = render(shown({ calculated_at: '2026-05-01T10:15:09Z' }));
    const search = () => screen.getByRole('searchbox', { name: 'Szukaj w katalogu' }) as HTMLInputElement;
    fireEvent.change(search(), { target: { value: 'acadia' } });
    view.rerender(shown({ calculated_at: '2026-05-01T10:15:20Z' }));
    expect(search().value).toBe('acadia');
    view.rerender(shown({ calculated_at: '2026-05-01T10:15:40Z', completion: { ...completion, held_total: 2, total: 3 } }));
    expect(search().value).toBe('');
  });

  it('pages the completion: 200 of 1500 shown, more reads both lists again with a larger limit', async () => {
    const codes = (n: number, prefix: string) => Array.from({ length: n }, (_, i) => ({ code: `${prefix}-${i}` }));
    const completion = completionOf({
      total: 1510,
      held: codes(10, 'H'),
      held_total: 10,
      missing: codes(200, 'M'),
      missing_total: 1500,
      catalog_name: 'Parks',
    });
    kinds.completion_entries = (r) => ({
      total: r.missing ? 1500 : 10,
      entries: codes(Math.min(Number(r.limit), r.missing ? 1500 : 10), r.missing ? 'M' : 'H'),
    });
    const owner: ProgramWithResult = program('pota');
    render(<CatalogCompletion completion={completion} program={owner} page={run} />);
    expect(screen.getByText('Zdobyte 10 z 1510 (1%) · brakuje 1500')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Pokaż więcej · 200 z 1500' }));
    await waitFor(() => expect(requestsSent(shell, 'completion_entries')).toHaveLength(2));
    expect(requestsSent(shell, 'completion_entries').map((r) => [r.missing, r.limit, r.offset])).toEqual([
      [true, 700, 0],
      [false, 700, 0],
    ]);
    await screen.findByRole('button', { name: 'Pokaż więcej · 700 z 1500' });
  });
});

import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';

import { rememberPick, resetBridgeForTest } from '../../bridge';
import { fixture, installFakeShell, type FakeShell, type Fixture } from '../../test-host';
import { inPolish } from '../shared/fixtures';
import { ImportDialog, progressValue, type ImportReport } from './ImportDialog';

inPolish();

let shell: FakeShell;
let progressHandler: number | null;
let reply: (request: Record<string, unknown>) => Fixture<ImportReport>;

const report = (over: Fixture<ImportReport> = {}): ImportReport =>
  fixture<ImportReport>({
    added: 3,
    duplicates: 1,
    unowned: 0,
    skipped: [],
    stations: [['SP5ME', 3]],
    completed: 0,
    ...over,
  });

const sent = () =>
  shell.calls
    .filter((c) => c.command === 'desktop_request')
    .map((c) => c.args.request as Record<string, unknown>)
    .filter((r) => r.command === 'import_adif');

// The event client is a lazy chunk, loaded once here.
beforeAll(async () => {
  await import('../../bridge/event');
});

beforeEach(() => {
  resetBridgeForTest();
  progressHandler = null;
  shell = installFakeShell({
    logbooks: () => [{ id: 'main', name: 'Home', active: true }],
    'plugin:event|listen': (args) => {
      if (args.event === 'korvale-progress') progressHandler = args.handler as number;
      return 9;
    },
    'plugin:event|unlisten': () => null,
    desktop_request: (args) => {
      const answer = reply(args.request as Record<string, unknown>);
      return answer instanceof Promise ? answer.then(report) : report(answer);
    },
  });
  rememberPick('adif', { path: '/home/op/mixw.adi', selection: 'token-1' });
});

afterEach(() => {
  cleanup();
  shell.remove();
});

describe('the import dialog', () => {
  it('a file that is not UTF-8 is read again as Windows-1250 with samples; the owner and the encoding are kept together', async () => {
    reply = (r) =>
      r.encoding
        ? { samples: ['Łódź', 'Kraków'], unowned: r.station_callsign ? 0 : 2, skipped: r.station_callsign ? [] : [{ record: 1 }, { record: 2 }] }
        : { needs_encoding: true, added: 0 };
    render(<ImportDialog path="/home/op/mixw.adi" presets={[]} onDone={() => {}} onClose={() => {}} />);
    await screen.findByText('Łódź');
    expect(sent().map((r) => [r.encoding, r.dry_run, r.path])).toEqual([
      ['', true, 'token-1'],
      ['windows-1250', true, 'token-1'],
    ]);
    expect((screen.getByRole('combobox', { name: 'Kodowanie pliku' }) as HTMLSelectElement).value).toBe('windows-1250');
    expect(screen.getByText('2 rekordy nie mówią, czyj to dziennik. Podaj znak, pod którym pracowałeś.')).toBeTruthy();
    // Asked, the callsign input is where the typing goes (moved there by an effect after the text shows).
    await waitFor(() => expect(document.activeElement).toBe(screen.getByRole('textbox', { name: 'Znak stacji dla rekordów bez znaku' })));
    fireEvent.change(screen.getByRole('textbox', { name: 'Znak stacji dla rekordów bez znaku' }), { target: { value: 'sp5me ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Uwzględnij' }));
    await waitFor(() => expect(sent()).toHaveLength(3));
    fireEvent.change(screen.getByRole('combobox', { name: 'Kodowanie pliku' }), { target: { value: 'iso-8859-2' } });
    await waitFor(() => expect(sent()).toHaveLength(4));
    expect(
      sent()
        .slice(2)
        .map((r) => [r.station_callsign, r.encoding]),
    ).toEqual([
      ['SP5ME', 'windows-1250'],
      ['SP5ME', 'iso-8859-2'],
    ]);
  });

  it('imports with a bar that only moves forward, then reports the result', async () => {
    let finish: (r: Partial<ImportReport>) => void = () => {};
    reply = (r) => (r.dry_run ? {} : (new Promise<Partial<ImportReport>>((resolve) => (finish = resolve)) as never));
    let done = -1;
    rememberPick('adif', { path: 'C:\\logs\\contest.LOG', selection: 'token-2' });
    render(<ImportDialog path={'C:\\logs\\contest.LOG'} presets={[]} onDone={(n) => (done = n)} onClose={() => {}} />);
    expect(screen.getByRole('heading', { name: 'Import Cabrillo' })).toBeTruthy();
    expect(screen.getByText('contest.LOG')).toBeTruthy();
    fireEvent.click(await screen.findByRole('button', { name: 'Importuj 3 łączności' }));
    const bar = await screen.findByRole('progressbar');
    const values: number[] = [];
    await waitFor(() => expect(progressHandler).not.toBeNull());
    for (const p of [
      { stage: 'sign', done: 1, total: 2 },
      { stage: 'sign', done: 2, total: 2 },
      { stage: 'verify', done: 0, total: 0 },
      { stage: 'save', done: 0, total: 3 },
      { stage: 'sign', done: 0, total: 2 },
      { stage: 'save', done: 3, total: 3 },
    ]) {
      await act(async () => shell.emit(progressHandler!, { event: 'korvale-progress', id: 1, payload: p }));
      values.push(Math.round(Number(bar.getAttribute('value')) * 1000) / 1000);
    }
    expect(values).toEqual([0.275, 0.55, 0.6, 0.6, 0.6, 1]);
    expect(screen.getByText('Zapisywanie 3 / 3')).toBeTruthy();
    await act(async () => finish({ added: 3, completed: 2 }));
    await screen.findByText('Zaimportowano 3 łączności. Uzupełnione z profilu: 2.');
    expect(done).toBe(3);
    expect(sent().at(-1)).toMatchObject({ dry_run: false, encoding: '' });
  });

  it('nothing new, or more than the log can hold, cannot be imported', async () => {
    rememberPick('adif', { path: '/a.adi', selection: 't' });
    reply = () => ({ added: 0 });
    const { unmount } = render(<ImportDialog path="/a.adi" presets={[]} onDone={() => {}} onClose={() => {}} />);
    const nothing = (await screen.findByRole('button', { name: 'Nic nowego do importu' })) as HTMLButtonElement;
    expect(nothing.disabled).toBe(true);
    unmount();
    reply = () => ({ added: 5, room: 2 });
    render(<ImportDialog path="/a.adi" presets={[]} onDone={() => {}} onClose={() => {}} />);
    await screen.findByText('Dziennik pomieści jeszcze 2 łączności, a plik ma 5 nowych, więc tego pliku nie da się zaimportować w całości.');
    expect((screen.getByRole('button', { name: 'Importuj 5 łączności' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('a file that Windows-1250 cannot read either keeps the encoding choice open', async () => {
    reply = (r) => {
      if (!r.encoding) return { needs_encoding: true, added: 0 };
      if (r.encoding === 'windows-1250') throw 'the file is not valid windows-1250 text';
      return { samples: ['Kraków'] };
    };
    render(<ImportDialog path="/home/op/mixw.adi" presets={[]} onDone={() => {}} onClose={() => {}} />);
    await screen.findByText('Nie da się odczytać pliku w kodowaniu windows-1250. Wybierz inne kodowanie.');
    // Said once, in the interface language; nothing offers an import of what could not be read.
    expect(screen.getByRole('alert').textContent).toMatch(/^Nie da się odczytać pliku w kodowaniu windows-1250/);
    expect(screen.queryByText('the file is not valid windows-1250 text')).toBeNull();
    expect(screen.getAllByRole('button').map((b) => b.textContent)).not.toContain('Nic nowego do importu');
    fireEvent.change(screen.getByRole('combobox', { name: 'Kodowanie pliku' }), { target: { value: 'iso-8859-2' } });
    await screen.findByText('Kraków');
    expect(sent().map((r) => r.encoding)).toEqual(['', 'windows-1250', 'iso-8859-2']);
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('says plainly what is wrong with a file that is no text, or a damaged one, and offers no encodings', async () => {
    const cases = [
      [
        '/home/op/photo.adi is not a text file: it holds zero bytes, as pictures, archives and UTF-16 texts do',
        'To nie jest plik tekstowy: są w nim bajty zerowe, jak w obrazach, archiwach i tekstach UTF-16. Wybierz plik ADIF lub Cabrillo albo wyeksportuj log ponownie jako UTF-8.',
      ],
      // A file cut short: the reader's English words never reach a Polish operator; where it stopped does.
      [
        'cannot read the value of field OPERATOR: its declared length of 9 does not reach the next field, read either as bytes or as characters (record 2, line 5, column 70)',
        'Plik ma pole, którego zadeklarowana długość nie sięga następnego pola — ani liczona w bajtach, ani w znakach. Plik jest uszkodzony albo zapisał go program, który liczy długość jeszcze inaczej.\nPole OPERATOR, zadeklarowana długość 9 — rekord 2, wiersz 5, kolumna 70.',
      ],
      [
        'a field specifier is never closed (record 12, line 40, column 3)',
        'Plik urywa się w środku znacznika pola („<” bez „>”) — zapewne nie został zapisany do końca albo go ucięto.\nrekord 12, wiersz 40, kolumna 3.',
      ],
      [
        'a field specifier has no name (header, line 1, column 9)',
        'Plik ma znacznik pola bez nazwy. Plik jest uszkodzony.\nnagłówek, wiersz 1, kolumna 9.',
      ],
      [
        'field CALL has an unreadable length (record 1, line 3, column 1): invalid digit found in string',
        'Plik ma pole bez czytelnej długości w znaczniku („<NAZWA:długość>”). Plik jest uszkodzony.\nPole CALL — rekord 1, wiersz 3, kolumna 1.',
      ],
    ];
    for (const [message, shown] of cases) {
      reply = () => {
        throw message;
      };
      const { unmount } = render(<ImportDialog path="/home/op/mixw.adi" presets={[]} onDone={() => {}} onClose={() => {}} />);
      expect((await screen.findByRole('alert')).textContent).toBe(shown);
      expect(screen.queryByRole('combobox', { name: 'Kodowanie pliku' })).toBeNull();
      expect(screen.queryByRole('button', { name: 'Nic nowego do importu' })).toBeNull();
      unmount();
    }
  });

  it('the import button counts before it judges: never "nothing new" for a file still being checked', async () => {
    let answer: (r: Fixture<ImportReport>) => void = () => {};
    reply = () => new Promise<Fixture<ImportReport>>((resolve) => (answer = resolve)) as never;
    render(<ImportDialog path="/home/op/mixw.adi" presets={[]} onDone={() => {}} onClose={() => {}} />);
    const button = await screen.findByRole('button', { name: 'Liczenie…' });
    expect((button as HTMLButtonElement).disabled).toBe(true);
    expect(screen.queryByRole('button', { name: 'Nic nowego do importu' })).toBeNull();
    await act(async () => answer({ added: 0, duplicates: 4, stations: [] }));
    expect(((await screen.findByRole('button', { name: 'Nic nowego do importu' })) as HTMLButtonElement).disabled).toBe(true);

    // A second dry run (the owner's callsign) counts again before it says anything.
    cleanup();
    reply = (r) =>
      r.station_callsign
        ? (new Promise<Fixture<ImportReport>>((resolve) => (answer = resolve)) as never)
        : { added: 0, unowned: 2, duplicates: 0, stations: [] };
    render(<ImportDialog path="/home/op/mixw.adi" presets={[]} onDone={() => {}} onClose={() => {}} />);
    fireEvent.change(await screen.findByRole('textbox', { name: 'Znak stacji dla rekordów bez znaku' }), { target: { value: 'SP5ME' } });
    fireEvent.click(screen.getByRole('button', { name: 'Uwzględnij' }));
    await screen.findByRole('button', { name: 'Liczenie…' });
    await act(async () => answer({ added: 2, stations: [['SP5ME', 2]] }));
    await screen.findByRole('button', { name: 'Importuj 2 łączności' });
  });

  it('an empty file says it holds no records; what the reading mended is listed with its places', async () => {
    reply = () => ({ added: 0, duplicates: 0, stations: [] });
    const { unmount } = render(<ImportDialog path="/home/op/mixw.adi" presets={[]} onDone={() => {}} onClose={() => {}} />);
    await screen.findByText('W pliku nie ma żadnych rekordów, więc nie ma czego importować.');
    unmount();

    reply = () => ({
      added: 0,
      duplicates: 2,
      ends_dated: 2,
      trimmed: { count: 1, examples: [{ record: 4, field: 'OPERATOR' }] },
      left_out: {
        count: 7,
        examples: [1, 2, 3, 4, 5].map((record) => ({ record, field: 'APP_SDR.SNR' })),
      },
    });
    render(<ImportDialog path="/home/op/mixw.adi" presets={[]} onDone={() => {}} onClose={() => {}} />);
    await screen.findByText(
      'Koniec łączności bez daty końca przyjęto z dnia rozpoczęcia (lub następnego, gdy łączność trwała przez północ): 2 łączności.',
    );
    expect(screen.getByText('Usunięte odstępy wokół znaków: 1 (rekord 4 OPERATOR)')).toBeTruthy();
    expect(
      screen.getByText(
        'Pominięte pola o nazwach spoza ADIF: 7 (rekord 1 APP_SDR.SNR, rekord 2 APP_SDR.SNR, rekord 3 APP_SDR.SNR, rekord 4 APP_SDR.SNR, rekord 5 APP_SDR.SNR…)',
      ),
    ).toBeTruthy();
    expect(screen.queryByText('W pliku nie ma żadnych rekordów, więc nie ma czego importować.')).toBeNull();
  });

  it('maps the stages onto one bar', () => {
    expect(progressValue(null)).toBe(0);
    expect(progressValue({ stage: 'save', done: 1, total: 4 })).toBe(0.7);
    expect(progressValue({ stage: 'other' as never, done: 1, total: 1 })).toBe(0);
  });
});

import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { Snapshot } from '../../bridge/snapshot';
import { reloadLanguageForTest } from '../../i18n';
import { fixture } from '../../test-host';
import { decideWhatsNew, isNewerVersion, pendingReleases, type Release } from './releases';
import { ScreenErrorBoundary } from './ScreenErrorBoundary';
import { readDraft, readPendingEntry, storedKey } from '../shared/storedRecords';
import { UndoToast } from './UndoToast';
import { WhatsNew } from './WhatsNew';

beforeEach(() => {
  localStorage.setItem('korvale.language', 'en');
  reloadLanguageForTest();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
  localStorage.clear();
  reloadLanguageForTest();
});

const release = (version: string, majors: number, minors = 0): Release => ({
  version,
  date: '2026-11-01',
  changes: [
    ...Array.from({ length: majors }, (_, i) => ({ title: `${version} major ${i + 1}`, text: `why ${i + 1}` })),
    ...Array.from({ length: minors }, (_, i) => ({ title: `${version} minor ${i + 1}`, minor: true })),
  ],
});
const ALL = [release('0.48.1', 2, 1), release('0.48.0', 4, 2), release('0.47.1', 3)];

describe('release notes', () => {
  it.each([
    ['0.48.1', '0.48.0', true],
    ['0.48.0', '0.48.0', false],
    ['0.48', '0.48.0', false],
    ['1.0.0', '0.99.99', true],
    ['0.10.0', '0.9.0', true],
    ['0.x.1', '0.0.0', true],
    ['0.48.0-beta', '0.48.0', false],
  ])('%s is newer than %s: %s', (a, b, expected) => {
    expect(isNewerVersion(a, b)).toBe(expected);
  });

  it('takes the versions after the seen one, up to the current one', () => {
    expect(pendingReleases(ALL, '0.48.1', '0.47.1', false).map((r) => r.version)).toEqual(['0.48.1', '0.48.0']);
    expect(pendingReleases(ALL, '0.48.0', '0.47.1', false).map((r) => r.version)).toEqual(['0.48.0']);
    expect(pendingReleases(ALL, '0.48.1', null, true).map((r) => r.version)).toEqual(['0.48.1']);
    expect(pendingReleases(ALL, '0.48.1', null, false)).toEqual([]);
  });

  const snapshot = (active: number, operating = {}) =>
    fixture<Snapshot>({ collection: { collection: 'c' }, counts: { active, conflicts: 0, trash: 0 }, operating: operating as never });

  it('stores the version on a first run with an empty log and never opens', () => {
    localStorage.setItem('korvale.language', 'pl');
    reloadLanguageForTest();
    expect(decideWhatsNew(snapshot(0), ALL)).toEqual({ releases: [], open: false });
    expect(localStorage.getItem('korvale.seenVersion')).toBe('0.48.1');
  });

  it('opens by itself unless the station is set for an activation or a contest', () => {
    localStorage.setItem('korvale.language', 'pl');
    reloadLanguageForTest();
    expect(decideWhatsNew(snapshot(3), ALL).open).toBe(true);
    expect(decideWhatsNew(snapshot(3, { references: [{ program: 'pota', code: 'SP-0001', side: 'local' }] }), ALL).open).toBe(false);
    expect(decideWhatsNew(snapshot(3, { references: [{ program: 'pota', code: 'SP-0001', side: 'remote' }] }), ALL).open).toBe(true);
    expect(decideWhatsNew(snapshot(3, { contest_id: 'SP-DX' }), ALL).open).toBe(false);
    expect(localStorage.getItem('korvale.seenVersion')).toBeNull();
  });

  it('takes nothing and stores nothing in English or with unreadable storage', () => {
    expect(decideWhatsNew(snapshot(3), ALL).releases).toEqual([]);
    expect(localStorage.getItem('korvale.seenVersion')).toBeNull();
    localStorage.setItem('korvale.language', 'pl');
    reloadLanguageForTest();
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    expect(decideWhatsNew(snapshot(3), ALL).releases).toEqual([]);
  });

  it('lists major changes first, five of them, then expands', () => {
    const onClose = vi.fn();
    render(<WhatsNew releases={pendingReleases(ALL, '0.48.1', '0.47.1', true)} onClose={onClose} />);
    expect(screen.getByRole('heading').textContent).toBe('Co nowego w 0.48.1 i 0.48.0');
    const titles = () => [...document.querySelectorAll('.whats-new li')].map((li) => li.querySelector('summary, span')!.textContent);
    expect(titles()).toEqual(['0.48.1 major 1', '0.48.1 major 2', '0.48.0 major 1', '0.48.0 major 2', '0.48.0 major 3']);
    fireEvent.click(screen.getByRole('button', { name: 'i 4 więcej' }));
    expect(titles().slice(5)).toEqual(['0.48.0 major 4', '0.48.1 minor 1', '0.48.0 minor 1', '0.48.0 minor 2']);
    expect(screen.getByText('Drobne zmiany')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Zamknij' }));
    expect(onClose).toHaveBeenCalledOnce();
  });
});

describe('undo toast', () => {
  it('lasts 8 s with an undo, then says restored for 3.5 s', async () => {
    vi.useFakeTimers();
    const onClose = vi.fn();
    const undo = vi.fn().mockResolvedValue(null);
    const { rerender } = render(<UndoToast undo={{ text: 'Moved to the trash: SP5ABC.', undo }} onClose={onClose} />);
    await act(() => vi.advanceTimersByTimeAsync(7_999));
    expect(onClose).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(onClose).toHaveBeenCalledOnce();

    onClose.mockClear();
    rerender(<UndoToast undo={{ text: 'Moved to the trash: 2 contacts.', undo }} onClose={onClose} />);
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Undo' }));
    });
    expect(screen.getByRole('status').textContent).toContain('Restored.');
    expect(screen.queryByRole('button', { name: 'Undo' })).toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(3_499));
    expect(onClose).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(onClose).toHaveBeenCalledOnce();
  });

  it('closes when the undo fails', async () => {
    const onClose = vi.fn();
    render(<UndoToast undo={{ text: 'x', undo: () => Promise.reject(new Error('no')) }} onClose={onClose} />);
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Undo' }));
    });
    expect(onClose).toHaveBeenCalledOnce();
  });
});

describe('stored records', () => {
  const pendingKey = storedKey('pending', 'col', 'dev');
  const draftKey = storedKey('draft', 'col', 'dev');

  it.each([
    ['not JSON', '{"id":'],
    ['no id', '{"entry":{},"expected_operating":{}}'],
    ['an id that is not text', '{"id":7,"entry":{},"expected_operating":{}}'],
    ['no entry', '{"id":"a","expected_operating":{}}'],
    ['no expected operating', '{"id":"a","entry":{}}'],
    ['an array', '[]'],
  ])('a pending record with %s is refused', (_, raw) => {
    localStorage.setItem(pendingKey, raw);
    expect(() => readPendingEntry('col', 'dev')).toThrow('Invalid pending QSO');
  });

  it('reads good records and a missing one as none', () => {
    expect(readPendingEntry('col', 'dev')).toBeNull();
    localStorage.setItem(pendingKey, '{"id":"a","entry":{"call":"SP5ABC"},"expected_operating":null}');
    expect(readPendingEntry('col', 'dev')?.id).toBe('a');
    localStorage.setItem(draftKey, '{"entry":{"call":""},"time":"","details":false}');
    expect(readDraft('col', 'dev')?.entry.call).toBe('');
    localStorage.setItem(draftKey, '{"entry":{"call":5}}');
    expect(() => readDraft('col', 'dev')).toThrow('Invalid QSO draft');
  });
});

describe('screen error boundary', () => {
  const RAW = '{"id":"a1","entry":{"call":"SP5ABC","band":"40m"},"expected_operating"';
  const pendingKey = storedKey('pending', 'col', 'dev');

  function Reader() {
    readPendingEntry('col', 'dev');
    return <p>work screen</p>;
  }

  beforeEach(() => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
  });

  it('shows a corrupt pending contact, copies it, and removes it only after confirming', async () => {
    localStorage.setItem(pendingKey, RAW);
    localStorage.setItem('korvale.table.v2:col', '{}');
    const writeText = vi.fn().mockResolvedValue(undefined);
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    render(
      <ScreenErrorBoundary reset="praca">
        <Reader />
      </ScreenErrorBoundary>,
    );
    expect(screen.getByRole('heading', { name: 'This screen could not be shown' })).toBeTruthy();
    expect(screen.getByText('Invalid pending QSO')).toBeTruthy();
    expect((screen.getByRole('textbox', { name: 'Text of the stored entry' }) as HTMLTextAreaElement).value).toBe(RAW);

    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Copy the text' }));
    });
    expect(writeText).toHaveBeenCalledWith(RAW);

    // neither retrying nor restoring the table view touches the record
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    fireEvent.click(screen.getByRole('button', { name: 'Restore the default table view' }));
    expect(localStorage.getItem(pendingKey)).toBe(RAW);
    expect(localStorage.getItem('korvale.table.v2:col')).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: 'Discard the entry…' }));
    expect(localStorage.getItem(pendingKey)).toBe(RAW);
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByRole('button', { name: 'Discard for good' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Discard the entry…' }));
    fireEvent.click(screen.getByRole('button', { name: 'Discard for good' }));
    expect(localStorage.getItem(pendingKey)).toBeNull();
    expect(screen.getByText('work screen')).toBeTruthy();
  });

  it('offers the text to select when the clipboard refuses', async () => {
    localStorage.setItem(pendingKey, RAW);
    Object.defineProperty(navigator, 'clipboard', { value: { writeText: () => Promise.reject(new Error('denied')) }, configurable: true });
    render(
      <ScreenErrorBoundary reset="praca">
        <Reader />
      </ScreenErrorBoundary>,
    );
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Copy the text' }));
    });
    expect(screen.getByText(/Could not copy/)).toBeTruthy();
  });

  it('restores the default table view keeping other keys, and clears on a screen change', () => {
    let broken = true;
    function Table() {
      if (broken) throw new Error('bad column');
      return <p>table</p>;
    }
    for (const key of ['korvale.table.v2:a', 'korvale.table.v2:b', 'korvale.tableX']) localStorage.setItem(key, '1');
    localStorage.setItem('korvale.theme', 'dark');
    const { rerender } = render(
      <ScreenErrorBoundary reset="dziennik">
        <Table />
      </ScreenErrorBoundary>,
    );
    expect(screen.getByText('bad column')).toBeTruthy();
    expect(screen.queryByRole('textbox')).toBeNull();
    broken = false;
    fireEvent.click(screen.getByRole('button', { name: 'Restore the default table view' }));
    expect(screen.getByText('table')).toBeTruthy();
    expect(Object.keys(localStorage).sort()).toEqual(['korvale.language', 'korvale.theme']);

    broken = true;
    rerender(
      <ScreenErrorBoundary reset="trash">
        <Table />
      </ScreenErrorBoundary>,
    );
    expect(screen.getByText('bad column')).toBeTruthy();
    broken = false;
    rerender(
      <ScreenErrorBoundary reset="dziennik">
        <Table />
      </ScreenErrorBoundary>,
    );
    expect(screen.getByText('table')).toBeTruthy();
  });
});

import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { LogbookEntry, LogbookSummary } from '../../bridge';
import { shellWrapper } from '../../hooks/shell';
import { reloadLanguageForTest } from '../../i18n';
import { LogbookMenu, type LogbookMenuProps } from './LogbookMenu';
import { LogbookReturnPanel } from './LogbookReturnPanel';

const LIST: LogbookEntry[] = [
  { id: 'main', name: 'Home', active: true, unreadable: false },
  { id: 'club', name: 'Club', active: false, unreadable: false },
  { id: 'bad', name: null, active: false, unreadable: true },
];
const PLAN: LogbookSummary = { name: 'Club', contacts: 1234, devices: 2, elsewhere: true, holds_key: false };

beforeEach(() => {
  localStorage.setItem('korvale.language', 'en');
  reloadLanguageForTest();
});
afterEach(() => {
  cleanup();
  localStorage.clear();
  reloadLanguageForTest();
});

async function openMenu(over: Partial<LogbookMenuProps> = {}) {
  const run = vi.fn().mockResolvedValue(null);
  const props: LogbookMenuProps = {
    name: 'Home',
    listener: false,
    busy: false,
    unsaved: false,
    list: vi.fn().mockResolvedValue(LIST),
    choose: vi.fn().mockResolvedValue(undefined),
    add: vi.fn().mockResolvedValue(undefined),
    removal: vi.fn().mockResolvedValue(PLAN),
    remove: vi.fn().mockResolvedValue(null),
    ...over,
  };
  render(<LogbookMenu {...props} />, { wrapper: shellWrapper(run) });
  await act(async () => {
    fireEvent.click(screen.getByRole('button', { name: 'Log: Home' }));
  });
  return { ...props, run };
}
const button = (name: string | RegExp) => screen.getByRole('button', { name }) as HTMLButtonElement;

describe('logbook menu', () => {
  it('lists the logbooks; an unreadable one can neither be opened nor removed', async () => {
    const props = await openMenu();
    expect(props.list).toHaveBeenCalledOnce();
    expect(button(/^Club Open/).disabled).toBe(false);
    expect(button(/^Unreadable log/).disabled).toBe(true);
    expect(button('Remove log …').disabled).toBe(true);
    expect(screen.getByText('Each log has its own devices and synchronisation. Nothing passes between them.')).toBeTruthy();
    await act(async () => {
      fireEvent.click(button(/^Club Open/));
    });
    expect(props.choose).toHaveBeenCalledWith('club');
  });

  it('while unsaved, switching and adding are off but renaming and removing stay', async () => {
    await openMenu({ unsaved: true });
    expect(screen.getByText(/First save or clear the entry/)).toBeTruthy();
    expect(button(/^Club Open/).disabled).toBe(true);
    expect(button('Add a log…').disabled).toBe(true);
    expect(button('Rename').disabled).toBe(false);
    expect(button('Remove log Club…').disabled).toBe(false);
  });

  it('renames with the trimmed name and ignores a blank one', async () => {
    const props = await openMenu();
    fireEvent.click(button('Rename'));
    const field = screen.getByRole('textbox', { name: 'Log name' });
    fireEvent.change(field, { target: { value: '   ' } });
    expect(button('Save').disabled).toBe(true);
    fireEvent.change(field, { target: { value: '  Shack  ' } });
    fireEvent.click(button('Save'));
    expect(props.run).toHaveBeenCalledWith({ command: 'rename_logbook', name: 'Shack' });
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('removes after the plan and the typed name, sending the name as typed', async () => {
    const props = await openMenu();
    await act(async () => {
      fireEvent.click(button('Remove log Club…'));
    });
    expect(screen.getByText('1,234 QSOs, the keys and the settings of this log will be gone from this computer.')).toBeTruthy();
    expect(screen.getByText('The log stays on its other devices (2).')).toBeTruthy();
    const confirm = button('Remove from this computer');
    const typed = screen.getByRole('textbox', { name: 'Type the log’s name to confirm' });
    fireEvent.change(typed, { target: { value: 'club' } });
    expect(confirm.disabled).toBe(true);
    fireEvent.change(typed, { target: { value: ' Club ' } });
    expect(confirm.disabled).toBe(false);
    await act(async () => {
      fireEvent.click(confirm);
    });
    expect(props.remove).toHaveBeenCalledWith('club', ' Club ');
    expect(props.list).toHaveBeenCalledTimes(2);
    expect(screen.getByRole('heading', { name: 'Logs on this computer' })).toBeTruthy();
  });

  it.each([
    [{ devices: 0, elsewhere: false, holds_key: true }, ['This is the only device']],
    [{ devices: 1, elsewhere: false, holds_key: false }, ['No other device has confirmed']],
    [{ devices: 3, elsewhere: true, holds_key: true }, ['The log stays on its other devices (3).', 'This computer admits new devices']],
  ])('a plan of %j warns with %j', async (over, warnings) => {
    await openMenu({ removal: vi.fn().mockResolvedValue({ ...PLAN, ...over }) });
    await act(async () => {
      fireEvent.click(button('Remove log Club…'));
    });
    const items = [...document.querySelectorAll('.removal-cost li')].map((li) => li.textContent);
    expect(items).toHaveLength(1 + warnings.length);
    warnings.forEach((w, i) => expect(items[i + 1]).toContain(w));
  });

  it('drops a plan that arrives after leaving remove mode, and shows failures', async () => {
    let answer: (p: LogbookSummary) => void = () => {};
    await openMenu({ removal: () => new Promise((resolve) => (answer = resolve)), add: vi.fn().mockRejectedValue('finish this logbook first') });
    await act(async () => {
      fireEvent.click(button('Remove log Club…'));
    });
    expect(screen.getByText('Checking…')).toBeTruthy();
    fireEvent.click(button('Cancel'));
    await act(async () => answer(PLAN));
    expect(screen.getByRole('heading', { name: 'Logs on this computer' })).toBeTruthy();
    await act(async () => {
      fireEvent.click(button('Add a log…'));
    });
    expect(screen.getByRole('alert').textContent).toBe('finish this logbook first');
  });

  it('closes on Escape, giving the focus back to the tile, and opens again in list mode', async () => {
    const props = await openMenu();
    await act(async () => {
      fireEvent.click(button('Remove log Club…'));
    });
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(button('Log: Home'));
    await act(async () => {
      fireEvent.click(button('Log: Home'));
    });
    expect(screen.getByRole('heading', { name: 'Logs on this computer' })).toBeTruthy();
    expect(props.list).toHaveBeenCalledTimes(2);
  });
});

describe('logbook return panel', () => {
  it('switches back, and shows a failure with the buttons enabled again', async () => {
    const choose = vi.fn().mockRejectedValue('this logbook is not ready');
    render(<LogbookReturnPanel logbooks={[LIST[1]]} busy={false} choose={choose} />);
    await act(async () => {
      fireEvent.click(button('← Back to: Club'));
    });
    expect(choose).toHaveBeenCalledWith('club');
    expect(screen.getByRole('alert').textContent).toBe('this logbook is not ready');
    expect(button('← Back to: Club').disabled).toBe(false);
  });
});

import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { reloadLanguageForTest } from '../../i18n';
import { defaultComputerName, WelcomePanel } from './WelcomePanel';
import { shellWrapper } from '../../hooks/shell';

afterEach(() => {
  cleanup();
  localStorage.clear();
  reloadLanguageForTest();
});

function pickLanguage(language: 'pl' | 'en') {
  localStorage.setItem('korvale.language', language);
  reloadLanguageForTest();
}

describe('welcome', () => {
  it.each([
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)', 'Mac', 'Mac'],
    ['Mozilla/5.0 (Windows NT 10.0; Win64; x64)', 'Komputer z Windows', 'Windows computer'],
    ['Mozilla/5.0 (X11; Linux x86_64)', 'Komputer z Linuksem', 'Linux computer'],
    ['Mozilla/5.0 (X11; FreeBSD amd64)', 'Mój komputer', 'My computer'],
  ])('names the computer after %s', (agent, polish, english) => {
    pickLanguage('pl');
    expect(defaultComputerName(agent)).toBe(polish);
    pickLanguage('en');
    expect(defaultComputerName(agent)).toBe(english);
  });

  const setUp = (another = false) => {
    const run = vi.fn().mockResolvedValue(null);
    const onJoinedSetup = vi.fn();
    render(<WelcomePanel busy={false} another={another} onJoinedSetup={onJoinedSetup} onRestored={vi.fn()} />, { wrapper: shellWrapper(run) });
    return { run, onJoinedSetup };
  };
  const submit = async (name: RegExp | string) => {
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name }));
    });
  };

  it('sends the translated default name for an empty first logbook', async () => {
    for (const [language, name] of [
      ['pl', 'Osobisty'],
      ['en', 'Personal'],
    ] as const) {
      pickLanguage(language);
      const { run } = setUp();
      fireEvent.change(screen.getAllByRole('textbox')[1], { target: { value: '  Shack  ' } });
      await submit(language === 'pl' ? 'Załóż dziennik' : 'Create log');
      expect(run).toHaveBeenCalledWith({ command: 'init', name: 'Shack', join_device: false, logbook: name, listener: false });
      cleanup();
    }
  });

  it('a join drops the logbook name and the listener box typed before', async () => {
    pickLanguage('en');
    const { run, onJoinedSetup } = setUp();
    fireEvent.change(screen.getByRole('textbox', { name: /Log name/ }), { target: { value: 'Club' } });
    fireEvent.click(screen.getByRole('checkbox', { name: /Listener's logbook/ }));
    fireEvent.click(screen.getByRole('radio', { name: /I am adding this computer/ }));
    expect(screen.queryByRole('textbox', { name: /Log name/ })).toBeNull();
    expect(screen.queryByRole('checkbox')).toBeNull();
    await submit('Get ready to pair');
    expect(run).toHaveBeenCalledWith({ command: 'init', name: defaultComputerName(), join_device: true, logbook: null, listener: false });
    expect(onJoinedSetup).toHaveBeenCalledOnce();
  });

  it('keeps the button off for a blank computer name and sends a listener logbook', async () => {
    pickLanguage('en');
    const { run } = setUp(true);
    expect(screen.getByRole('heading', { name: 'Another log' })).toBeTruthy();
    const computer = screen.getByRole('textbox', { name: /This computer's name/ });
    fireEvent.change(computer, { target: { value: '   ' } });
    expect((screen.getByRole('button', { name: 'Create log' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(computer, { target: { value: 'Club PC' } });
    fireEvent.change(screen.getByRole('textbox', { name: /Log name/ }), { target: { value: ' SP5KAB ' } });
    fireEvent.click(screen.getByRole('checkbox', { name: /Listener's logbook/ }));
    await submit('Create log');
    expect(run).toHaveBeenCalledWith({ command: 'init', name: 'Club PC', join_device: false, logbook: 'SP5KAB', listener: true });
  });

  it('says it is creating keys while busy', () => {
    pickLanguage('en');
    render(<WelcomePanel busy onJoinedSetup={vi.fn()} onRestored={vi.fn()} />, { wrapper: shellWrapper(vi.fn()) });
    expect(screen.getByRole('button', { name: 'Creating keys…' })).toBeTruthy();
    expect((screen.getByRole('radio', { name: /I am recovering a log/ }) as HTMLInputElement).disabled).toBe(true);
  });
});

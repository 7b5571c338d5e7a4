import { act, cleanup, fireEvent, render, waitFor, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { resetBridgeForTest, withContactDefaults, type Contact } from '../../bridge';
import { resetVocabularyForTest } from '../../bridge/work';
import { installFakeShell, type FakeShell } from '../../test-host';
import { inPolish, qsoRecord, VOCABULARY } from '../shared/fixtures';
import { QsoEditor, SECTIONS_KEY, type QsoEditorProps } from './QsoEditor';

inPolish();

let shell: FakeShell;

beforeEach(() => {
  resetBridgeForTest();
  resetVocabularyForTest();
  shell = installFakeShell({
    logbooks: () => [{ id: 'main', name: 'Home', active: true }],
    desktop_request: (args) => ((args.request as { command: string }).command === 'vocabulary' ? VOCABULARY : {}),
  });
});

afterEach(() => {
  cleanup();
  shell.remove();
});

async function open(contact: Record<string, unknown> = {}, props: Partial<QsoEditorProps> = {}) {
  const initial = withContactDefaults(qsoRecord(contact));
  const onSave = vi.fn(async (_: Contact) => {});
  const onCancel = vi.fn();
  const onKeepEditing = vi.fn();
  const all = { initial, base: initial, busy: false, onSave, onCancel, onKeepEditing, ...props };
  const view = render(<QsoEditor {...all} />);
  const form = view.container.querySelector('form')!;
  // the vocabulary arrives after the first render; a loaded machine is slow
  await waitFor(() => expect(form.querySelector('select[name="band"] option[value="40m"]')).not.toBeNull());
  const rerender = (more: Partial<QsoEditorProps>) => view.rerender(<QsoEditor {...all} {...more} />);
  return { form, onSave, onCancel, onKeepEditing, rerender };
}

const box = (form: HTMLElement, name: string) => within(form).getByRole('textbox', { name }) as HTMLInputElement;
const select = (form: HTMLElement, name: string) => within(form).getByRole('combobox', { name }) as HTMLSelectElement;
const type = (input: HTMLElement, value: string) => fireEvent.change(input, { target: { value } });
const save = (form: HTMLElement) => fireEvent.click(within(form).getByRole('button', { name: 'Zapisz zmiany' }));
const saved = (onSave: ReturnType<typeof vi.fn>) => onSave.mock.calls.at(-1)![0] as Contact;
const changedLabels = (form: HTMLElement) => [...form.querySelectorAll('.edit-field.is-changed > span')].map((s) => s.textContent);

describe('the working copy against its base', () => {
  it('no change: saving is off and says so; four changed labels name three and one more; the marks follow the facts', async () => {
    const { form } = await open({ fields: { NAME: 'Hans' } });
    expect(within(form).getByRole('status').textContent).toBe('Brak zmian');
    expect((within(form).getByRole('button', { name: 'Zapisz zmiany' }) as HTMLButtonElement).disabled).toBe(true);
    type(box(form, 'QTH'), 'Bonn');
    expect(changedLabels(form)).toEqual(['QTH']);
    type(box(form, 'Znak'), 'dl2ab');
    type(box(form, 'Imię'), '');
    type(box(form, 'Notatka'), 'hello');
    expect(box(form, 'Znak').value).toBe('DL2AB');
    expect(within(form).getByRole('status').textContent).toBe('Zmiany: Znak, QTH, Notatka i jeszcze 1');
    expect(changedLabels(form)).toEqual(['Znak', 'Imię', 'QTH', 'Notatka']);
    expect((within(form).getByRole('button', { name: 'Zapisz zmiany' }) as HTMLButtonElement).disabled).toBe(false);
  });

  it('only the frequency edited: the band and the automatic sideband follow; the dotted form shows once it is left', async () => {
    const { form, onSave } = await open({ mode: 'SSB', submode: 'USB', frequency_hz: 14_074_000, rst_sent: '59', rst_rcvd: '59' });
    const frequency = box(form, 'Częstotliwość [MHz]');
    expect(frequency.value).toBe('14.074.00');
    fireEvent.focus(frequency);
    expect(frequency.value).toBe('14.074');
    type(frequency, '7.074.5');
    fireEvent.blur(frequency);
    expect(frequency.value).toBe('7.074.50');
    fireEvent.focus(frequency);
    expect(frequency.value).toBe('7.0745');
    expect(select(form, 'Pasmo').value).toBe('40m');
    expect(select(form, 'Podemisja').value).toBe('LSB');
    save(form);
    await waitFor(() => expect(onSave).toHaveBeenCalled());
    expect(saved(onSave)).toMatchObject({ frequency_hz: 7_074_500, band: '40m', submode: 'LSB' });
  });

  it('a band that does not hold the frequency empties it; the mode carries the default reports along', async () => {
    const { form } = await open({ rst_sent: '599', rst_rcvd: '579' });
    fireEvent.change(select(form, 'Pasmo'), { target: { value: '40m' } });
    expect(box(form, 'Częstotliwość [MHz]').value).toBe('');
    fireEvent.change(select(form, 'Emisja'), { target: { value: 'SSB' } });
    expect([box(form, 'Raport wysłany').value, box(form, 'Raport odebrany').value]).toEqual(['59', '579']);
    expect(select(form, 'Podemisja').value).toBe('LSB');
  });

  it('a band or mode outside the vocabulary stays offered; a mode without submodes disables the submode', async () => {
    const { form } = await open({ band: '23cm', mode: 'MFSK', frequency_hz: null });
    expect(
      within(select(form, 'Pasmo'))
        .getAllByRole('option')
        .map((o) => o.textContent),
    ).toEqual(['—', '23cm', '40m', '20m']);
    expect(select(form, 'Emisja').value).toBe('MFSK');
    expect(select(form, 'Podemisja').disabled).toBe(true);
  });

  it('a time that names no instant fails the form and leaves the start; a real one is saved in UTC form', async () => {
    const { form, onSave } = await open();
    const time = box(form, 'Data i czas UTC');
    expect(time.value).toBe('2026-03-01 10:20:30');
    type(time, '2026-02-30 10:00');
    save(form);
    expect(time.validity.valid).toBe(false);
    expect(onSave).not.toHaveBeenCalled();
    type(time, '2026-03-02 11:00');
    save(form);
    await waitFor(() => expect(onSave).toHaveBeenCalled());
    expect(saved(onSave).start_utc).toBe('2026-03-02T11:00:00Z');
  });
});

describe('kept and hidden fields', () => {
  it('a field without an input is listed and saved unchanged; a hidden one is never listed but kept too', async () => {
    const fields = { CONTEST_ID: 'SP-DX', XYZ: 'kept', APP_KORVALE_ACTIVITY_ID: 'act-1', NAME: 'Hans' };
    const { form, onSave } = await open({ fields });
    const kept = form.querySelector('details[data-section="kept-fields"]')!;
    expect(kept.querySelector('summary')!.textContent).toBe('Pola bez edycji (2)');
    expect([...kept.querySelectorAll('dt')].map((d) => d.textContent)).toEqual(['Zawody', 'XYZ']);
    expect(form.textContent).not.toContain('APP_KORVALE_ACTIVITY_ID');
    type(box(form, 'Imię'), '');
    save(form);
    await waitFor(() => expect(onSave).toHaveBeenCalled());
    expect(saved(onSave).fields).toEqual({ CONTEST_ID: 'SP-DX', XYZ: 'kept', APP_KORVALE_ACTIVITY_ID: 'act-1' });
  });
});

describe('sections', () => {
  it('the open state is stored by name; unreadable storage reads as all closed', async () => {
    localStorage.setItem(SECTIONS_KEY, '{');
    const { form } = await open({}, { compact: true });
    const more = () => form.querySelector('details[data-section="more-fields"]') as HTMLDetailsElement;
    expect(more().open).toBe(false);
    fireEvent.click(within(more()).getByText('Więcej pól'));
    expect(more().open).toBe(true);
    expect(JSON.parse(localStorage.getItem(SECTIONS_KEY)!)).toEqual({ 'more-fields': true });
    cleanup();
    const again = await open({}, { compact: true });
    expect((again.form.querySelector('details[data-section="more-fields"]') as HTMLDetailsElement).open).toBe(true);
  });

  it('an invalid input in a collapsed section opens it without storing; nothing is saved', async () => {
    const { form, onSave } = await open({}, { compact: true });
    const station = form.querySelector('details[data-section="station"]') as HTMLDetailsElement;
    expect(station.querySelector('summary')!.textContent).toBe('Moja stacja SP5ME');
    type(box(form, 'Mój znak'), '');
    save(form);
    expect(station.open).toBe(true);
    expect(onSave).not.toHaveBeenCalled();
    expect(localStorage.getItem(SECTIONS_KEY)).toBeNull();
  });

  it('the compact form opens "more fields" by itself when a change touches the station', async () => {
    const { form } = await open({}, { compact: true });
    fireEvent.click(within(form).getByText('Moja stacja'));
    type(within(form).getByRole('combobox', { name: 'Moja antena' }), 'Dipol');
    expect((form.querySelector('details[data-section="more-fields"]') as HTMLDetailsElement).open).toBe(true);
    expect(JSON.parse(localStorage.getItem(SECTIONS_KEY)!)).toEqual({ station: true });
  });
});

describe('confirmations', () => {
  it('the card with its route, my card by route, and the others as check boxes', async () => {
    const { form, onSave } = await open({ fields: { LOTW_QSL_RCVD: 'V' } }, { beside: ['QRZ'], onConfirm: () => {} });
    const list = within(form).getByRole('list', { name: 'Potwierdzenia tej łączności' });
    expect((within(list).getByRole('checkbox', { name: 'LoTW: potwierdzona' }) as HTMLInputElement).checked).toBe(true);
    expect(within(list).getByText('zweryfikowana')).toBeTruthy();
    expect(within(list).queryByRole('combobox', { name: 'Karta otrzymana przez' })).toBeNull();
    expect(within(list).getByText('QRZ').closest('li')!.textContent).toContain('potwierdzona');
    expect(within(list).getByText('Plik QSL').closest('li')!.textContent).toContain('—');
    fireEvent.click(within(list).getByRole('checkbox', { name: 'Karta QSL: otrzymana' }));
    fireEvent.change(within(list).getByRole('combobox', { name: 'Karta otrzymana przez' }), { target: { value: 'B' } });
    fireEvent.change(within(list).getByRole('combobox', { name: 'Moja karta QSL' }), { target: { value: 'YD' } });
    fireEvent.click(within(list).getByRole('checkbox', { name: 'LoTW: potwierdzona' }));
    const confirm = within(form).getByRole('button', { name: 'Potwierdzenia…' }) as HTMLButtonElement;
    expect([confirm.disabled, confirm.title]).toEqual([true, 'Najpierw zapisz zmiany.']);
    expect(changedLabels(form)).toEqual([]);
    expect([...form.querySelectorAll('.confirmation-row.is-changed .confirm-name')].map((n) => n.textContent)).toEqual([
      'Karta QSL',
      'Moja karta',
      'LoTW',
    ]);
    save(form);
    await waitFor(() => expect(onSave).toHaveBeenCalled());
    expect(saved(onSave).fields).toEqual({ QSL_RCVD: 'Y', QSL_RCVD_VIA: 'B', QSL_SENT: 'Y', QSL_SENT_VIA: 'D', LOTW_QSL_RCVD: 'N' });
  });

  it('switching the card off clears its route', async () => {
    const { form, onSave } = await open({ fields: { QSL_RCVD: 'Y', QSL_RCVD_VIA: 'B' } });
    fireEvent.click(within(form).getByRole('checkbox', { name: 'Karta QSL: otrzymana' }));
    save(form);
    await waitFor(() => expect(onSave).toHaveBeenCalled());
    expect(saved(onSave).fields).toEqual({ QSL_RCVD: 'N' });
  });
});

describe('leaving and saving', () => {
  it('unchanged: cancel leaves at once; changed: Escape, cancel and a close request ask first', async () => {
    const { form, onCancel, onKeepEditing, rerender } = await open();
    fireEvent.click(within(form).getByRole('button', { name: 'Anuluj' }));
    expect(onCancel).toHaveBeenCalledTimes(1);
    type(box(form, 'QTH'), 'Bonn');
    fireEvent.keyDown(box(form, 'QTH'), { key: 'Escape' });
    expect(within(form).getByText('Odrzucić zmiany?')).toBeTruthy();
    fireEvent.keyDown(form, { key: 'Escape' });
    expect(within(form).queryByText('Odrzucić zmiany?')).toBeNull();
    expect(onKeepEditing).toHaveBeenCalledTimes(1);
    rerender({ closeRequested: true });
    fireEvent.click(within(form).getByRole('button', { name: 'Wróć do wpisu' }));
    expect(onKeepEditing).toHaveBeenCalledTimes(2);
    fireEvent.click(within(form).getByRole('button', { name: 'Anuluj' }));
    fireEvent.click(within(form).getByRole('button', { name: 'Odrzuć zmiany' }));
    expect(onCancel).toHaveBeenCalledTimes(2);
  });

  it('Ctrl+Enter saves; a failed save shows its text and keeps the copy; busy disables the form', async () => {
    const onSave = vi.fn(async () => {
      throw new Error('Kontakt zmienił się w międzyczasie.');
    });
    const { form, rerender } = await open({}, { onSave });
    type(box(form, 'QTH'), 'Bonn');
    fireEvent.keyDown(box(form, 'QTH'), { key: 'Enter', ctrlKey: true });
    expect((await within(form).findByRole('alert')).textContent).toBe('Kontakt zmienił się w międzyczasie.');
    expect(box(form, 'QTH').value).toBe('Bonn');
    rerender({ onSave, busy: true });
    expect(within(form).getByRole('button', { name: 'Zapisywanie…' })).toBeTruthy();
    expect(box(form, 'QTH').matches(':disabled')).toBe(true);
    await act(async () => {});
  });
});

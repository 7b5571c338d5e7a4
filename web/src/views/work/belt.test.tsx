// The belt's radio and antenna tiles on the work screen, fed with snapshot
// values, and the equipment editor in the profile dialog, against a
// scripted shell.
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

import { desktopRequest, resetBridgeForTest, type Run } from '../../bridge';
import type { PresetView, RigView } from '../../bridge/snapshot';
import { resetVocabularyForTest } from '../../bridge/work';
import { reloadLanguageForTest } from '../../i18n';
import type { ReferenceMarksReply, RotorView } from '../../generated/records';
import { byRequestKind, fixture, installFakeShell, requestsSent, settle, type FakeShell, type Handler } from '../../test-host';
import { withEquipment, type EquipmentSource, type Hardware } from './equipment';
import { ProfileDialog } from './profiles';
import { EMPTY_OPERATING, type Operating } from './workLogic';
import { WorkScreen } from './WorkScreen';
import { shellWrapper } from '../../hooks/shell';

const BANDS = [
  { name: '80m', low_hz: 3_500_000, high_hz: 3_800_000 },
  { name: '40m', low_hz: 7_000_000, high_hz: 7_300_000 },
  { name: '20m', low_hz: 14_000_000, high_hz: 14_350_000 },
];
const RADIOS = [
  {
    name: 'IC-7610',
    power: '100',
    antennas: [
      { name: 'A', bands: ['20m', '40m'] },
      { name: 'B', bands: [] },
    ],
  },
  { name: 'FT-817', power: '5', antennas: [{ name: 'Whip', bands: ['20m'] }] },
];
const STATION = { ...EMPTY_OPERATING, station_callsign: 'SP5ABC', band: '20m', mode: 'USB', frequency_hz: 14_074_000 };
const CONNECTED = fixture<RigView>({
  preferences: { enabled: true, tune: true, host: '127.0.0.1', port: 4532 },
  status: { polling: true, connected: true, frequency_hz: 14_074_000, rig_mode: 'USB', address: '192.168.1.9:4532' },
  daemon: null,
});

let shell: FakeShell;
let requests: Record<string, Handler>;
let sources: unknown;
const sent = (kind: string) => requestsSent(shell, kind);
const run: Run = (request) => desktopRequest(request);

beforeAll(async () => {
  await import('../../bridge/event');
});

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.setItem('korvale.language', 'en');
  reloadLanguageForTest();
  resetBridgeForTest();
  resetVocabularyForTest();
  sources = [];
  requests = {
    vocabulary: () => ({ bands: BANDS, modes: ['CW', 'SSB', 'USB'] }),
    rows: () => ({ total: 0, rows: [] }),
    contact_history: () => ({ count: 0, slots: [] }),
    set_operating: () => ({}),
    rig_tune: () => null,
    update_preset: () => ({}),
    save_equipment_preset: () => ({}),
  };
  shell = installFakeShell({
    logbooks: () => [{ id: 'main', name: 'Home', active: true }],
    equipment_sources: () => (typeof sources === 'function' ? (sources as () => unknown)() : sources),
    desktop_request: byRequestKind(() => requests),
  });
});

afterEach(() => {
  cleanup();
  shell.remove();
  vi.useRealTimers();
  localStorage.clear();
});

const screenProps = (operating: Operating) => ({
  visible: true,
  collection: 'col-1',
  device: 'dev-1',
  presets: [{ id: 'p1', name: 'Home', operating }],
  places: {},
  activity: { id: 'p1', name: 'Home' },
  deviceNames: {},
  listener: false,
  busy: false,
  version: 0,
  onDirty: () => {},
});

async function showBelt(operating: Operating, rig?: RigView) {
  const props = screenProps(operating);
  const view = render(
    <>
      <header className="station-belt" id="station-belt" />
      <WorkScreen {...props} operating={operating} rig={rig} />
    </>,
    { wrapper: shellWrapper(run) },
  );
  await settle(50);
  return {
    rerender: async (next: Operating, nextRig?: RigView) => {
      view.rerender(
        <>
          <header className="station-belt" id="station-belt" />
          <WorkScreen {...props} operating={next} rig={nextRig} />
        </>,
      );
      await settle(0);
    },
  };
}

const bandOf = (hz: number) => BANDS.find((b) => b.low_hz <= hz && hz <= b.high_hz)?.name ?? '';
const byName = (role: string, name: string | RegExp) => screen.getByRole(role, { name });
const frequency = () => byName('textbox', 'Frequency in MHz') as HTMLInputElement;
const optionTexts = (name: string) => [...(byName('combobox', name) as HTMLSelectElement).options].map((o) => o.textContent);

describe('the frequency', () => {
  it('reached by Tab its whole text is chosen, so a new one replaces it; a click leaves the caret where it falls', async () => {
    await showBelt({ ...STATION, frequency_hz: 14_220_000 });
    expect(frequency().value).toBe('14.220.00');
    act(() => frequency().focus());
    expect(frequency().value).toBe('14.220');
    expect([frequency().selectionStart, frequency().selectionEnd]).toEqual([0, 6]);
    act(() => frequency().blur());
    await settle(0);
    fireEvent.mouseDown(frequency());
    frequency().setSelectionRange(3, 3);
    act(() => frequency().focus());
    expect([frequency().selectionStart, frequency().selectionEnd]).not.toEqual([0, 6]);
  });

  it('one the back end refuses names no band, and is marked', async () => {
    await showBelt(STATION);
    fireEvent.change(frequency(), { target: { value: '2000000' } });
    await settle(0);
    expect([(byName('combobox', 'Band') as HTMLSelectElement).value, frequency().getAttribute('aria-invalid')]).toEqual(['', 'true']);
    fireEvent.change(frequency(), { target: { value: '7.030' } });
    await settle(0);
    expect([(byName('combobox', 'Band') as HTMLSelectElement).value, frequency().getAttribute('aria-invalid')]).toEqual(['40m', null]);
  });
});

describe('the radio tile', () => {
  it('a connected radio: its link, split, a typed frequency marked by hand, tuning by Enter and by mode', async () => {
    await showBelt(STATION, { ...CONNECTED, status: { ...CONNECTED.status, split: true, split_tx_hz: 14_079_000 } });
    expect(byName('img', 'Radio connected').getAttribute('title')).toBe(
      'Radio through rigctld (192.168.1.9:4532): 14.074.00 MHz USB. Band, frequency and mode come from the radio.',
    );
    expect(screen.getByText('SPLIT · TX 14.079.00').getAttribute('title')).toBe(
      'Split: receive on VFO A, transmit on VFO B. The contact keeps both frequencies.',
    );
    expect(screen.queryByText('by hand')).toBeNull();

    fireEvent.focus(frequency());
    fireEvent.change(frequency(), { target: { value: '14.2' } });
    // not while typing
    expect(screen.queryByText('by hand')).toBeNull();
    fireEvent.keyDown(frequency(), { key: 'Enter' });
    fireEvent.blur(frequency());
    await settle(0);
    expect(sent('rig_tune')).toEqual([{ command: 'rig_tune', frequency_hz: 14_200_000 }]);
    expect(frequency().value).toBe('14.200.00');
    expect(screen.getByText('by hand').getAttribute('title')).toBe(
      'The typed frequency differs from the radio (14.074.00 MHz). The contact is saved with the typed one.',
    );

    fireEvent.change(byName('combobox', 'Mode'), { target: { value: 'CW' } });
    await settle(0);
    expect(sent('rig_tune')[1]).toEqual({ command: 'rig_tune', mode: 'CW' });
  });

  // The transmit frequency is read beside the main one, so it is written as
  // finely: 14,077,500 Hz is not 14.078.
  it.each([
    [14_074_000, 14_077_500, '14.074.00', 'SPLIT · TX 14.077.50'],
    [14_074_000, 14_074_010, '14.074.00', 'SPLIT · TX 14.074.01'],
    [7_010_250, 7_012_000, '7.010.25', 'SPLIT · TX 7.012.00'],
  ])('a radio on %i Hz sending on %i Hz shows %s and %s', async (rx, tx, main, split) => {
    const operating = { ...STATION, band: bandOf(rx), frequency_hz: rx };
    await showBelt(operating, { ...CONNECTED, status: { ...CONNECTED.status, frequency_hz: rx, split: true, split_tx_hz: tx } });
    expect(frequency().value).toBe(main);
    expect(screen.getByText(split)).toBeTruthy();
  });

  it('a refused tune shows its text on the screen and leaves the belt as it is', async () => {
    requests.rig_tune = () => {
      throw 'Radio not connected.';
    };
    await showBelt(STATION, CONNECTED);
    fireEvent.focus(frequency());
    fireEvent.change(frequency(), { target: { value: '14.1' } });
    fireEvent.keyDown(frequency(), { key: 'Enter' });
    fireEvent.blur(frequency());
    await settle(0);
    expect(screen.getByRole('alert').textContent).toContain('Radio not connected.');
    expect(frequency().value).toBe('14.100.00');
  });

  it('a tune rigctld has not confirmed yet is told as sent, not as failed, until one is confirmed', async () => {
    const late = 'Sent to the radio, but rigctld has not confirmed it yet. The frequency and mode show as the radio reports them.';
    const replies = [
      { confirmed: false, message: late },
      { confirmed: true, message: null },
    ];
    requests.rig_tune = () => replies.shift();
    await showBelt(STATION, CONNECTED);
    const tune = async (mhz: string) => {
      fireEvent.focus(frequency());
      fireEvent.change(frequency(), { target: { value: mhz } });
      fireEvent.keyDown(frequency(), { key: 'Enter' });
      fireEvent.blur(frequency());
      await settle(0);
    };
    await tune('14.1');
    const note = screen.getByText(late).closest('.page-message');
    expect([note?.className, note?.getAttribute('role')]).toEqual(['page-message notice work-sent', 'status']);
    expect(screen.queryByRole('alert')).toBeNull();
    await tune('14.2');
    expect(sent('rig_tune')).toHaveLength(2);
    expect(screen.queryByText(late)).toBeNull();
  });

  it('a turn rotctld has not confirmed yet is told as sent, not as failed', async () => {
    const late = 'The turn to 90° was sent, but rotctld has not confirmed it yet. The position shows as the rotator reports it.';
    requests.rotor_turn = () => ({ confirmed: false, message: late });
    const rotor = fixture<RotorView>({
      preferences: { enabled: true, host: '127.0.0.1', port: 4533, antennas: [] },
      status: { polling: true, connected: true, azimuth: 10 },
      launch: null,
      daemon: null,
    });
    render(
      <>
        <header className="station-belt" id="station-belt" />
        <WorkScreen {...screenProps(STATION)} operating={STATION} rig={CONNECTED} rotor={rotor} />
      </>,
      { wrapper: shellWrapper(run) },
    );
    await settle(50);
    const heading = byName('textbox', 'Antenna heading');
    fireEvent.focus(heading);
    fireEvent.change(heading, { target: { value: '90' } });
    fireEvent.keyDown(heading, { key: 'Enter' });
    await settle(0);
    expect(sent('rotor_turn')).toEqual([{ command: 'rotor_turn', bearing: 90 }]);
    expect(screen.getByText(late).closest('.page-message')?.className).toBe('page-message notice work-sent');
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it.each([
    ['the daemon’s message', { message: 'rigctld ended with code 1' }, {}, 'rigctld ended with code 1', 'rig-link lost'],
    ['the status error', null, { error: 'Connection refused' }, 'Connection refused', 'rig-link lost error'],
    ['connecting', null, {}, 'Connecting to rigctld (127.0.0.1:4532)…', 'rig-link lost'],
  ])('a radio not connected shows %s and is not tuned', async (_, daemon, status, tip, classes) => {
    await showBelt(STATION, fixture<RigView>({ ...CONNECTED, daemon, status: { polling: true, connected: false, ...status } }));
    const link = byName('img', 'Radio not connected');
    expect([link.getAttribute('title'), link.className]).toEqual([tip, classes]);
    fireEvent.focus(frequency());
    fireEvent.change(frequency(), { target: { value: '14.1' } });
    fireEvent.keyDown(frequency(), { key: 'Enter' });
    await settle(0);
    expect(sent('rig_tune')).toEqual([]);
    expect(screen.getByText('by hand').getAttribute('title')).toBe('You type the band and frequency by hand: the radio does not give them over CAT.');
  });

  it('by hand the badge shows the age from 30 minutes on, and taking the band controls clears it', async () => {
    await showBelt(STATION);
    await settle(29 * 60_000);
    expect(screen.getByText('by hand').className).toBe('badge');
    await settle(2 * 60_000);
    const badge = screen.getByText(/^by hand · /);
    expect(badge.textContent).toBe('by hand · 31 min');
    expect(badge.getAttribute('title')).toBe(
      'Band and frequency typed by hand 31 min ago. Check the radio is still there — clicking into the field clears the reminder.',
    );
    expect(byName('group', 'Band and frequency').classList.contains('stale')).toBe(true);
    await settle(120 * 60_000);
    expect(screen.getByText(/^by hand · /).textContent).toBe('by hand · 2 h');
    fireEvent.focus(byName('combobox', 'Band'));
    await settle(0);
    expect(screen.getByText('by hand').className).toBe('badge');
    expect(byName('group', 'Band and frequency').classList.contains('stale')).toBe(false);
  });
});

describe('the equipment on the belt', () => {
  const equipped = withEquipment({ ...STATION, mode: 'CW', frequency_hz: 14_030_000 }, RADIOS);

  it('lists the radios; another radio brings its power and antenna, and the settings follow', async () => {
    await showBelt(equipped);
    expect(optionTexts('Choose transceiver')).toEqual(['IC-7610', 'FT-817']);
    // two antennas serve 20 m and none was chosen yet
    expect(optionTexts('Choose an antenna')).toEqual(['Auto · ?', 'A', 'B']);
    expect(screen.getByText('Choose an antenna', { selector: '.belt-note' })).toBeTruthy();
    expect(byName('textbox', 'Antenna').closest('[title]')?.getAttribute('title')).toBe('Several antennas match this band. Select one manually.');

    fireEvent.change(byName('combobox', 'Choose transceiver'), { target: { value: 'FT-817' } });
    await settle(0);
    expect((byName('textbox', 'Power') as HTMLInputElement).value).toBe('5');
    expect((byName('textbox', 'Antenna') as HTMLInputElement).value).toBe('Whip');
    expect(optionTexts('Choose an antenna')).toEqual(['Auto · Whip', 'Whip']);
    await settle(450);
    expect(sent('set_operating').at(-1)?.operating).toMatchObject({ my_rig: 'FT-817', tx_pwr: '5', my_antenna: 'Whip', antenna_manual: false });
  });

  it('the antenna follows the band; a manual choice is marked and remembered for the radio and band', async () => {
    await showBelt(equipped);
    fireEvent.change(byName('combobox', 'Band'), { target: { value: '80m' } });
    await settle(0);
    expect((byName('textbox', 'Antenna') as HTMLInputElement).value).toBe('B');
    fireEvent.change(byName('combobox', 'Band'), { target: { value: '20m' } });
    await settle(0);
    expect((byName('textbox', 'Antenna') as HTMLInputElement).value).toBe('');

    fireEvent.change(byName('combobox', 'Choose an antenna'), { target: { value: 'A' } });
    await settle(0);
    expect(byName('group', 'Antenna').querySelector('.caption')?.textContent).toBe('Antenna · by hand');
    expect(JSON.parse(localStorage.getItem('korvale.bandAntennas')!)).toEqual({ 'ic-7610|20m': 'A' });
    fireEvent.change(byName('combobox', 'Choose an antenna'), { target: { value: '__auto__' } });
    await settle(0);
    expect(optionTexts('Choose an antenna')[0]).toBe('Auto · ?');
    expect(localStorage.getItem('korvale.bandAntennas')).toBe('{}');
  });

  it('the echo of its own settings does not undo a power typed since', async () => {
    requests.set_operating = (r) => r.operating;
    const view = await showBelt(equipped);
    const power = byName('textbox', 'Power') as HTMLInputElement;
    fireEvent.change(power, { target: { value: '50' } });
    await settle(450);
    const echoed = sent('set_operating')[0].operating as Operating;
    fireEvent.change(power, { target: { value: '500' } });
    power.blur();
    await view.rerender(echoed);
    expect(power.value).toBe('500');
    // a change from elsewhere is taken
    await view.rerender({ ...echoed, tx_pwr: '10' });
    expect(power.value).toBe('10');
  });
});

describe('the profile equipment editor', () => {
  const HARDWARE: Hardware = {
    rig: { enabled: true, host: '127.0.0.1', port: 4532 },
    rig_launch: [],
    rotor: { enabled: false, host: '127.0.0.1', port: 4533 },
    rotor_launch: null,
  };
  const source = (logbook: string, profile: string, name: string, more: Partial<EquipmentSource> = {}): EquipmentSource => ({
    logbook,
    logbook_name: logbook === 'main' ? 'Home' : 'Club',
    profile,
    profile_name: name,
    equipment: [],
    tx_pwr: '',
    my_antenna: '',
    hardware: HARDWARE,
    ...more,
  });

  async function showDialog(operating: Operating = { ...STATION, tx_pwr: '100', my_antenna: 'Dipole' }) {
    const preset: PresetView = { id: 'p1', name: 'Home', operating };
    const onClose = vi.fn();
    render(
      <ProfileDialog
        id="p1"
        presets={[preset]}
        operating={operating}
        activity={{ id: 'p1', name: 'Home' }}
        places={{}}
        device="dev-1"
        deviceNames={{}}
        listener={false}
        busy={false}
        onClose={onClose}
      />,
      { wrapper: shellWrapper(run) },
    );
    await settle(0);
    const dialog = within(screen.getByRole('region', { name: 'Profile equipment' }));
    return { dialog, onClose, save: () => fireEvent.click(screen.getByRole('button', { name: /Save changes/ })) };
  }

  it('two radios with antennas by band, saved with the first as the default', async () => {
    const { dialog, save } = await showDialog();
    // without radios the plain fields stand
    expect((dialog.getByRole('textbox', { name: 'My antenna' }) as HTMLInputElement).value).toBe('Dipole');
    fireEvent.click(dialog.getByRole('button', { name: '+ Add transceiver' }));
    fireEvent.change(dialog.getByRole('textbox', { name: 'Transceiver 1' }), { target: { value: 'IC-7610 ' } });
    expect((dialog.getByRole('textbox', { name: 'Power of transceiver 1' }) as HTMLInputElement).value).toBe('100');
    fireEvent.change(dialog.getByRole('textbox', { name: 'Power of transceiver 1' }), { target: { value: '1x' } });
    expect((dialog.getByRole('textbox', { name: 'Power of transceiver 1' }) as HTMLInputElement).value).toBe('100');
    fireEvent.click(dialog.getByRole('button', { name: '+ Add antenna' }));
    fireEvent.change(dialog.getByRole('combobox', { name: 'Antenna 1 of transceiver 1' }), { target: { value: 'A' } });
    fireEvent.click(dialog.getByRole('button', { name: 'Bands of antenna A' }));
    const picker = within(dialog.getByRole('group', { name: 'Bands of antenna A' }));
    fireEvent.click(picker.getByRole('button', { name: '20m' }));
    fireEvent.click(picker.getByRole('button', { name: '40m' }));
    fireEvent.click(picker.getByRole('button', { name: '40m' }));
    expect(picker.getByRole('button', { name: '20m' }).getAttribute('aria-pressed')).toBe('true');
    fireEvent.click(dialog.getByRole('button', { name: '+ Add antenna' }));
    fireEvent.change(dialog.getByRole('combobox', { name: 'Antenna 2 of transceiver 1' }), { target: { value: 'B' } });
    fireEvent.click(dialog.getByRole('button', { name: '+ Add antenna' }));
    fireEvent.click(dialog.getByRole('button', { name: 'Remove antenna 3 of transceiver 1' }));
    expect(dialog.getByText('A · B')).toBeTruthy();

    fireEvent.click(dialog.getByRole('button', { name: '+ Add transceiver' }));
    // adding opens the new radio and closes the other one
    expect(dialog.queryByRole('combobox', { name: 'Antenna 1 of transceiver 1' })).toBeNull();
    fireEvent.change(dialog.getByRole('textbox', { name: 'Transceiver 2' }), { target: { value: 'FT-817' } });
    fireEvent.change(dialog.getByRole('textbox', { name: 'Power of transceiver 2' }), { target: { value: '5,5' } });
    save();
    await settle(0);
    const [request] = sent('update_preset');
    expect(request.operating).toMatchObject({
      equipment: [
        {
          name: 'IC-7610',
          power: '100',
          antennas: [
            { name: 'A', bands: ['20m'] },
            { name: 'B', bands: [] },
          ],
        },
        { name: 'FT-817', power: '5.5', antennas: [] },
      ],
      rig_choices: ['IC-7610', 'FT-817'],
      my_rig: 'IC-7610',
      tx_pwr: '100',
      my_antenna: '',
    });
    expect(sent('save_equipment_preset')).toEqual([]);
  });

  it('copies another profile’s equipment and connections, and saves them together', async () => {
    sources = [
      source('main', 'p1', 'Home'),
      source('main', 'p2', 'Park', { equipment: [RADIOS[1]] }),
      source('club', 'p9', 'Contest', { tx_pwr: '400', my_antenna: 'Yagi' }),
    ];
    const { dialog, save } = await showDialog();
    fireEvent.click(dialog.getByRole('button', { name: 'Copy configuration' }));
    expect(dialog.getByText('Loading…')).toBeTruthy();
    await settle(0);
    const select = dialog.getByRole('combobox', { name: 'From logbook and profile' }) as HTMLSelectElement;
    expect([...select.querySelectorAll('optgroup')].map((g) => [g.label, [...g.children].map((o) => o.textContent)])).toEqual([
      ['Home', ['Park']],
      ['Club', ['Contest']],
    ]);
    expect(select.value).toBe('main:p2');
    expect(dialog.getByText('FT-817 · 5 W · Whip (20m)')).toBeTruthy();
    fireEvent.change(select, { target: { value: 'club:p9' } });
    expect(dialog.getByText('400 W · Yagi')).toBeTruthy();
    fireEvent.change(select, { target: { value: 'main:p2' } });
    fireEvent.click(dialog.getByRole('checkbox', { name: 'Also replace local CAT and rotator settings' }));
    expect(dialog.getByText('CAT: on · 127.0.0.1:4532')).toBeTruthy();
    fireEvent.click(dialog.getByRole('button', { name: 'Use in profile' }));

    expect((dialog.getByRole('textbox', { name: 'Transceiver 1' }) as HTMLInputElement).value).toBe('FT-817');
    expect(dialog.getByText('CAT and rotator settings will be copied when the profile is saved.')).toBeTruthy();
    save();
    await settle(0);
    expect(sent('update_preset')).toEqual([]);
    const [request] = sent('save_equipment_preset');
    expect(request).toMatchObject({ id: 'p1', name: 'Home', hardware: HARDWARE });
    expect(request.operating).toMatchObject({ equipment: [RADIOS[1]], my_rig: 'FT-817', tx_pwr: '5' });
  });

  it('skipping the connections saves the copied equipment alone; cancelling with them held asks first', async () => {
    sources = [source('main', 'p2', 'Park', { equipment: [RADIOS[0]] })];
    const { dialog, save } = await showDialog();
    fireEvent.click(dialog.getByRole('button', { name: 'Copy configuration' }));
    await settle(0);
    fireEvent.click(dialog.getByRole('checkbox', { name: 'Also replace local CAT and rotator settings' }));
    fireEvent.click(dialog.getByRole('button', { name: 'Use in profile' }));
    fireEvent.click(screen.getByRole('button', { name: /^Cancel/ }));
    expect(screen.getByRole('group', { name: 'Discard changes?' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Back to the entry' }));
    fireEvent.click(dialog.getByRole('button', { name: 'Skip connections' }));
    save();
    await settle(0);
    expect(sent('save_equipment_preset')).toEqual([]);
    expect(sent('update_preset')[0].operating).toMatchObject({ equipment: [RADIOS[0]] });
  });

  it.each([
    ['no other profile', () => [source('main', 'p1', 'Home')], 'No other profiles on this computer.'],
    [
      'a refusal',
      () => {
        throw 'logbooks unavailable';
      },
      'logbooks unavailable',
    ],
  ])('with %s the panel says so and offers nothing to use', async (_, answer, text) => {
    sources = answer;
    const { dialog } = await showDialog();
    fireEvent.click(dialog.getByRole('button', { name: 'Copy configuration' }));
    await settle(0);
    expect(dialog.getByText(text)).toBeTruthy();
    expect(dialog.getByRole('button', { name: 'Use in profile' })).toHaveProperty('disabled', true);
    fireEvent.click(dialog.getByRole('button', { name: 'Cancel' }));
    expect(dialog.queryByRole('group', { name: 'Copy configuration' })).toBeNull();
  });

  it('a profile with equipment opens with its first radio in use', async () => {
    const { dialog, save } = await showDialog({ ...withEquipment(STATION, RADIOS), my_rig: 'FT-817', tx_pwr: '5', antenna_manual: true });
    expect((dialog.getByRole('textbox', { name: 'Transceiver 2' }) as HTMLInputElement).value).toBe('FT-817');
    expect(dialog.getByText('A · B')).toBeTruthy();
    save();
    await settle(0);
    expect(sent('update_preset')[0].operating).toMatchObject({ my_rig: 'IC-7610', tx_pwr: '100', antenna_manual: false });
  });
});

describe('the activation counters', () => {
  it('count today’s contacts of each own reference, with a bar towards a target; a profile without references has none', async () => {
    requests.reference_marks = () =>
      fixture<ReferenceMarksReply>({
        marks: [],
        programs: [],
        activation: [
          { program: 'POTA', code: 'SP-0001', count: 4, target: 10 },
          { program: 'SOTA', code: 'SOTA-SP/BZ-001', count: 12, target: 10 },
          { program: 'WWFF', code: 'SPFF-0002', count: 3, target: null },
        ],
      });
    const own = (program: string, code: string) => ({ program, code, side: 'local' as const });
    const view = await showBelt({
      ...STATION,
      references: [
        own('POTA', 'SP-0001'),
        own('SOTA', 'SOTA-SP/BZ-001'),
        own('WWFF', 'SPFF-0002'),
        own('WCA', 'SP-00123'),
        { program: 'POTA', code: 'DL-0002', side: 'remote' },
      ],
    });
    await settle(300);
    expect(sent('reference_marks').at(-1)).toMatchObject({
      own: [own('POTA', 'SP-0001'), own('SOTA', 'SOTA-SP/BZ-001'), own('WWFF', 'SPFF-0002'), own('WCA', 'SP-00123')],
    });
    const group = byName('group', 'Activation counters');
    const entries = [...group.querySelectorAll<HTMLElement>('.activation')];
    expect(entries.map((e) => e.textContent)).toEqual([
      'POTA SP-00014/10 QSOs today',
      'SOTA-SP/BZ-00112/10 QSOs today',
      'WWFF SPFF-00023 QSOs today',
      'WCA SP-001230 QSOs today',
    ]);
    expect(entries.map((e) => e.classList.contains('done'))).toEqual([false, true, false, false]);
    expect(entries.map((e) => e.querySelector<HTMLElement>('.activation-fill')?.style.width ?? null)).toEqual(['40%', '100%', null, null]);
    expect(entries[0].title).toBe('Contacts from this reference today (UTC)');
    await view.rerender({ ...STATION, references: [] });
    expect(screen.queryByRole('group', { name: 'Activation counters' })).toBeNull();
  });
});

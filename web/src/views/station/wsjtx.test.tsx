import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { reloadLanguageForTest } from '../../i18n';
import { WsjtxSettings } from './WsjtxSettings';
import { refusedLine, statusLine, type WsjtxView } from './wsjtx';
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

const view = (preferences: Partial<WsjtxView['preferences']> = {}, status: Partial<WsjtxView['status']> = {}): WsjtxView => ({
  preferences: { enabled: false, port: 2237, multicast: '', ...preferences },
  status: {
    listening: false,
    client: null,
    version: null,
    heard_at: null,
    logged: 0,
    duplicates: 0,
    last: null,
    error: null,
    connection: 'none',
    refused: 0,
    refused_from: null,
    refused_local: false,
    not_joined: null,
    ...status,
  },
});

function setUp(wsjtx: WsjtxView, run = vi.fn().mockResolvedValue(null)) {
  const result = render(<WsjtxSettings wsjtx={wsjtx} busy={false} />, { wrapper: shellWrapper(run) });
  return { run, rerender: (next: WsjtxView) => result.rerender(<WsjtxSettings wsjtx={next} busy={false} />) };
}

const portField = () => screen.getByRole('textbox', { name: 'UDP port' });
const groupField = () => screen.getByRole('textbox', { name: 'Multicast address (optional)' });

describe('WSJT-X settings', () => {
  it('the switch sends the whole settings with the new flag, and the hint names the address WSJT-X sends to', () => {
    pickLanguage('en');
    const { run, rerender } = setUp(view({ port: 2238 }));
    const jtdx = 'In JTDX also tick “Send logged QSO ADIF data”: without it JTDX announces contacts but does not send them.';
    expect(screen.getByText(`In WSJT-X: Settings → Reporting → UDP Server 127.0.0.1, port 2238. ${jtdx}`)).toBeTruthy();
    fireEvent.click(screen.getByRole('switch', { name: /Receive contacts from WSJT-X/ }));
    expect(run).toHaveBeenCalledWith({ command: 'wsjtx', preferences: { enabled: true, port: 2238, multicast: '' } });
    rerender(view({ multicast: '239.255.0.1' }));
    expect(screen.getByText(`In WSJT-X: Settings → Reporting → UDP Server 239.255.0.1, port 2237. ${jtdx}`)).toBeTruthy();
  });

  it('names the JTDX setting in Polish too, from the start', () => {
    pickLanguage('pl');
    setUp(view());
    expect(
      screen.getByText(
        'W WSJT-X: Settings → Reporting → UDP Server 127.0.0.1, port 2237. W JTDX zaznacz też „Send logged QSO ADIF data”: bez tego JTDX zgłasza łączności, ale ich nie przesyła.',
      ),
    ).toBeTruthy();
  });

  it('port 1023 shows the range and sends nothing; 2238 with the same group is sent once', () => {
    pickLanguage('en');
    const { run } = setUp(view({ enabled: true, multicast: '239.1.1.1' }));
    fireEvent.change(portField(), { target: { value: '1023' } });
    fireEvent.blur(portField());
    expect(screen.getByText('Port: a number from 1024 to 65535.')).toBeTruthy();
    expect(run).not.toHaveBeenCalled();

    fireEvent.change(portField(), { target: { value: '22x38' } });
    expect((portField() as HTMLInputElement).value).toBe('2238');
    fireEvent.keyDown(portField(), { key: 'Enter' });
    fireEvent.blur(portField());
    fireEvent.change(groupField(), { target: { value: ' 239.1.1.1 ' } });
    fireEvent.blur(groupField());
    expect(run).toHaveBeenCalledTimes(1);
    expect(run).toHaveBeenCalledWith({ command: 'wsjtx', preferences: { enabled: true, port: 2238, multicast: '239.1.1.1' } });
    expect(screen.queryByText('Port: a number from 1024 to 65535.')).toBeNull();
  });

  it('a refused pair can be sent again, and saved values from outside replace the typing', async () => {
    pickLanguage('en');
    const run = vi.fn().mockRejectedValueOnce(new Error('held')).mockResolvedValue(null);
    const { rerender } = setUp(view(), run);
    fireEvent.change(portField(), { target: { value: '2240' } });
    await act(async () => {
      fireEvent.blur(portField());
    });
    await act(async () => {
      fireEvent.blur(portField());
    });
    expect(run).toHaveBeenCalledTimes(2);
    rerender(view({ port: 2250, multicast: '224.0.0.1' }));
    expect((portField() as HTMLInputElement).value).toBe('2250');
    expect((groupField() as HTMLInputElement).value).toBe('224.0.0.1');
  });

  it('shows the status only while enabled', () => {
    pickLanguage('en');
    const { rerender } = setUp(view({}, { error: 'cannot listen' }));
    expect(screen.queryByRole('status')).toBeNull();
    rerender(view({ enabled: true }, { listening: true, error: 'cannot listen on UDP port 2237; another program holds it' }));
    expect(screen.getByRole('status').textContent).toBe('cannot listen on UDP port 2237; another program holds it');
    expect(screen.getByRole('status').className).toBe('warning');
  });
});

describe('the status line', () => {
  it.each([
    ['nothing heard yet', {}, 'pl', 'Nasłuch włączony. Czekam na sygnał z programu cyfrowego.'],
    ['nothing heard yet', {}, 'en', 'Listening. Waiting to hear from the digital-mode program.'],
    [
      'a contact and duplicates',
      { client: 'WSJT-X', version: '2.6.1', heard_at: 0, logged: 3, last: 'SP9XYZ · 20m · FT8', duplicates: 2, connection: 'connected' },
      'en',
      `Connected: WSJT-X 2.6.1 · last heard ${new Date(0).toLocaleString('en-GB')} · Received: 3, last SP9XYZ · 20m · FT8 · duplicates skipped: 2`,
    ],
    [
      'a client without a version',
      { client: 'JTDX', heard_at: 60, logged: 1, last: 'DL1ABC · 40m · FT4', connection: 'connected' },
      'pl',
      `Połączono: JTDX · ostatni sygnał ${new Date(60000).toLocaleString('pl-PL')} · Odebrano: 1, ostatnia DL1ABC · 40m · FT4`,
    ],
    [
      'a program heard before its heartbeat named it',
      { heard_at: 60, connection: 'connected' },
      'en',
      `Connected · last heard ${new Date(60000).toLocaleString('en-GB')}`,
    ],
    [
      'a program that said it closes',
      { client: 'WSJT-X', version: '2.6.1', heard_at: 60, logged: 1, last: 'DL1ABC · 40m · FT4', connection: 'closed' },
      'en',
      `WSJT-X closed · last heard ${new Date(60000).toLocaleString('en-GB')} · Received: 1, last DL1ABC · 40m · FT4`,
    ],
    [
      'a program killed, or whose computer left the network',
      { client: 'WSJT-X', version: '2.6.1', heard_at: 60, connection: 'silent' },
      'pl',
      `Brak sygnału z WSJT-X od ${new Date(60000).toLocaleString('pl-PL')}`,
    ],
    [
      'silence from a program never named',
      { heard_at: 60, connection: 'silent' },
      'en',
      `Nothing heard since ${new Date(60000).toLocaleString('en-GB')}`,
    ],
  ] as const)('%s (%s)', (_what, status, language, expected) => {
    pickLanguage(language);
    expect(statusLine(view({ enabled: true }, { listening: true, ...status }).status)).toEqual({ text: expected, warning: false });
  });
});

describe('datagrams refused for the address they came to', () => {
  it('tell what to set on the computer that sent them, in the status and in the settings', () => {
    pickLanguage('en');
    const refused = { listening: true, refused: 3, refused_from: '192.168.1.20' };
    expect(refusedLine(view({}, refused).status, ' 239.255.0.1 ')).toBe(
      'Refused data from 192.168.1.20: it came to this computer’s address, and from the network only the multicast group is received. On 192.168.1.20, set UDP Server 239.255.0.1 in WSJT-X or JTDX (Settings → Reporting) and tick that computer’s network card under “Outgoing interfaces”.',
    );
    expect(refusedLine(view().status, '239.255.0.1')).toBeNull();

    const { rerender } = setUp(view({ multicast: '239.255.0.1' }, refused));
    expect(screen.queryByText(/^Refused data from/)).toBeNull();
    rerender(view({ enabled: true, multicast: '239.255.0.1' }, refused));
    expect(screen.getByText(/^Refused data from 192\.168\.1\.20/).className).toBe('warning');
    expect(
      screen.getByText(
        'WSJT-X or JTDX on another computer reaches this one only through a multicast group: set the group’s address here, for example 239.255.0.1, and on that computer, in Settings → Reporting, the same address as UDP Server, with its network card ticked under “Outgoing interfaces”.',
      ),
    ).toBeTruthy();
  });

  it('are told in Polish too', () => {
    pickLanguage('pl');
    expect(refusedLine(view({}, { refused: 1, refused_from: '10.0.0.7' }).status, '239.255.0.1')).toBe(
      'Odrzucono dane z 10.0.0.7: przyszły na adres tego komputera, a z sieci odbierana jest tylko grupa multicast. Na komputerze 10.0.0.7 ustaw w WSJT-X lub JTDX (Settings → Reporting) UDP Server 239.255.0.1 i zaznacz w „Outgoing interfaces” jego kartę sieciową.',
    );
  });

  it.each([
    [
      'en',
      'Refused data from this computer (192.168.1.5): it came to its network address, and from the network only the multicast group is received. On this computer, set UDP Server 239.255.0.1 or 127.0.0.1 in WSJT-X or JTDX (Settings → Reporting).',
    ],
    [
      'pl',
      'Odrzucono dane z tego komputera (192.168.1.5): przyszły na jego adres w sieci, a z sieci odbierana jest tylko grupa multicast. Na tym komputerze ustaw w WSJT-X lub JTDX (Settings → Reporting) UDP Server 239.255.0.1 albo 127.0.0.1.',
    ],
  ] as const)('from this computer name it as this computer (%s)', (language, expected) => {
    pickLanguage(language);
    const status = view({}, { refused: 2, refused_from: '192.168.1.5', refused_local: true }).status;
    expect(refusedLine(status, '239.255.0.1')).toBe(expected);
  });

  it('go from the settings once the sender is heard right, and interfaces the group cannot be joined on are told', () => {
    pickLanguage('en');
    const refused = { listening: true, refused: 1, refused_from: '10.0.0.7' };
    const { rerender } = setUp(view({ enabled: true, multicast: '239.255.0.1' }, refused));
    expect(screen.getByText(/^Refused data from 10\.0\.0\.7/)).toBeTruthy();
    const joined = 'cannot join the group 239.255.0.1 on the interfaces eth1, so nothing that comes through them is heard';
    rerender(view({ enabled: true, multicast: '239.255.0.1' }, { listening: true, not_joined: joined }));
    expect(screen.queryByText(/^Refused data/)).toBeNull();
    expect(screen.getByText(joined).className).toBe('warning');
  });
});

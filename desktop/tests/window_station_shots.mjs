// Takes the settings screen's digital-mode listener from the real window
// under Xvfb, in both languages and themes, after a heartbeat and a logged
// contact sent to the port the test chose on loopback, and the callsign
// directories section beside it; then the export
// packages screen with the preview of that contact's package. Run by
// window_shots.sh inside xvfb-run, whose server writes its screen
// to KORVALE_SCREEN (Xvfb -fbdir).
//   node --experimental-websocket window_station_shots.mjs BINARY SCRATCH_FOLDER SHOTS_FOLDER
import { createSocket } from 'node:dgram';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';

import { invoke, launchWindow, settled, shootInThemes, sleep } from './inspector.mjs';

const [binary, scratch, shots] = process.argv.slice(2);
const screen = process.env.KORVALE_SCREEN;
if (!binary || !scratch || !shots || !screen) throw new Error('usage: window_station_shots.mjs BINARY SCRATCH SHOTS, with KORVALE_SCREEN');
mkdirSync(shots, { recursive: true });
const env = { XDG_CONFIG_HOME: join(scratch, 'config'), GTK_USE_PORTAL: '0' };

const freePort = () =>
  new Promise((resolve) => {
    const s = createSocket('udp4');
    s.bind(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
const u32 = (v) => {
  const b = Buffer.alloc(4);
  b.writeUInt32BE(v);
  return b;
};
const text = (s) => Buffer.concat([u32(Buffer.byteLength(s)), Buffer.from(s, 'utf8')]);
const head = (type) => Buffer.concat([u32(0xadbccbda), u32(2), u32(type), text('WSJT-X')]);
const field = (name, value) => `<${name}:${Buffer.byteLength(value)}>${value} `;
const adif =
  '<eoh>\n' +
  field('call', 'SP9XYZ') +
  field('mode', 'FT8') +
  field('qso_date', '20240501') +
  field('time_on', '101500') +
  field('band', '20m') +
  field('station_callsign', 'SP5ME') +
  '<eor>\n';
const send = (bytes, port) =>
  new Promise((resolve, reject) => {
    const s = createSocket('udp4');
    s.send(bytes, port, '127.0.0.1', (e) => {
      s.close();
      if (e) reject(e);
      else resolve();
    });
  });

const window = await launchWindow(binary, join(scratch, 'data'), env);
const { until, evaluate, stop } = window;
const themes = (name) => shootInThemes(window, screen, shots, name);
try {
  await until('Welcome', () => evaluate("!!document.querySelector('.welcome button[type=submit]')"), 120);
  await evaluate("document.querySelector('.welcome button[type=submit]').click(); true");
  await until('the work screen', () => evaluate("!!document.querySelector('.app-shell[data-screen=\"praca\"] .logbook-button')"), 120);
  const logbook = await settled(window, `${invoke('logbooks')}.then((list) => list.find((l) => l.active).id)`);
  const request = (r) => settled(window, invoke('desktop_request', { logbook, request: r }));
  const snapshot = await request({ command: 'snapshot' });
  await request({ command: 'set_operating', operating: { ...snapshot.operating, station_callsign: 'SP5ME' } });
  const port = await freePort();
  await request({ command: 'wsjtx', preferences: { enabled: true, port, multicast: '' } });
  await send(Buffer.concat([head(0), u32(3), text('2.6.1'), text('')]), port);
  await send(Buffer.concat([head(12), text(adif)]), port);
  await until('the contact logged', async () => (await request({ command: 'snapshot' })).wsjtx.status.logged === 1, 60);
  for (const language of ['pl', 'en']) {
    await evaluate(`localStorage.setItem('korvale.language', '${language}'); localStorage.setItem('korvale.seenVersion', '999.0.0'); sessionStorage.setItem('korvale.language.reopen', 'settings'); location.reload(); true`);
    await sleep(1000);
    await until(`the listener section in ${language}`, () =>
      evaluate(`document.documentElement.lang === '${language}' && !!document.querySelector('#settings-wsjtx [role=status]')`), 120);
    await evaluate("document.querySelector('#settings-wsjtx details').open = true; document.querySelector('#settings-wsjtx').scrollIntoView({ block: 'start' }); true");
    await themes(`window-settings-wsjtx-${language}`);
    await evaluate("document.querySelector('#settings-lookup').scrollIntoView({ block: 'start' }); true");
    await until(`the directories section in ${language}`, () => evaluate("!!document.querySelector('#settings-lookup button')"), 60);
    await themes(`window-settings-lookup-${language}`);
  }
  for (const language of ['pl', 'en']) {
    await evaluate(`localStorage.setItem('korvale.language', '${language}'); sessionStorage.setItem('korvale.language.reopen', 'export'); location.reload(); true`);
    await sleep(1000);
    await until(`the export screen in ${language}`, () =>
      evaluate(`document.documentElement.lang === '${language}' && !!document.querySelector('.export-packages .actions button.primary:not(:disabled)')`), 120);
    await evaluate("document.querySelector('.export-packages .actions button.primary').click(); true");
    await until(`the package preview in ${language}`, () => evaluate("!!document.querySelector('.export-packages .export-preview h3')"), 60);
    await themes(`window-export-${language}`);
  }
} finally {
  await stop();
}

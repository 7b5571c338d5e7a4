// Takes the confirmations dialog from the real window under Xvfb, in both
// languages and themes: marking by hand for two ticked contacts, the QRZ
// logbook tab with a comparison and its lists, the LoTW and eQSL tabs after
// a download, and the QSL file tab with the preview of a file that a second
// back end (the loopback host, its own data folder) saved for this station;
// the services are the browser suite's fakes on 127.0.0.1 over a test
// authority and TQSL its fake on PATH. Run by
// window_shots.sh confirmations inside xvfb-run, whose server writes its
// screen to KORVALE_SCREEN (Xvfb -fbdir).
//   node --experimental-websocket window_confirmations_shots.mjs BINARY SCRATCH_FOLDER SHOTS_FOLDER
import { spawn } from 'node:child_process';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

import {
  CONTACTS,
  EQSL_CARDS,
  EQSL_PASSWORD,
  LOTW_CONFIRMATIONS,
  LOTW_PASSWORD,
  QRZ_ENTRIES,
  QRZ_KEY,
  TQSL_LOCATIONS,
  contact,
} from '../../web/tests/browser/confirmations-fixtures.mjs';
import { startFakeEqsl } from '../../web/tests/browser/fake-eqsl.mjs';
import { makeAuthority } from '../../web/tests/browser/fake-https.mjs';
import { startFakeLotw } from '../../web/tests/browser/fake-lotw.mjs';
import { startFakeQrz } from '../../web/tests/browser/fake-qrz.mjs';
import { makeFakeTqsl } from '../../web/tests/browser/fake-tqsl.mjs';
import { invoke, launchWindow, settled, shootInThemes, sleep } from './inspector.mjs';

const [binary, scratch, shots] = process.argv.slice(2);
const screen = process.env.KORVALE_SCREEN;
if (!binary || !scratch || !shots || !screen) throw new Error('usage: window_confirmations_shots.mjs BINARY SCRATCH SHOTS, with KORVALE_SCREEN');
mkdirSync(shots, { recursive: true });

const authority = makeAuthority();
const qrz = await startFakeQrz({ key: QRZ_KEY, owner: 'SP5ME', authority });
for (const [fields, confirmed] of QRZ_ENTRIES) qrz.add(fields, confirmed);
const lotw = await startFakeLotw({ login: 'SP5ME', password: LOTW_PASSWORD, authority });
for (const [fields, received] of LOTW_CONFIRMATIONS) lotw.confirm(fields, received);
const eqsl = await startFakeEqsl({ user: 'SP5ME', password: EQSL_PASSWORD, authority });
for (const fields of EQSL_CARDS) eqsl.card(fields);
const tqsl = makeFakeTqsl(TQSL_LOCATIONS);

const env = {
  XDG_CONFIG_HOME: join(scratch, 'config'),
  GTK_USE_PORTAL: '0',
  KORVALE_CA_FILE: authority.caFile,
  KORVALE_SERVICE_QRZ_LOGBOOK: qrz.origin,
  KORVALE_SERVICE_LOTW: lotw.origin,
  KORVALE_SERVICE_EQSL: eqsl.origin,
  ...tqsl.env,
};
const js = (value) => JSON.stringify(value);

// DL1AB's QSL file for SP5ME, saved by a second back end that keeps his log.
async function peerFile(path) {
  const peer = spawn(binary, ['--browser-host', '--test-events'], {
    stdio: ['pipe', 'pipe', 'inherit'],
    env: { ...process.env, KORVALE_DATA: join(scratch, 'peer') },
  });
  const exited = new Promise((resolve) => peer.once('exit', resolve));
  try {
    const url = await new Promise((resolve, reject) => {
      createInterface({ input: peer.stdout }).once('line', resolve);
      peer.once('exit', (code) => reject(new Error(`the peer host ended with ${code}`)));
    });
    const post = async (rest, body) => {
      const r = await fetch(new URL(rest, url), {
        method: 'POST',
        headers: { Origin: new URL(url).origin, 'Content-Type': 'application/json' },
        body: JSON.stringify(body),
      });
      const text = await r.text();
      if (!r.ok) throw new Error(`${rest}: ${text}`);
      return text ? JSON.parse(text) : null;
    };
    const request = (logbook, r) => post('ipc/desktop_request', { logbook, request: r });
    await request('main', { command: 'init', name: 'Peer', join_device: false, logbook: 'Peer' });
    const logbook = (await post('ipc/logbooks', {})).find((l) => l.active).id;
    for (const qso of [contact('DL1AB', 'SP5ME', '2026-03-01T10:20:30Z', '20m', 'CW', 'DL1AB'), contact('DL1AB', 'SP5ME', '2026-03-09T18:00:00Z', '40m', 'CW', 'DL1AB')]) {
      await request(logbook, { command: 'save', qso, expected_heads: [], restore: false });
    }
    const { rows } = await request(logbook, { command: 'rows', page: 'active', sort: 'time', limit: 10 });
    await post('test/choose', { path });
    await post('ipc/save_qsl', { logbook, ids: rows.map((r) => r.id) });
    return readFileSync(path, 'utf8');
  } finally {
    peer.stdin.end();
    await exited;
  }
}
const received = await peerFile(join(scratch, 'from-dl1ab.qsl'));

const window = await launchWindow(binary, join(scratch, 'data'), env);
const { until, evaluate, stop } = window;
const themes = (name) => shootInThemes(window, screen, shots, name);
const reopen = (language, screenId) =>
  evaluate(`localStorage.setItem('korvale.language', '${language}'); localStorage.setItem('korvale.seenVersion', '999.0.0'); sessionStorage.setItem('korvale.language.reopen', '${screenId}'); location.reload(); true`);
const click = (selector) => evaluate(`(document.querySelector(${js(selector)}).click(), true)`);
const shown = (what, selector) => until(what, () => evaluate(`!!document.querySelector(${js(selector)})`), 60);
try {
  await until('Welcome', () => evaluate("!!document.querySelector('.welcome button[type=submit]')"), 120);
  await evaluate("document.querySelector('.welcome button[type=submit]').click(); true");
  await until('the work screen', () => evaluate("!!document.querySelector('.app-shell[data-screen=\"praca\"] .logbook-button')"), 120);
  const logbook = await settled(window, `${invoke('logbooks')}.then((list) => list.find((l) => l.active).id)`);
  const request = (r) => settled(window, invoke('desktop_request', { logbook, request: r }));
  for (const contact of CONTACTS) await request({ command: 'save', qso: contact, expected_heads: [], restore: false });
  await request({ command: 'set_qrz', call: 'SP5ME', key: QRZ_KEY });
  await request({ command: 'set_lotw', user: 'SP5ME', password: LOTW_PASSWORD });
  await request({ command: 'set_eqsl', user: 'SP5ME', password: EQSL_PASSWORD, nickname: '' });
  // DL1AB's file, as if picked in the receiving card.
  const loadReceived = () =>
    evaluate(`((input) => {
      const files = new DataTransfer();
      files.items.add(new File([${js(received)}], 'from-dl1ab.qsl', { type: 'application/json' }));
      input.files = files.files;
      input.dispatchEvent(new Event('change', { bubbles: true }));
      return true;
    })(document.querySelector('.qsl-file-card input[type=file]'))`);
  const tab = (name) => until(`the ${name} tab`, () => evaluate(`((t) => !!t && (t.click(), true))([...document.querySelectorAll('.confirmation-modal [role=tab]')].find((t) => t.textContent === '${name}'))`));

  for (const language of ['pl', 'en']) {
    await reopen(language, 'dziennik');
    await sleep(1000);
    await until(`the log in ${language}`, () => evaluate(`document.documentElement.lang === '${language}' && document.querySelectorAll('tbody tr').length === 4`), 120);
    // Two ticked contacts, marked by hand as a card sent.
    await evaluate(`[...document.querySelectorAll('tbody tr')].filter((r) => /OK1XY|G4AAA/.test(r.textContent)).forEach((r) => r.querySelector('input[type=checkbox]').click()); true`);
    await click('.log-toolbar .confirmations-button');
    await shown('the by-hand tab', '.confirmation-modal .manual-mark');
    await evaluate("document.querySelectorAll('.manual-mark input[type=checkbox]')[1].click(); true");
    await shown('the dry-run count', '.manual-mark button.primary:not([disabled])');
    await themes(`window-confirmations-manual-${language}`);
    await click('.confirmation-modal .modal-close');
    await until('the dialog closed', () => evaluate("!document.querySelector('.confirmation-modal')"));
    // The QRZ tab with the comparison's lists.
    await evaluate(`[...document.querySelectorAll('tbody tr input[type=checkbox]:checked')].forEach((b) => b.click()); true`);
    await click('.log-toolbar .confirmations-button');
    await until('the QRZ tab', () => evaluate("((t) => !!t && (t.click(), true))([...document.querySelectorAll('.confirmation-modal [role=tab]')].find((t) => t.textContent === 'QRZ.com'))"));
    await shown('the QRZ account', '.service-actions button:not(.primary):not([disabled])');
    await click('.service-actions button:not(.primary)');
    await shown('the comparison', '.service-reviews summary');
    await click('.service-reviews summary');
    await themes(`window-confirmations-qrz-${language}`);
    // The LoTW and eQSL tabs after a download, their lists open.
    for (const name of ['LoTW', 'eQSL']) {
      await tab(name);
      await shown(`the ${name} account`, '.service-actions button:not(.primary):not([disabled])');
      // From the start where the tab offers it: a second download of the LoTW
      // report only asks for what came since the first.
      await evaluate("(document.querySelector('.service-actions button.quiet:not([disabled])') ?? document.querySelectorAll('.service-actions button:not(.primary)')[0]).click(); true");
      await until(`the ${name} lists`, () => evaluate("!document.querySelector('.service-card .hint[role=status]') && !!document.querySelector('.service-reviews summary')"), 60);
      await click('.service-reviews summary');
      await themes(`window-confirmations-${name.toLowerCase()}-${language}`);
    }
    await click('.confirmation-modal .modal-close');
    await until('the dialog closed', () => evaluate("!document.querySelector('.confirmation-modal')"));
    // The QSL file tab: two stations ticked, then DL1AB's file read.
    await evaluate(`[...document.querySelectorAll('tbody tr')].filter((r) => /DL1AB|OK1XY/.test(r.textContent)).forEach((r) => r.querySelector('input[type=checkbox]').click()); true`);
    await click('.log-toolbar .confirmations-button');
    await tab(language === 'pl' ? 'Plik QSL' : 'QSL file');
    await shown('the sending card', '.qsl-file-card button.primary');
    await themes(`window-confirmations-qslfile-send-${language}`);
    await loadReceived();
    await shown('the preview', '.qsl-preview');
    await click('.qsl-identity summary');
    await themes(`window-confirmations-qslfile-receive-${language}`);
    await click('.confirmation-modal .modal-close');
    await until('the dialog closed', () => evaluate("!document.querySelector('.confirmation-modal')"));
    await evaluate(`[...document.querySelectorAll('tbody tr input[type=checkbox]:checked')].forEach((b) => b.click()); true`);
  }
  // DL1AB's file accepted: the log marks his contact as confirmed by file.
  await evaluate(`[...document.querySelectorAll('tbody tr')].filter((r) => /DL1AB/.test(r.textContent)).forEach((r) => r.querySelector('input[type=checkbox]').click()); true`);
  await click('.log-toolbar .confirmations-button');
  await tab('QSL file');
  await shown('the receiving card', '.qsl-file-card input[type=file]');
  await loadReceived();
  await shown('the preview', '.qsl-preview');
  await click('.qsl-preview label.check input[type=checkbox]');
  await shown('the accept button', '.qsl-preview .service-actions button.primary:not([disabled])');
  await click('.qsl-preview .service-actions button.primary');
  await until('the accepted file', () => evaluate("!document.querySelector('.qsl-preview')"), 60);
  await click('.confirmation-modal .modal-close');
  await until('the dialog closed', () => evaluate("!document.querySelector('.confirmation-modal')"));
  for (const language of ['pl', 'en']) {
    await reopen(language, 'dziennik');
    await sleep(1000);
    await until(`the file's mark in ${language}`, () => evaluate(`document.documentElement.lang === '${language}' && [...document.querySelectorAll('tbody tr button.marks')].some((b) => /^(Potwierdzenia|Confirmations of) QSO DL1AB .*[:,] (Plik|File)(,|$)/.test(b.getAttribute('aria-label')))`), 60);
    await themes(`window-log-qslfile-marks-${language}`);
  }
} finally {
  await stop();
  await qrz.close();
  await lotw.close();
  await eqsl.close();
  tqsl.remove();
  authority.remove();
}

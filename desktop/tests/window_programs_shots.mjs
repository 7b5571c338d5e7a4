// Takes the log's statistics view and the programs screen from the real
// window under Xvfb, in both languages and themes: a small log, two rule
// packs of the rules fixtures signed and installed through the real
// requests, and the park catalog loaded for one of them. Run by
// window_shots.sh inside xvfb-run, whose server writes its screen
// to KORVALE_SCREEN (Xvfb -fbdir).
//   node --experimental-websocket window_programs_shots.mjs BINARY SCRATCH_FOLDER SHOTS_FOLDER
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { invoke, launchWindow, settled, sleep } from './inspector.mjs';

const [binary, scratch, shots] = process.argv.slice(2);
const screen = process.env.KORVALE_SCREEN;
const here = dirname(fileURLToPath(import.meta.url));
const fixtures = join(here, '../../core/tests/rules/fixtures');
if (!binary || !scratch || !shots || !screen) throw new Error('usage: window_programs_shots.mjs BINARY SCRATCH SHOTS, with KORVALE_SCREEN');
mkdirSync(shots, { recursive: true });
const env = { XDG_CONFIG_HOME: join(scratch, 'config'), GTK_USE_PORTAL: '0' };

const qso = (call, start_utc, band, mode, fields = {}, references = []) => ({
  station_callsign: 'SP5ME',
  call,
  operator: 'SP5ME',
  start_utc,
  band,
  mode,
  frequency_hz: null,
  references,
  comment: '',
  fields,
});
const CONTACTS = [
  qso('DL1ABC', '2025-05-04T10:00:00Z', '20m', 'CW', { LOTW_QSL_RCVD: 'Y' }),
  qso('OK1XYZ', '2026-03-01T11:00:00Z', '40m', 'SSB'),
  qso('K1ABC', '2026-03-02T12:00:00Z', '20m', 'FT8', {}, [{ program: 'POTA', code: 'US-0001', side: 'remote' }]),
  qso('SP9ABC', '2026-03-02T12:30:00Z', '2m', 'FM'),
];

const window = await launchWindow(binary, join(scratch, 'data'), env);
const { until, evaluate, stop } = window;
const themes = async (name) => {
  for (const theme of ['light', 'dark']) {
    await until(`the ${theme} theme`, () =>
      evaluate(`(document.documentElement.dataset.theme = '${theme}') && getComputedStyle(document.documentElement).colorScheme === '${theme}'`));
    await sleep(600);
    const r = spawnSync('python3', [join(here, 'xvfb_shot.py'), 'png', screen, join(shots, `${name}-${theme}.png`)], { encoding: 'utf8' });
    if (r.status !== 0) throw new Error(r.stderr);
    console.log(`window: ${name}-${theme}`);
  }
};
const reopen = (language, screenId) =>
  evaluate(`localStorage.setItem('korvale.language', '${language}'); localStorage.setItem('korvale.seenVersion', '999.0.0'); sessionStorage.setItem('korvale.language.reopen', '${screenId}'); location.reload(); true`);
try {
  await until('Welcome', () => evaluate("!!document.querySelector('.welcome button[type=submit]')"), 120);
  await evaluate("document.querySelector('.welcome button[type=submit]').click(); true");
  await until('the work screen', () => evaluate("!!document.querySelector('.app-shell[data-screen=\"praca\"] .logbook-button')"), 120);
  const logbook = await settled(window, `${invoke('logbooks')}.then((list) => list.find((l) => l.active).id)`);
  const request = (r) => settled(window, invoke('desktop_request', { logbook, request: r }));
  for (const contact of CONTACTS) await request({ command: 'save', qso: contact, expected_heads: [], restore: false });

  for (const language of ['pl', 'en']) {
    await reopen(language, 'dziennik');
    await sleep(1000);
    await until(`the log in ${language}`, () => evaluate(`document.documentElement.lang === '${language}' && [...document.querySelectorAll('.log-toolbar [role=tab]')].some((t) => /^Statyst|^Statist/.test(t.textContent))`), 120);
    await evaluate("[...document.querySelectorAll('.log-toolbar [role=tab]')].find((t) => /^Statyst|^Statist/.test(t.textContent)).click(); true");
    await until(`the statistics in ${language}`, () => evaluate("!!document.querySelector('.statistics-panel .dxcc-card')"), 60);
    await themes(`window-statistics-${language}`);
    await evaluate("document.querySelector('.statistics-panel .dxcc-card').scrollIntoView({ block: 'start' }); true");
    await themes(`window-statistics-dxcc-${language}`);
  }
  for (const name of ['dxcc_mixed.yaml', 'pota_hunter.yaml']) {
    const signed = await request({ command: 'sign_program', text: readFileSync(join(fixtures, name), 'utf8') });
    await request({ command: 'install_program', text: signed.text, station_callsign: '' });
  }
  await request({ command: 'install_catalog', text: readFileSync(join(fixtures, 'pota_parks.catalog.yaml'), 'utf8') });
  for (const language of ['pl', 'en']) {
    await reopen(language, 'programs');
    await sleep(1000);
    await until(`the programs in ${language}`, () =>
      evaluate(`document.documentElement.lang === '${language}' && [...document.querySelectorAll('.library-score > span:first-child')].length === 2 && [...document.querySelectorAll('.library-score > span:first-child')].every((s) => s.textContent !== '—')`), 120);
    await evaluate("[...document.querySelectorAll('.library-choose')].find((b) => b.textContent.includes('Parks hunted')).click(); true");
    await until(`the park completion in ${language}`, () => evaluate("!!document.querySelector('.program-detail .catalog-completion')"), 60);
    await themes(`window-programs-${language}`);
    await evaluate("[...document.querySelectorAll('.library-choose')].find((b) => b.textContent.includes('DXCC Mixed')).click(); true");
    await until(`the entity grid in ${language}`, () => evaluate("!!document.querySelector('.program-detail .program-grid')"), 60);
    await evaluate("document.querySelector('.program-detail .program-grid').scrollIntoView({ block: 'center' }); true");
    await themes(`window-programs-grid-${language}`);
  }
} finally {
  await stop();
}

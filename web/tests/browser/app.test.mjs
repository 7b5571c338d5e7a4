import assert from 'node:assert/strict';
import { after, afterEach, before, beforeEach, describe, test } from 'node:test';

import { eventually, startHost } from './host.mjs';

let host;
let page;
const problems = [];

before(async () => {
  host = await startHost();
  await host.context.addInitScript(() => {
    window.__violations = [];
    document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(`${e.violatedDirective} ${e.blockedURI}`));
  });
});

after(async () => {
  await host?.stop();
});

beforeEach(async () => {
  page = await host.context.newPage();
  problems.length = 0;
  // A command's refusal is an answer the page handles; Chromium still logs
  // it as a failed resource of the command route.
  const refusal = (m) => m.text().startsWith('Failed to load resource') && m.location().url.includes('/ipc/');
  page.on('console', (m) => m.type() === 'error' && !refusal(m) && problems.push(m.text()));
  page.on('pageerror', (e) => problems.push(String(e)));
  await page.goto(host.url);
  await page.evaluate(() => {
    localStorage.clear();
    sessionStorage.clear();
  });
  await page.emulateMedia({ colorScheme: 'light' });
  await open();
});

afterEach(async () => {
  await page?.close();
});

async function open() {
  await page.reload();
  await page.locator('.app-shell').waitFor();
}

const invoke = (command, args) =>
  page.evaluate(
    ([c, a]) =>
      window.__KORVALE_HOST__.invoke(c, a).then(
        (value) => ({ value }),
        (error) => ({ error }),
      ),
    [command, args],
  );

const backEndLanguage = async () => {
  const { error } = await invoke('open_invite_mail', { invitation: 'not one', logbook: 'Home' });
  return error === 'This is not a korvale invitation.' ? 'en' : error === 'To nie jest zaproszenie korvalea.' ? 'pl' : error;
};
// The page tells the back end its language as it loads, without waiting for
// the answer: the back end may take it a moment after the page is shown.
const backEndSpeaks = (language) => eventually(async () => assert.equal(await backEndLanguage(), language));

const token = (name) => page.evaluate((n) => getComputedStyle(document.documentElement).getPropertyValue(n).trim(), name);
const background = () => page.evaluate(() => getComputedStyle(document.documentElement).backgroundColor);
const BLACK = 'rgb(0, 0, 0)';
const LIGHT_PAGE = 'rgb(245, 245, 242)';

describe('start-up', () => {
  test('loads the page, its fonts and chunks without a content-policy violation', async () => {
    await page.evaluate(() => document.fonts.ready);
    assert.equal(await page.title(), 'korvale — Twój log, Twoje urządzenia');
    assert.ok(await page.evaluate(() => [...document.fonts].some((f) => f.family === 'Barlow' && f.status === 'loaded')));
    assert.deepEqual(await page.evaluate(() => window.__violations), []);
    assert.deepEqual(problems, []);
    // The page names its icon, so the browser never asks the origin's root.
    const icon = await page.evaluate(() => document.querySelector('link[rel=icon]')?.href);
    assert.ok(icon?.startsWith(host.url), icon);
    assert.equal((await fetch(icon)).status, 200);
  });

  test('resolves the language from the browser and tells the back end', async () => {
    assert.equal(await page.getAttribute('html', 'lang'), 'en');
    await page.getByRole('navigation', { name: 'Main navigation' }).waitFor();
    await backEndSpeaks('en');

    await page.evaluate(() => localStorage.setItem('korvale.language', 'de'));
    await page.addInitScript(() => Object.defineProperty(navigator, 'language', { get: () => 'pl-PL' }));
    await open();
    assert.equal(await page.getAttribute('html', 'lang'), 'pl');
    await backEndSpeaks('pl');
  });

  test('a language change reloads the page on the settings screen', async () => {
    await page.keyboard.press('Control+Comma');
    await page.getByRole('button', { name: 'Polski' }).click();
    await page.waitForFunction(() => document.documentElement?.lang === 'pl');
    await page.locator('.app-shell[data-screen="settings"]').waitFor();
    await page.getByRole('navigation', { name: 'Spis ustawień' }).waitFor();
    assert.equal(await page.evaluate(() => sessionStorage.getItem('korvale.language.reopen')), null);
    await backEndSpeaks('pl');
    await open();
    assert.equal(await page.getAttribute('.app-shell', 'data-screen'), 'praca');
  });

  test('the theme follows storage, and the system when nothing is stored', async () => {
    await page.emulateMedia({ colorScheme: 'dark' });
    assert.equal(await page.getAttribute('html', 'data-theme'), null);
    assert.equal(await background(), BLACK);
    assert.equal(await token('--row-bar'), '0px');

    await page.keyboard.press('Control+Comma');
    await page.getByRole('button', { name: 'Light', exact: true }).click();
    assert.equal(await page.getAttribute('html', 'data-theme'), 'light');
    assert.equal(await background(), LIGHT_PAGE);
    await open();
    assert.equal(await page.getAttribute('html', 'data-theme'), 'light');
    assert.equal(await background(), LIGHT_PAGE);

    await page.keyboard.press('Control+Comma');
    await page.getByRole('button', { name: 'System', exact: true }).click();
    assert.equal(await page.getAttribute('html', 'data-theme'), null);
    assert.equal(await page.evaluate(() => localStorage.getItem('korvale.theme')), null);
    assert.equal(await background(), BLACK);
  });
});

describe('command channel', () => {
  test('invoke round-trips answers and failures', async () => {
    assert.deepEqual(await invoke('set_language', { english: true }), { value: null });
    assert.deepEqual(await invoke('plugin:window|set_theme', { label: 'main', value: null }), { value: null });
    assert.deepEqual(await invoke('no_such_command', {}), { error: 'Command no_such_command not found' });
    assert.deepEqual(await invoke('set_language', {}), {
      error: 'invalid args `english` for command `set_language`: command set_language missing required key english',
    });
  });

  test('an event reaches its listener until it leaves', async () => {
    const listen = (event) =>
      page.evaluate(async (name) => {
        window.__got ??= [];
        const handler = window.__KORVALE_HOST__.transformCallback((m) => window.__got.push(m));
        const eventId = await window.__KORVALE_HOST__.invoke('plugin:event|listen', {
          event: name,
          target: { kind: 'Any' },
          handler,
        });
        return eventId;
      }, event);
    const progress = await listen('korvale-progress');
    await listen('korvale-changed');

    host.emit('korvale-progress', { done: 3, stage: 'sign', total: 10 });
    await page.waitForFunction(() => window.__got.length === 1);
    assert.deepEqual(await page.evaluate(() => window.__got[0]), {
      event: 'korvale-progress',
      id: progress,
      payload: { done: 3, stage: 'sign', total: 10 },
    });

    await invoke('plugin:event|unlisten', { event: 'korvale-progress', eventId: progress });
    host.emit('korvale-progress', { done: 4, stage: 'sign', total: 10 });
    host.emit('korvale-changed', null);
    // The changed event arrives after the progress one would have.
    await page.waitForFunction(() => window.__got.length === 2);
    assert.deepEqual(await page.evaluate(() => window.__got.map((m) => m.event)), ['korvale-progress', 'korvale-changed']);
  });

  test('a request without the secret is refused', async () => {
    const secret = new URL(host.url).pathname.split('/')[1];
    const cases = [
      ['GET', `${host.origin}/index.html`, {}],
      ['POST', `${host.origin}/ipc/set_language`, { Origin: host.origin }],
      ['POST', `${host.origin}/${'0'.repeat(64)}/ipc/set_language`, { Origin: host.origin }],
      ['POST', `${host.origin}/${secret}/ipc/set_language`, { Origin: 'http://127.0.0.1:1' }],
      ['POST', `${host.origin}/${secret}/ipc/set_language`, {}],
    ];
    for (const [method, url, headers] of cases) {
      const response = await fetch(url, { method, headers, body: method === 'POST' ? '{"english":false}' : undefined });
      assert.equal(response.status, 403, `${method} ${url} ${JSON.stringify(headers)}`);
    }
    const fromPage = await page.evaluate(() => fetch('/ipc/set_language', { method: 'POST', body: '{}' }).then((r) => r.status));
    assert.equal(fromPage, 403);
    await backEndSpeaks('en');
  });
});

describe('requests', () => {
  test('desktop_request reaches the logbook and answers its reply or a typed error', async () => {
    const snapshot = await invoke('desktop_request', { logbook: 'main', request: { command: 'snapshot' } });
    assert.equal(typeof snapshot.value, 'object', JSON.stringify(snapshot));
    assert.ok(snapshot.value !== null);

    const other = await invoke('desktop_request', { logbook: 'another', request: { command: 'snapshot' } });
    assert.deepEqual(other, { error: 'logbook changed; reopen this view' });
    const save = await invoke('desktop_request', {
      logbook: 'main',
      request: { command: 'export_adif', ids: [], path: '/tmp/a.adi' },
    });
    assert.deepEqual(save, { error: 'Saving a file requires the system dialog.' });
    // A submission refused before it ran is not settled: the page offers it again.
    const entry = await invoke('desktop_request', {
      logbook: 'another',
      request: { command: 'log_entry', id: '00000000-0000-4000-8000-000000000001', entry: { call: 'SP5ABC' } },
    });
    assert.deepEqual(entry, { error: { completed: false, message: 'logbook changed; reopen this view' } });
    const mobile = await invoke('mobile_request', { logbook: 'main', request: { command: 'peers' } });
    assert.deepEqual(mobile, { error: 'command is unavailable on mobile' });
  });
});

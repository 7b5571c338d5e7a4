// The callbook in Chromium against the real back end, the QRZ XML service
// being a fake on 127.0.0.1: connecting it in the settings (the password
// checked at once), a typed call filling the callbook half of the contact
// context and emptied again for the next call, the remembered answers
// deleted from the settings, and a stalled service leaving the work screen
// usable while the callbook half gives up within its deadline.
// Screenshots go to KORVALE_SCREENSHOTS when it names a folder.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { startFakeHttps } from './fake-https.mjs';
import { showScreen, startHost } from './host.mjs';

const shots = process.env.KORVALE_SCREENSHOTS;
if (shots) mkdirSync(shots, { recursive: true });

const PASSWORD = 'Tajne;Hasło&x=1';
const RECORDS = {
  DL1ABC:
    '<call>DL1ABC</call><fname>Hans</fname><name>Becker</name><addr2>Berlin</addr2><grid>jo62QM</grid><country>Germany</country><dxcc>230</dxcc><cqzone>14</cqzone><ituzone>28</ituzone>',
};
const xml = (inner) => ({ body: `<?xml version="1.0" ?><QRZDatabase version="1.34">${inner}</QRZDatabase>`, contentType: 'text/xml' });

// The service: one password, numbered keys, records by call; `stalled`
// holds every answer back far past the lookup's deadline, `refusing` turns
// every query away; `queries` counts the callsign queries.
const qrz = { stalled: false, refusing: false, keys: new Set(), signIns: 0, queries: 0 };
function answer(request) {
  if (qrz.stalled) return { ...xml(''), holdHeadMs: 60000 };
  const q = Object.fromEntries(request.query.split(/[;&]/).map((p) => p.split('=').map(decodeURIComponent)));
  if (q.callsign !== undefined) qrz.queries++;
  if (qrz.refusing && q.callsign !== undefined) return xml('<Session><Error>Quota exceeded</Error></Session>');
  if (q.username !== undefined) {
    if (q.password !== PASSWORD) return xml('<Session><Error>Username/password incorrect</Error></Session>');
    const key = `key${++qrz.signIns}`;
    qrz.keys.add(key);
    return xml(`<Session><Key>${key}</Key></Session>`);
  }
  if (!qrz.keys.has(q.s)) return xml('<Session><Error>Session Timeout</Error></Session>');
  const record = RECORDS[q.callsign];
  if (!record) return xml(`<Session><Error>Not found: ${q.callsign}</Error></Session>`);
  return xml(`<Callsign>${record}</Callsign><Session><Key>${q.s}</Key></Session>`);
}

let host;
let service;
let page;
const problems = [];

before(async () => {
  service = await startFakeHttps({ routes: { 'GET /xml/current/': answer } });
  host = await startHost({ env: { KORVALE_CA_FILE: service.caFile, KORVALE_SERVICE_QRZ_XML: service.origin } });
  page = await host.context.newPage();
  page.on('pageerror', (e) => problems.push(String(e)));
  await page.goto(host.url);
  await page.evaluate(() => {
    localStorage.clear();
    localStorage.setItem('korvale.language', 'en');
  });
  await open();
  await page.getByRole('textbox', { name: /This computer's name/ }).fill('Shack');
  await page.getByRole('button', { name: 'Create log' }).click();
  await page.getByRole('button', { name: 'Log: Personal' }).waitFor();
  await page.getByRole('button', { name: /^Work profile:/ }).click();
  await page.getByRole('menuitem', { name: 'Add profile', exact: true }).click();
  const dialog = page.getByRole('dialog', { name: 'Prepare a setup' });
  await dialog.getByRole('textbox', { name: 'Profile name' }).fill('Home');
  await dialog.getByRole('textbox', { name: 'My callsign' }).fill('sp5abc');
  await dialog.getByRole('textbox', { name: 'Station locator' }).fill('ko02mb');
  await dialog.getByRole('button', { name: /Save profile/ }).click();
  await dialog.waitFor({ state: 'detached' });
});

after(async () => {
  await page?.close();
  await host?.stop();
  await service?.close();
});

async function open() {
  await page.reload();
  await page.locator('.app-shell').waitFor();
}

async function shoot(name, ready) {
  if (!shots) return;
  for (const language of ['pl', 'en']) {
    await page.evaluate((l) => localStorage.setItem('korvale.language', l), language);
    await open();
    await ready(language);
    for (const scheme of ['light', 'dark']) {
      await page.emulateMedia({ colorScheme: scheme });
      await page.screenshot({ path: join(shots, `lookup-${name}-${language}-${scheme}.png`), fullPage: true });
    }
  }
  await page.evaluate(() => localStorage.setItem('korvale.language', 'en'));
  await page.emulateMedia({ colorScheme: 'light' });
  await open();
  await ready('en');
}

const callField = (language = 'en') => page.getByRole('textbox', { name: language === 'pl' ? 'Znak' : 'Call', exact: true });
// Clearing asks once more before it empties the entry.
async function clearEntry(language = 'en') {
  const [first, again] = language === 'pl' ? ['Wyczyść', 'Wyczyścić? Kliknij jeszcze raz'] : ['Clear', 'Clear? Click again'];
  await page.getByRole('button', { name: first, exact: true }).click();
  await page.getByRole('button', { name: again, exact: true }).click();
}
const UNAVAILABLE = { en: 'Directory unavailable. You can log by hand.', pl: 'Katalog niedostępny. Możesz logować ręcznie.' };
const context = () => page.locator('.contact-context');
const directories = () => page.locator('#settings-lookup');
const toSettings = () => showScreen(page, 'settings');
const toWork = () => showScreen(page, 'praca');

describe('the callbook', () => {
  test('connecting QRZ checks the password; a typed call fills the callbook half', async () => {
    await toSettings();
    await directories().getByText('No service connected — callsigns are not sent anywhere.').waitFor();
    await directories().getByRole('button', { name: 'Connect QRZ.com' }).click();
    await directories().getByLabel('User name').fill('sp5abc');
    await directories().getByLabel('Password').fill('wrong');
    await directories().getByRole('button', { name: 'Connect', exact: true }).click();
    await directories().getByText('Could not connect to QRZ.com: qrz.com: Username/password incorrect').waitFor();
    assert.equal(await directories().getByLabel('Password').inputValue(), '');
    await shoot('refused', async (language) => {
      const t =
        language === 'pl'
          ? { connect: 'Połącz QRZ.com', user: 'Nazwa użytkownika', password: 'Hasło' }
          : { connect: 'Connect QRZ.com', user: 'User name', password: 'Password' };
      await toSettings();
      await directories().getByRole('button', { name: t.connect }).click();
      await directories().getByLabel(t.user).fill('sp5abc');
      await directories().getByLabel(t.password).fill('wrong');
      await directories().getByLabel(t.password).press('Enter');
      await directories().getByRole('alert').waitFor();
      await directories().scrollIntoViewIfNeeded();
    });

    await toSettings();
    await directories().getByRole('button', { name: 'Connect QRZ.com' }).click();
    await directories().getByLabel('User name').fill('sp5abc');
    await directories().getByLabel('Password').fill(PASSWORD);
    await directories().getByRole('button', { name: 'Connect', exact: true }).click();
    await directories().getByText('Connected as sp5abc').waitFor();
    assert.equal(qrz.signIns, 1);
    await shoot('connected', async () => {
      await toSettings();
      await directories().locator('.status-dot.ok').waitFor();
      await directories().scrollIntoViewIfNeeded();
    });

    await toWork();
    await callField().fill('dl1abc');
    // The place line and the callbook's own field may both name it by now.
    await context().getByText('Berlin', { exact: false }).first().waitFor();
    await context().getByRole('heading', { name: 'Hans Becker' }).waitFor();
    // The check's sign-in was its own; the lookups sign in once and reuse the key.
    assert.equal(qrz.signIns, 2);
    const shown = () => context().getByRole('heading', { name: 'Hans Becker' }).waitFor();
    await shoot('answer', async (language) => {
      await toWork();
      await callField(language).fill('DL1ABC');
      await shown();
    });
    assert.equal(qrz.signIns, 2);
    assert.deepEqual(problems, []);
  });

  test("another call empties the last call's callbook fields, after a reload too", async () => {
    await toWork();
    await clearEntry();
    await callField().fill('dl1abc');
    await context().getByRole('heading', { name: 'Hans Becker' }).waitFor();
    const name = page.getByRole('textbox', { name: 'Name' });
    assert.equal(await name.inputValue(), 'Hans');
    // the draft comes back after a reload, and still belongs to DL1ABC
    await toWork();
    assert.equal(await name.inputValue(), 'Hans');
    await callField().fill('sp9zzz');
    const empty = async () => {
      for (const field of ['Name', 'QTH', 'Locator']) assert.equal(await page.getByRole('textbox', { name: field }).inputValue(), '', field);
      assert.equal(await context().getByRole('heading', { name: 'Hans Becker' }).count(), 0);
    };
    await empty();
    // and once the directory has said it does not know SP9ZZZ
    await context().getByText('Directory…').waitFor({ state: 'detached' });
    await empty();
  });

  test('deleting the remembered answers leaves a failing directory nothing to stand in', async () => {
    await toWork();
    await clearEntry();
    await callField().fill('dl1abc');
    await context().getByRole('heading', { name: 'Hans Becker' }).waitFor();
    qrz.refusing = true;
    await toWork();
    await callField().fill('dl1abc');
    await context()
      .getByText(/local cache/)
      .first()
      .waitFor();
    await toSettings();
    await directories().getByRole('button', { name: 'Delete remembered answers' }).click();
    await directories().getByRole('status').getByText('Remembered answers deleted. The next lookup asks the directory.').waitFor();
    const before = qrz.queries;
    await toWork();
    await callField().fill('dl1abc');
    await context().getByText(UNAVAILABLE.en).waitFor();
    assert.equal(await context().getByRole('heading', { name: 'Hans Becker' }).count(), 0);
    assert.ok(qrz.queries > before);
    await shoot('forget', async (language) => {
      await toSettings();
      await directories()
        .getByRole('button', { name: language === 'pl' ? 'Usuń zapamiętane odpowiedzi' : 'Delete remembered answers' })
        .click();
      await directories().getByRole('status').waitFor();
      await directories().scrollIntoViewIfNeeded();
    });
    qrz.refusing = false;
    assert.deepEqual(problems, []);
  });

  test('a stalled directory leaves the work screen usable and gives up within the deadline', async () => {
    qrz.stalled = true;
    await toWork();
    await clearEntry();
    await callField().fill('dl2xyz');
    await context().getByText('Directory…').waitFor();
    // The entry takes input and the history half answers meanwhile.
    const name = page.getByRole('textbox', { name: 'Name' });
    await name.fill('Otto');
    assert.equal(await name.inputValue(), 'Otto');
    await context().getByText('no contacts yet').waitFor();
    await context().getByText(UNAVAILABLE.en).waitFor();
    assert.equal(await callField().inputValue(), 'DL2XYZ');
    await shoot('stalled', async (language) => {
      await toWork();
      await clearEntry(language);
      await callField(language).fill('DL3XYZ');
      await context().getByText(UNAVAILABLE[language]).waitFor();
    });
    qrz.stalled = false;
    assert.deepEqual(problems, []);
  });
});

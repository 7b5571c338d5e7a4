// The programs screen in Chromium against the real back end through the
// loopback host, with rule packs from the rules fixtures signed and
// installed through the real requests: the library and its background
// evaluation, the result with its band grid opening the log, a template
// added from a file (signed here, checked, added and switched on), a
// reference catalog loaded for a program, the published list of a fake
// download site (a program added, a newer catalog fetched), removal, and axe
// in both themes.
// Screenshots in both themes and languages when KORVALE_SCREENSHOTS names a
// folder.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, afterEach, before, beforeEach, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { axeInBothThemes } from './axe.mjs';
import { startFakeHttps } from './fake-https.mjs';
import { createFirstLog, eventually, logbookRequest, openPage, showScreen, startHost, transitionsEnded } from './host.mjs';

const shots = process.env.KORVALE_SCREENSHOTS;
if (shots) mkdirSync(shots, { recursive: true });
const fixtures = join(dirname(fileURLToPath(import.meta.url)), '../../../core/tests/rules/fixtures');
const fixture = (name) => join(fixtures, name);

let host;
let site;
let page;
let logbook;
const problems = [];

const qso = (call, start_utc, band, fields = {}, references = []) => ({
  station_callsign: 'SP5ME',
  call,
  operator: 'SP5ME',
  start_utc,
  band,
  mode: 'CW',
  frequency_hz: null,
  references,
  comment: '',
  fields,
});

const CONTACTS = [
  qso('DL1ABC', '2026-05-04T10:00:00Z', '20m', { LOTW_QSL_RCVD: 'Y' }),
  qso('OK1XYZ', '2026-05-04T11:00:00Z', '40m'),
  qso('K1ABC', '2026-05-05T12:00:00Z', '20m', {}, [{ program: 'POTA', code: 'US-0001', side: 'remote' }]),
];

async function must(setup, request) {
  const r = await logbookRequest(setup, logbook, request);
  assert.equal(r.error, undefined, `${request.command}: ${JSON.stringify(r.error)}`);
  return r.value;
}

// The download site's files, written once the set-up has signed the program.
const published = {};

before(async () => {
  site = await startFakeHttps({
    routes: {
      'GET /programs/index.json': () =>
        published.down
          ? { status: 503, body: 'down' }
          : {
              body: JSON.stringify(published.index ?? { programs: [], catalogs: [] }),
              contentType: 'application/json',
            },
      'GET /programs/us-states.signed.json': () => ({ body: published.program ?? '' }),
      'GET /programs/pota-parks.yaml': () => ({ body: published.catalog ?? '' }),
    },
  });
  host = await startHost({ env: { KORVALE_CA_FILE: site.caFile, KORVALE_SERVICE_PROGRAMS: site.origin } });
  logbook = await createFirstLog(host, problems);
  const setup = await openPage(host, problems);
  for (const contact of CONTACTS) await must(setup, { command: 'save', qso: contact, expected_heads: [], restore: false });
  for (const name of ['dxcc_mixed.yaml', 'pota_hunter.yaml']) {
    const signed = await must(setup, { command: 'sign_program', text: readFileSync(fixture(name), 'utf8') });
    await must(setup, { command: 'install_program', text: signed.text, station_callsign: '' });
  }
  published.program = (await must(setup, { command: 'sign_program', text: readFileSync(fixture('us_states.yaml'), 'utf8') })).text;
  published.catalog = readFileSync(fixture('pota_parks.catalog.yaml'), 'utf8').replace('version: 7', 'version: 8');
  published.index = {
    programs: [{ file: 'us-states.signed.json', id: 'worked-all-states', name: 'Worked all states', version: 1, role: 'hunter', contest: false }],
    catalogs: [{ file: 'pota-parks.yaml', id: 'pota-us-northeast', name: 'Parks of New England', program: 'POTA', version: 8, size: 2048 }],
  };
  await setup.close();
});

after(async () => {
  await host?.stop();
  await site?.close();
});

beforeEach(async () => {
  problems.length = 0;
  page = await openPage(host, problems);
  await page.evaluate(() => {
    localStorage.setItem('korvale.language', 'en');
    localStorage.setItem('korvale.seenVersion', '999.0.0');
  });
  await page.emulateMedia({ colorScheme: 'light' });
  await showScreen(page, 'programs');
});

afterEach(async () => {
  assert.deepEqual(problems, []);
  await page?.close();
});

const library = () => page.locator('.programs-library');
const detail = () => page.locator('.program-detail');
const row = (name) => library().getByRole('button', { name: new RegExp(name) });

describe('programs', () => {
  test('evaluates the library in the background and opens the log from a grid cell', async () => {
    await library()
      .getByRole('heading', { name: /Programs\s+2 programs/ })
      .waitFor();
    await library().getByRole('region', { name: 'Awards' }).waitFor();
    // Both are evaluated one after the other: every row ends with a score.
    await page.waitForFunction(() => [...document.querySelectorAll('.library-score > span:first-child')].every((s) => s.textContent !== '—'));
    await row('DXCC Mixed').click();
    await detail().getByRole('heading', { name: 'DXCC Mixed' }).waitFor();
    await detail().getByText('1 / 100 entities').waitFor();
    await detail()
      .getByText(/Calculated: \d{4}-\d\d-\d\d \d\d:\d\d UTC$/)
      .waitFor();
    const grid = detail().locator('.program-grid');
    await grid.getByRole('heading', { name: 'Entity by band' }).waitFor();
    await axeInBothThemes(page, 'the programs screen with a result');

    await detail().getByRole('tab', { name: 'Rules and author' }).click();
    await detail().getByText('✓ Valid').waitFor();
    await detail().getByText('No limits').waitFor();
    await detail().getByRole('tab', { name: 'Result' }).click();

    await grid.getByRole('button', { name: /^Germany · 20m: .* · 1 QSO$/ }).click();
    await page.locator('.app-shell[data-screen="dziennik"]').waitFor();
    await page.getByText('DXCC Mixed · Germany · 20m').first().waitFor();
  });

  test('adds a template from a file: signed here, checked against the log, added and switched on', async () => {
    await library().getByRole('button', { name: 'Add program' }).click();
    const dialog = page.getByRole('dialog', { name: 'Add program' });
    await dialog.getByLabel('Program file (.yaml or .json)').setInputFiles(fixture('pota_activator.yaml'));
    await dialog.getByText('Chosen: pota_activator.yaml').waitFor();
    await dialog.getByRole('button', { name: 'Sign with my key and check' }).click();
    await dialog.locator('.program-preview').waitFor();
    await dialog.getByText('✓ Valid').waitFor();
    await axeInBothThemes(page, 'the add dialog with a preview');
    await dialog.getByRole('button', { name: 'Add to logbook' }).click();
    await library().getByText('Program added to this logbook. Turn it on to show its fields in the Log.').waitFor();
    await library().getByRole('region', { name: 'Activations' }).waitFor();

    const name = (await detail().getByRole('heading', { level: 2 }).textContent()).trim();
    await detail()
      .getByRole('switch', { name: `In the Log: ${name}` })
      .click();
    await library().getByText('Program on. Its fields are available in the Log.').waitFor();
    assert.equal(
      await library()
        .getByRole('switch', { name: `Turn on program ${name}` })
        .isChecked(),
      true,
    );
  });

  test('loads the park catalog for a program and shows what is missing', async () => {
    await row('Parks hunted').click();
    await detail().getByRole('heading', { name: 'Parks hunted' }).waitFor();
    await detail()
      .getByText(/you see the result,? but not what is still missing/)
      .waitFor();
    await detail().getByLabel('Directory file (.yaml or .json)').setInputFiles(fixture('pota_parks.catalog.yaml'));
    await detail()
      .getByText(/^Loaded “Parks of New England”: \d+ entries\.$/)
      .waitFor();
    const completion = detail().locator('.catalog-completion');
    await completion.getByText(/^Worked 1 of \d+ \(\d+%\) · missing \d+$/).waitFor();
    await completion.getByText('US-0001 · Acadia National Park').waitFor();
    await completion.getByRole('searchbox', { name: 'Search the directory' }).fill('baxter');
    await completion.getByText('US-2078 · Baxter State Park').waitFor();
    await completion.getByText('Nothing worked among the matches.').waitFor();

    await detail().getByRole('tab', { name: 'Fields and directory' }).click();
    await detail().getByRole('heading', { name: 'Reference directory' }).waitFor();
    await detail().locator('.catalog-facts').getByText('Parks of New England', { exact: true }).waitFor();
    await axeInBothThemes(page, 'the fields tab with a catalog');
  });

  test('adds a program from the download site and fetches its newer catalog', async () => {
    await library().getByRole('button', { name: 'Add program' }).click();
    const dialog = page.getByRole('dialog', { name: 'Add program' });
    const offer = dialog.locator('.published-programs');
    await offer.getByText('to add: 1').waitFor();
    await offer.getByRole('button', { name: '+ Add' }).click();
    await library().getByText('Added “Worked all states”. Turn it on to show its fields in the Log.').waitFor();
    await offer.getByText('all added').waitFor();
    await dialog.getByRole('button', { name: 'Close window' }).click();
    await row('Worked all states').waitFor();

    await row('Parks hunted').click();
    await detail().locator('.catalog-completion').waitFor();
    await detail().getByRole('button', { name: 'Update the catalog · 2 KiB' }).click();
    await detail().getByText('Catalog “Parks of New England” downloaded from korvale.org.').waitFor();
    await detail().getByRole('button', { name: 'Update the catalog · 2 KiB' }).waitFor({ state: 'detached' });
    assert.deepEqual(
      site.requests.map((r) => r.path).filter((p) => p !== '/programs/index.json'),
      ['/programs/us-states.signed.json', '/programs/pota-parks.yaml'],
    );
  });

  test('a program turned on in the list gives the work screen its reference field', async () => {
    await row('Parks hunted').click();
    await detail().getByRole('heading', { name: 'Parks hunted' }).waitFor();
    const on = library().getByRole('switch', { name: 'Turn on program Parks hunted' });
    if (!(await on.isChecked())) await on.click();
    await library().getByText('Program on. Its fields are available in the Log.').waitFor();
    // What the page takes from the back end's own snapshot, not from a
    // stand-in: the installed program, signed, asks for the park worked.
    const { operating } = await must(page, { command: 'snapshot' });
    await must(page, { command: 'set_operating', operating: { ...operating, station_callsign: 'SP5ABC', band: '20m', mode: 'CW' } });
    await showScreen(page, 'praca');
    await page.getByRole('textbox', { name: 'Call', exact: true }).fill('K1ABC');
    await page.getByRole('textbox', { name: 'POTA korespondenta' }).waitFor();
  });

  test('removes a program after the question and keeps the contacts', async () => {
    await row('DXCC Mixed').click();
    await detail().getByRole('button', { name: 'Remove program' }).click();
    await detail()
      .getByRole('group', { name: 'Remove the program and its result?' })
      .getByRole('button', { name: 'Remove program and result' })
      .click();
    await library().getByText('The program and its saved result were removed. Contacts and their references remain.').waitFor();
    assert.equal(await row('DXCC Mixed').count(), 0);
    const rows = await logbookRequest(page, logbook, { command: 'rows', page: 'active', sort: 'call', limit: 10 });
    assert.equal(rows.value.rows.length, 3);
  });

  test('while the download site fails, coming back to the screen does not ask for its list again at once', async () => {
    published.down = true;
    try {
      const asked = [];
      page.on('request', (r) => r.postData()?.includes('"published_programs"') && asked.push(r));
      await showScreen(page, 'programs');
      await row('POTA').first().waitFor();
      await eventually(async () => assert.equal(asked.length, 1));
      await asked[0].response();
      const nav = page.getByRole('navigation', { name: 'Main navigation' });
      for (let i = 0; i < 3; i++) {
        await nav.getByRole('button', { name: 'Log', exact: true }).click();
        await page.locator('.app-shell[data-screen="dziennik"]').waitFor();
        await nav.getByRole('button', { name: 'Programs', exact: true }).click();
        await row('POTA').first().waitFor();
      }
      assert.equal(asked.length, 1);
    } finally {
      published.down = false;
    }
  });

  test('screenshots', { skip: !shots }, async () => {
    for (const language of ['pl', 'en']) {
      await page.evaluate((l) => localStorage.setItem('korvale.language', l), language);
      await showScreen(page, 'programs');
      await row('Parks hunted').click();
      await detail().locator('.catalog-completion').waitFor();
      for (const scheme of ['light', 'dark']) {
        await page.emulateMedia({ colorScheme: scheme });
        await transitionsEnded(page);
        await page.screenshot({ path: join(shots, `programs-${language}-${scheme}.png`) });
        // The page scrolls inside the shell: a tall window shows all of it.
        await page.setViewportSize({ width: 1280, height: 2000 });
        await page.screenshot({ path: join(shots, `programs-full-${language}-${scheme}.png`) });
        await page.setViewportSize({ width: 1280, height: 720 });
      }
      await library()
        .getByRole('button', { name: language === 'pl' ? 'Dodaj program' : 'Add program' })
        .click();
      const dialog = page.getByRole('dialog');
      await dialog.locator('input[type=file]').setInputFiles(fixture('us_states.yaml'));
      await dialog.locator('.program-file button.primary').click();
      await dialog.locator('.program-preview').waitFor();
      for (const scheme of ['light', 'dark']) {
        await page.emulateMedia({ colorScheme: scheme });
        await transitionsEnded(page);
        await dialog.screenshot({ path: join(shots, `programs-add-${language}-${scheme}.png`) });
      }
      await page.emulateMedia({ colorScheme: 'light' });
    }
  });
});

// The refusals the screens show, walked in Polish against the real back end
// through the loopback host: the local network's port held by another
// program, the update server, the program library and the detailed map
// that cannot be reached (every outside service points at a closed port),
// and the export packages' limit on the log's size. Each is shown in the
// interface language, and no English text of the back end, the system or
// the HTTP client reaches the page.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, afterEach, before, beforeEach, describe, test } from 'node:test';

import { chooseNext } from './dialogs.mjs';
import { adifRecord } from './fake-adif.mjs';
import { createFirstLog, logbookRequest, openPage, showScreen, startHost, transitionsEnded } from './host.mjs';

const shots = process.env.KORVALE_SCREENSHOTS;
if (shots) mkdirSync(shots, { recursive: true });

// What the back end, the system and the HTTP client say in English.
const ENGLISH = [
  /os error/i,
  /already in use/i,
  /cannot turn on LAN/i,
  /the port is in use/i,
  /couldn't connect/i,
  /could not be reached/i,
  /did not answer/i,
  /timeout was reached/i,
  /the service/i,
  /export input exceeds/i,
  /records/i,
];

let host;
let page;
let logbook;
let holder;
let files;
const problems = [];

before(async () => {
  // Another program holds the port this computer's log receives on.
  holder = createServer();
  await new Promise((resolve) => holder.listen(0, '0.0.0.0', resolve));
  host = await startHost({ webgl: true, env: { KORVALE_LAN_PORT: String(holder.address().port) } });
  logbook = await createFirstLog(host, problems);
  files = mkdtempSync(join(tmpdir(), 'korvale-refusals-'));
});

after(async () => {
  await host?.stop();
  await new Promise((resolve) => (holder ? holder.close(resolve) : resolve()));
  if (files) rmSync(files, { recursive: true, force: true });
});

beforeEach(async () => {
  problems.length = 0;
  page = await openPage(host, problems);
  await page.evaluate(() => {
    localStorage.setItem('korvale.language', 'pl');
    localStorage.setItem('korvale.seenVersion', '999.0.0');
  });
  await page.emulateMedia({ colorScheme: 'light' });
  await page.setViewportSize({ width: 1280, height: 900 });
});

afterEach(async () => {
  assert.deepEqual(problems, []);
  await page?.close();
});

// The page's whole text holds none of the English texts.
async function inPolishOnly() {
  const text = await page.locator('.app-shell').innerText();
  for (const english of ENGLISH) assert.equal(english.test(text), false, `${english} on the page:\n${text}`);
}

// The page as it stands in both themes, in Polish; then in English, where
// `again` brings back what only the page held.
async function shoot(name, again) {
  if (!shots) return;
  const screen = await page.getAttribute('.app-shell', 'data-screen');
  for (const language of ['pl', 'en']) {
    await page.evaluate((l) => localStorage.setItem('korvale.language', l), language);
    await showScreen(page, screen);
    await again?.();
    for (const scheme of ['light', 'dark']) {
      await page.emulateMedia({ colorScheme: scheme });
      await transitionsEnded(page);
      await page.screenshot({ path: join(shots, `${name}-${language}-${scheme}.png`) });
    }
  }
  await page.emulateMedia({ colorScheme: 'light' });
  await page.evaluate(() => localStorage.setItem('korvale.language', 'pl'));
  await showScreen(page, screen);
}

describe('refusals in Polish', () => {
  test('the local network port held by another program', async () => {
    const held = 'nie można włączyć LAN; port jest zajęty lub blokowany: adres jest już w użyciu (błąd systemu 98)';
    await showScreen(page, 'devices');
    await page.locator('.devices-layout .warning', { hasText: held }).waitFor();
    await inPolishOnly();

    await showScreen(page, 'settings');
    const network = page.locator('#settings-network');
    await network.getByText(held).waitFor();
    // Switched off and on again, the refusal comes as the page's message.
    const lan = network.getByRole('switch', { name: /^Sieć lokalna/ });
    await lan.click();
    await network.getByText('Sieć wyłączona.', { exact: false }).waitFor();
    await lan.click();
    await page.locator('.page-message.error', { hasText: 'nie można włączyć LAN; port jest zajęty lub blokowany' }).waitFor();
    await network.getByText(held).waitFor();
    await inPolishOnly();
    // Worded when it happens, and again when the language changes.
    await page.evaluate(() => localStorage.setItem('korvale.language', 'en'));
    await showScreen(page, 'settings');
    await network.getByText(/^cannot turn on LAN; /).waitFor();
    await page.evaluate(() => localStorage.setItem('korvale.language', 'pl'));
    await showScreen(page, 'settings');
    await network.getByText(held).waitFor();
    await inPolishOnly();
    await showScreen(page, 'devices');
    await shoot('refusal-lan-devices', () => page.locator('.devices-layout .warning').first().waitFor());
  });

  test('the update server that cannot be reached', async () => {
    await showScreen(page, 'settings');
    const updates = page.locator('#settings-updates');
    await updates.getByRole('button', { name: 'Sprawdź teraz' }).click();
    await updates.getByText('Nie udało się sprawdzić: nie udało się połączyć z usługą').waitFor();
    await inPolishOnly();
  });

  test('the program library that cannot be reached', async () => {
    await showScreen(page, 'programs');
    const open = async () => {
      await page.locator('.programs-screen, .app-shell').first().waitFor();
      await page
        .getByRole('button', { name: /^(Dodaj program|Add program)$/ })
        .first()
        .click();
      await page.locator('.callout.warn[role="status"]').waitFor();
    };
    await open();
    const dialog = page.getByRole('dialog', { name: 'Dodaj program' });
    await dialog
      .getByText(
        'Biblioteka programów na korvale.org nie odpowiada (nie udało się połączyć z usługą). Program dodasz z pliku poniżej, a zainstalowane działają dalej.',
      )
      .waitFor();
    // Adding from a file still works beside it.
    assert.equal(await dialog.getByLabel(/^Plik programu/).isDisabled(), false);
    await inPolishOnly();
    await shoot('refusal-program-library', open);
  });

  test('the detailed map that cannot be reached', async () => {
    await showScreen(page, 'dziennik');
    const open = async () => {
      await page.getByRole('tab', { name: /^(Mapa|Map)$/ }).click();
      await page.locator('.map-detail-failed').waitFor({ timeout: 20_000 });
    };
    await open();
    await page
      .locator('.map-legend')
      .getByText('Szczegółowa mapa z internetu nie odpowiada. Widać wbudowany podkład; łączności, kwadraty i wybór działają dalej.')
      .waitFor();
    await page.locator('.map-legend').getByText('Podkład: Natural Earth.', { exact: true }).waitFor();
    await inPolishOnly();
    await shoot('refusal-map', open);
  });

  test('the export packages of a log over their limit', async () => {
    // 10,001 contacts, all taken in: one more than a package takes.
    const records = Array.from({ length: 10_001 }, (_, i) => {
      const minutes = String(i % 60).padStart(2, '0');
      const hours = String(Math.floor(i / 60) % 24).padStart(2, '0');
      const day = String(1 + Math.floor(i / 1440)).padStart(2, '0');
      return adifRecord({
        STATION_CALLSIGN: 'SP5ME',
        CALL: `SP${i % 10}X${i}`,
        QSO_DATE: `202501${day}`,
        TIME_ON: `${hours}${minutes}00`,
        BAND: '20m',
        MODE: 'CW',
      });
    });
    const file = join(files, 'big.adi');
    writeFileSync(file, `<ADIF_VER:5>3.1.4<EOH>${records.join('')}`);
    await showScreen(page, 'export');
    await chooseNext(host, file);
    const picked = await page.evaluate((l) => window.__KORVALE_HOST__.invoke('pick_adif', { logbook: l }), logbook);
    const imported = await logbookRequest(page, logbook, { command: 'import_adif', path: picked.selection });
    assert.equal(imported.value?.added, 10_001, JSON.stringify(imported));

    await page.getByRole('button', { name: 'Sprawdź zawartość paczki' }).click();
    await page
      .locator('section.export-packages [role="alert"]')
      .getByText('paczka eksportowa przyjmie najwyżej 10000 łączności — zawęź wybór')
      .waitFor();
    await inPolishOnly();
  });
});

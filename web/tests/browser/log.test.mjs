// The log screen in Chromium against the real back end through the loopback
// host: browsing, search, facets, today, paging after deletions, selections,
// the trash, the table settings and the contact panels.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { after, afterEach, before, beforeEach, describe, test } from 'node:test';

import { createFirstLog, eventually, logbookRequest, openPage, showScreen, startHost, transitionsEnded } from './host.mjs';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
// Set to a folder to keep screenshots of the log in both themes and languages.
const shots = process.env.KORVALE_SCREENSHOTS;
if (shots) mkdirSync(shots, { recursive: true });

let host;
let page;
let logbook;
const problems = [];
const TODAY = new Date().toISOString().slice(0, 10);

before(async () => {
  host = await startHost();
  logbook = await createFirstLog(host, problems);
});

after(async () => {
  await host?.stop();
});

beforeEach(async () => {
  problems.length = 0;
  page = await openPage(host, problems);
  await page.evaluate(() => {
    for (const key of Object.keys(localStorage)) if (key.startsWith('korvale.table')) localStorage.removeItem(key);
    localStorage.setItem('korvale.language', 'en');
    // The release notes stay closed: they are the shell's, not the log's.
    localStorage.setItem('korvale.seenVersion', '999.0.0');
  });
  await page.emulateMedia({ colorScheme: 'light' });
  await open();
});

afterEach(async () => {
  assert.deepEqual(problems, []);
  await page?.close();
});

const open = (screen = 'dziennik') => showScreen(page, screen);
const request = (req) => logbookRequest(page, logbook, req);

const BANDS = [
  ['20m', 14_074_000],
  ['40m', 7_030_000],
  ['80m', 3_700_000],
];
const MODES = ['CW', 'SSB', 'FT8'];

function contact(i, day) {
  const [band, hz] = BANDS[i % 3];
  return {
    station_callsign: 'SP5ME',
    call: `${i % 2 ? 'DL' : 'OK'}${i}ABC`,
    operator: 'SP5ME',
    // Today's contacts at the day's first minutes, never in the future.
    start_utc: `${day}T${day === TODAY ? '00' : String(i % 24).padStart(2, '0')}:${String(i % 60).padStart(2, '0')}:00Z`,
    band,
    mode: MODES[i % 3],
    frequency_hz: hz,
    references: [],
    comment: `note ${i}`,
  };
}

// Writes contacts straight through the back end, as a sync or an import would.
async function addContacts(from, count, day = '2025-05-04') {
  const list = Array.from({ length: count }, (_, k) => contact(from + k, day));
  const failed = await page.evaluate(
    async ([items, l]) => {
      for (const qso of items) {
        try {
          await window.__KORVALE_HOST__.invoke('desktop_request', {
            logbook: l,
            request: { command: 'save', qso, expected_heads: [], restore: false },
          });
        } catch (e) {
          return String(e?.message ?? JSON.stringify(e));
        }
      }
      return null;
    },
    [list, logbook],
  );
  assert.equal(failed, null);
}

async function resetLog() {
  const rows = await request({ command: 'rows', page: 'active', sort: 'time', limit: 1000 });
  const ids = rows.value.rows.map((r) => r.id);
  if (ids.length) await request({ command: 'trash_contacts', selection: { ids } });
  await request({ command: 'empty_trash' });
}

async function waitRange(text) {
  await page.waitForFunction((t) => document.querySelector('nav.paging .range')?.textContent === t, text, { timeout: 20_000 });
}

async function axe(where) {
  await page.evaluate(axeSource);
  const result = await page.evaluate(() =>
    window.axe
      .run(document, { resultTypes: ['violations'] })
      .then((r) => r.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`)),
  );
  assert.deepEqual(result, [], `axe on ${where}`);
}

async function shoot(name, prepare) {
  if (!shots) return;
  for (const language of ['pl', 'en']) {
    await page.evaluate((l) => localStorage.setItem('korvale.language', l), language);
    await open();
    await page.locator('table.log-table').waitFor();
    await prepare?.(language);
    for (const width of [1280, 1024])
      for (const scheme of ['light', 'dark']) {
        await page.setViewportSize({ width, height: 720 });
        await page.emulateMedia({ colorScheme: scheme });
        await transitionsEnded(page);
        await page.screenshot({ path: join(shots, `${name}-${width}-${language}-${scheme}.png`) });
      }
    await page.setViewportSize({ width: 1280, height: 720 });
  }
  await page.evaluate(() => localStorage.setItem('korvale.language', 'en'));
  await page.emulateMedia({ colorScheme: 'light' });
  await open();
}

describe('the log', () => {
  before(async () => {
    page = await host.context.newPage();
    await page.goto(host.url);
    await resetLog();
    await addContacts(0, 55);
    await addContacts(55, 5, TODAY);
    await page.close();
  });

  test('browse, sort, search, facets and today', async () => {
    await waitRange('1–25 of 60');
    assert.equal(await page.getByRole('columnheader', { name: /Date · UTC/ }).getAttribute('aria-sort'), 'descending');
    // Newest first: today's contacts lead.
    assert.match(await page.locator('tbody tr').first().innerText(), new RegExp(TODAY));
    await page.getByRole('button', { name: 'Call', exact: true }).click();
    await waitRange('1–25 of 60');
    assert.equal(await page.getByRole('columnheader', { name: /Call/ }).getAttribute('aria-sort'), 'ascending');
    // The range reads the same before and after: the rows come with the back end's answer.
    await eventually(async () => assert.match(await page.locator('tbody tr').first().innerText(), /DL11ABC/));

    // A filter keystroke to the rows drawn, measured in the page.
    await page.evaluate(() => {
      const input = document.querySelector('input[type=search]');
      input.addEventListener('input', () => (window.__typedAt = performance.now()), { once: true });
    });
    await page.getByRole('searchbox', { name: 'Search the log' }).fill('DL1');
    const drawn = await page.waitForFunction(
      () => document.querySelector('nav.paging .range')?.textContent === '1–6 of 6' && performance.now() - window.__typedAt,
    );
    console.log(`# filter keystroke to rows drawn: ${Math.round(await drawn.jsonValue())} ms (250 ms of it the typing pause)`);
    // Every contact was made as SP5ME: a search for "SP5" looks at the worked calls, and "de" asks for the own one.
    const search = page.getByRole('searchbox', { name: 'Search the log' });
    await search.fill('SP5');
    await page.getByRole('heading', { name: 'No results' }).waitFor();
    assert.match(await search.getAttribute('title'), /de SP5ABC$/);
    await search.fill('de SP5ME');
    await waitRange('1–25 of 60');
    await search.fill('DL1');
    await waitRange('1–6 of 6');
    await page.getByRole('searchbox', { name: 'Search the log' }).fill('');
    await waitRange('1–25 of 60');

    const filters = page.locator('.log-filters');
    await filters.getByRole('button', { name: 'Band' }).click();
    await page.getByRole('button', { name: /^40m/ }).click();
    await waitRange('1–20 of 20');
    assert.equal(await filters.getByRole('button', { name: 'Band: 40m' }).count(), 1);
    await page.keyboard.press('Escape');
    await filters.getByRole('button', { name: 'Mode' }).click();
    await page.getByRole('button', { name: /^SSB/ }).click();
    // 40m is every third contact from 1, SSB every third from 1: the same twenty.
    await waitRange('1–20 of 20');
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: 'Clear filter: Band' }).click();
    await page.getByRole('button', { name: 'Clear filter: Mode' }).click();
    await waitRange('1–25 of 60');
    await page.getByRole('button', { name: 'Today' }).click();
    await waitRange('1–5 of 5');
    assert.equal(await page.getByRole('button', { name: 'Today' }).getAttribute('title'), `Only contacts of ${TODAY} UTC`);
    await axe('the filtered log');
    await page.getByRole('button', { name: 'Today' }).click();
    await waitRange('1–25 of 60');
    await axe('the log');
  });

  test('screenshots: the full log, a filtered one and the editor open', async () => {
    await shoot('log-full');
    await shoot('log-filtered', async (language) => {
      await page.getByRole('searchbox').fill('DL');
      await page.locator('.log-filters button[aria-pressed]').first().click();
      await page.waitForFunction(() => /(z|of) 3$/.test(document.querySelector('nav.paging .range')?.textContent ?? ''));
      void language;
    });
    await shoot('log-editor', async () => {
      await page.locator('tbody tr').nth(2).locator('button.call').click();
      await page.locator('section.correction-panel').waitFor();
    });
    await shoot('log-settings', async () => {
      await page.locator('button.gear').click();
      await page.locator('dialog.table-settings').waitFor();
    });
  });
});

describe('selections and the trash', () => {
  beforeEach(async () => {
    await resetLog();
    await addContacts(0, 60);
    await open();
    await waitRange('1–25 of 60');
  });

  test('trash a page and undo; a page beyond the new total moves to the last one', async () => {
    await page.getByRole('checkbox', { name: 'Select QSOs on this page' }).check();
    assert.equal(await page.getByText('Selected: 25').count(), 1);
    await page.locator('.selection-strip').getByRole('button', { name: 'Move to the trash' }).click();
    await page.getByText('Move 25 contacts to the trash? They can be restored from there.').waitFor();
    await page.getByRole('alertdialog').getByRole('button', { name: 'Move to the trash' }).click();
    await waitRange('1–25 of 35');
    await page.getByRole('button', { name: 'Undo' }).click();
    await waitRange('1–25 of 60');

    // To the last page, then take every contact of it away.
    await page.getByRole('button', { name: '»' }).click();
    await waitRange('51–60 of 60');
    await page.getByRole('checkbox', { name: 'Select QSOs on this page' }).check();
    await page.locator('.selection-strip').getByRole('button', { name: 'Move to the trash' }).click();
    await page.getByRole('alertdialog').getByRole('button', { name: 'Move to the trash' }).click();
    await waitRange('26–50 of 50');
    assert.equal(await page.locator('.page-buttons select').inputValue(), '2');
  });

  test('all in the filter trashes by the filter, beyond the page', async () => {
    await page.getByRole('searchbox', { name: 'Search the log' }).fill('OK');
    await waitRange('1–25 of 30');
    await page.getByRole('button', { name: 'What to select' }).click();
    await page.getByRole('menuitem', { name: /All in the filter/ }).click();
    await page.getByText('— all in the filter').waitFor();
    await page.locator('.selection-strip').getByRole('button', { name: 'Move to the trash' }).click();
    await page.getByRole('alertdialog').getByRole('button', { name: 'Move to the trash' }).click();
    await waitRange('0–0 of 0');
    await page.getByRole('heading', { name: 'No results' }).waitFor();
    await page.getByRole('searchbox', { name: 'Search the log' }).fill('');
    await waitRange('1–25 of 30');
  });

  test('the trash page: restore, erase for good and empty', async () => {
    const rows = await request({ command: 'rows', page: 'active', sort: 'call', limit: 4 });
    await request({ command: 'trash_contacts', selection: { ids: rows.value.rows.map((r) => r.id) } });
    await open('trash');
    await waitRange('1–4 of 4');
    await page.getByRole('button', { name: 'Restore…' }).first().waitFor();
    const boxes = page.getByRole('checkbox', { name: /^Select QSO / });
    await boxes.nth(0).check();
    await page.getByRole('button', { name: 'Restore (1)' }).click();
    await page.getByText('Restored: 1 contact.').waitFor();
    await waitRange('1–3 of 3');
    await boxes.nth(0).check();
    await page.getByRole('button', { name: 'Erase for good…' }).click();
    await page.getByText('Erase 1 contact for good? This cannot be undone.').waitFor();
    await page.getByRole('button', { name: 'Delete for good', exact: true }).click();
    await page.getByText('Erased for good: 1 contact.').waitFor();
    await waitRange('1–2 of 2');
    await axe('the trash');
    await page.getByRole('button', { name: 'Empty the trash…' }).click();
    await page.getByRole('button', { name: 'Yes, empty the trash' }).click();
    await page.getByText('Deleted for good: 2 contacts. It will disappear from the other devices too.').waitFor();
    await page.getByRole('heading', { name: 'The trash is empty' }).waitFor();
    const active = await request({ command: 'rows', page: 'active', sort: 'time', limit: 1 });
    assert.equal(active.value.total, 57);
  });
});

describe('table settings', () => {
  test('a saved layout survives a reload; a stored layout is repaired', async () => {
    await page.locator('table.log-table').waitFor();
    await page.getByRole('button', { name: 'Table settings' }).click();
    const dialog = page.getByRole('dialog', { name: 'Table settings' });
    await dialog.getByRole('checkbox', { name: 'Note', exact: true }).uncheck();
    await dialog.getByRole('checkbox', { name: 'Locator', exact: true }).check();
    await dialog.getByRole('button', { name: 'Move up: Locator' }).click();
    await dialog.getByRole('radio', { name: 'Comfortable' }).check();
    await dialog.getByRole('button', { name: 'Save view' }).click();
    await page.getByText('Table settings saved.').waitFor();
    await open();
    await page.locator('table.log-table.density-comfortable').waitFor();
    const heads = await page.locator('thead th').allInnerTexts();
    assert.ok(!heads.includes('Note'), heads.join('|'));
    assert.ok(heads.indexOf('Locator') < heads.indexOf('RST'), heads.join('|'));

    const key = await page.evaluate(() => Object.keys(localStorage).find((k) => k.startsWith('korvale.table.v2:')));
    await page.evaluate(
      (k) =>
        localStorage.setItem(
          k,
          JSON.stringify({
            version: 3,
            density: 'bogus',
            columns: [
              { id: 'gone', visible: true },
              { id: 'call', visible: false, width: 5 },
              { id: 'note', visible: true, width: 9999 },
            ],
          }),
        ),
      key,
    );
    await open();
    await page.locator('table.log-table.density-compact').waitFor();
    const repaired = await page.locator('thead th').allInnerTexts();
    assert.equal(repaired.filter((t) => t.startsWith('Call')).length, 1);
    assert.ok(repaired.some((t) => t.startsWith('Date · UTC')));
    assert.ok(repaired.includes('Note'));
  });
});

describe('the contact panels', () => {
  beforeEach(async () => {
    await resetLog();
    await addContacts(0, 3);
    await open();
    await waitRange('1–3 of 3');
    // A row click is ignored while the list reloads or an operation runs,
    // which the call buttons show by being disabled.
    await page.locator('tbody tr button.call:not([disabled])').first().waitFor();
  });

  test('the correction panel saves an edit, and keeps the form and the stale-heads text when another change came first', async () => {
    await page.locator('tbody tr').first().locator('td.c-note').click();
    const panel = page.getByRole('region', { name: /^QSO details / });
    await panel.waitFor();
    const call = await panel.locator('h2').innerText();
    assert.equal(await panel.getByText('No changes').count(), 1);
    await panel.getByRole('textbox', { name: 'Note' }).fill('first correction');
    await panel.getByRole('button', { name: 'Save changes' }).click();
    await panel.waitFor({ state: 'detached' });
    await page.getByText('first correction').waitFor();

    await page.getByRole('button', { name: call, exact: true }).click();
    await panel.waitFor();
    // Another window changes the contact meanwhile.
    const rows = await request({ command: 'rows', page: 'active', sort: 'time', descending: true, limit: 1 });
    const row = rows.value.rows[0];
    const qso = row.variants[0].change.qso;
    const saved = await request({
      command: 'save',
      id: row.id,
      qso: { ...qso, comment: 'elsewhere' },
      expected_heads: [row.variants[0].head],
      restore: false,
    });
    assert.equal(saved.error, undefined, JSON.stringify(saved.error));
    await panel.getByRole('textbox', { name: 'Note' }).fill('second correction');
    await panel.getByRole('button', { name: 'Save changes' }).click();
    await panel.getByText(/The entry changed on another device or in another window. The form has been kept./).waitFor();
    assert.equal(await panel.getByRole('textbox', { name: 'Note' }).inputValue(), 'second correction');
    await axe('the correction panel');
  });

  test('a move to another screen waits while the correction panel holds a change, and is made once it is let go', async () => {
    await page.locator('tbody tr').first().locator('td.c-note').click();
    const panel = page.getByRole('region', { name: /^QSO details / });
    await panel.getByRole('textbox', { name: 'Note' }).fill('not saved');
    const shell = page.locator('.app-shell');
    await page.keyboard.press('Control+1');
    await panel.getByText('Discard changes?').waitFor();
    assert.equal(await shell.getAttribute('data-screen'), 'dziennik');
    await panel.getByRole('button', { name: 'Back to the entry' }).click();
    await panel.getByText('Discard changes?').waitFor({ state: 'detached' });
    assert.equal(await panel.getByRole('textbox', { name: 'Note' }).inputValue(), 'not saved');
    await page.getByRole('navigation', { name: 'Main navigation' }).getByRole('button', { name: 'Spots', exact: true }).click();
    await panel.getByRole('button', { name: 'Discard changes' }).click();
    await page.locator('.app-shell[data-screen="spoty"]').waitFor();
    const rows = await request({ command: 'rows', page: 'active', query: 'not saved', sort: 'time', descending: true, limit: 1 });
    assert.equal(rows.value.total, 0);
  });

  test('the compact editor shows the start, seconds included, the frequency whole and the band at 1280 pixels', async () => {
    await page.setViewportSize({ width: 1280, height: 720 });
    await page.locator('tbody tr').first().locator('button.call').click();
    const panel = page.getByRole('region', { name: /^QSO details / });
    await panel.locator('form').waitFor();
    for (const [name, form] of [
      ['start_utc', /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/],
      ['frequency', /^\d+\.\d{3}\.\d{2}$/],
      ['band', /^\d+c?m$/],
    ]) {
      const { value, text, room } = await panel.locator(`[name="${name}"]`).evaluate((el) => {
        const style = getComputedStyle(el);
        const context = document.createElement('canvas').getContext('2d');
        context.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
        const inside = el.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
        return { value: el.value, text: context.measureText(el.value).width, room: inside };
      });
      assert.match(value, form);
      assert.ok(text <= room, `"${value}" needs ${text} px, the input has ${room} px`);
    }
  });

  test('the record panel of a trashed contact restores a version from its history', async () => {
    const rows = await request({ command: 'rows', page: 'active', sort: 'call', limit: 1 });
    const row = rows.value.rows[0];
    const qso = row.variants[0].change.qso;
    // The confirmations go into the contact's confirmation records, never into its versions.
    const confirmations = { QSL_RCVD: 'Y', QSL_RCVD_VIA: 'B', LOTW_QSL_RCVD: 'Y' };
    const changed = await request({
      command: 'save',
      id: row.id,
      qso: { ...qso, comment: 'changed once', fields: { ...qso.fields, ...confirmations } },
      expected_heads: [row.variants[0].head],
      restore: false,
    });
    assert.equal(changed.error, undefined, JSON.stringify(changed.error));
    await request({ command: 'trash_contacts', selection: { ids: [row.id] } });
    await open('trash');
    await waitRange('1–1 of 1');
    await page.getByRole('button', { name: 'Restore…' }).click();
    const dialog = page.getByRole('dialog', { name: qso.call });
    await dialog.getByText('The entry is in the trash. Restore the latest version or choose an older one from the history.').waitFor();
    await dialog.getByText('Change history (3)').waitFor();
    await axe('the record panel');
    // The oldest version, from before the change.
    await dialog.getByRole('button', { name: 'Restore this version' }).last().click();
    await page
      .getByRole('dialog', { name: `Restore contact · ${qso.call}` })
      .getByRole('button', { name: 'Save changes' })
      .click();
    await page.getByRole('heading', { name: 'The trash is empty' }).waitFor();
    const back = await request({ command: 'rows', page: 'active', sort: 'call', limit: 1 });
    const restored = back.value.rows[0].variants[0].change.qso;
    assert.equal(restored.comment, qso.comment);
    // The older version came back with the confirmations the contact held.
    assert.deepEqual(Object.fromEntries(Object.entries(restored.fields).filter(([k]) => k in confirmations)), confirmations);
  });
});

describe('the contact editor', () => {
  beforeEach(async () => {
    await resetLog();
    await addContacts(0, 1);
    await open();
    await waitRange('1–1 of 1');
  });

  test('the correction panel saves a confirmation and a field of a folded section, which the saved contact carries', async () => {
    await page.evaluate(() => localStorage.removeItem('korvale.sections.v1'));
    await page.locator('tbody tr').first().locator('button.call').click();
    const panel = page.getByRole('region', { name: /^QSO details / });
    const editor = panel.getByRole('form');
    await editor.waitFor();
    assert.equal(await editor.getByRole('checkbox', { name: 'QSL card: received' }).isVisible(), false);
    await editor.getByText('More fields').click();
    await editor.getByRole('checkbox', { name: 'QSL card: received' }).check();
    await editor.getByRole('combobox', { name: 'Card received via' }).selectOption('D');
    await editor.getByRole('combobox', { name: 'My QSL card' }).selectOption('YB');
    await editor.locator('details[data-section="station"] > summary').click();
    await editor.getByRole('combobox', { name: 'My antenna' }).fill('Dipole 40');
    // Folding a section again keeps what was typed in it.
    await editor.locator('details[data-section="station"] > summary').click();
    assert.match(await editor.getByRole('status').innerText(), /^Zmiany: QSL card, My QSL card, My antenna$/);
    await axe('the contact editor with its sections open');
    await editor.getByRole('button', { name: 'Save changes' }).click();
    await panel.waitFor({ state: 'detached' });
    const rows = await request({ command: 'rows', page: 'active', sort: 'time', limit: 1 });
    const fields = rows.value.rows[0].variants[0].change.qso.fields;
    // the back end adds the country data of the call on its own
    const names = ['QSL_RCVD', 'QSL_RCVD_VIA', 'QSL_SENT', 'QSL_SENT_VIA', 'MY_ANTENNA', 'LOTW_QSL_RCVD'];
    assert.deepEqual(Object.fromEntries(names.filter((n) => n in fields).map((n) => [n, fields[n]])), {
      QSL_RCVD: 'Y',
      QSL_RCVD_VIA: 'D',
      QSL_SENT: 'Y',
      QSL_SENT_VIA: 'B',
      MY_ANTENNA: 'Dipole 40',
    });
    assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('korvale.sections.v1'))), {
      'more-fields': true,
      station: false,
    });
  });

  test('screenshots: the editor with every section open', async () => {
    const folder = process.env.KORVALE_EDITOR_SCREENSHOTS;
    if (!folder) return;
    mkdirSync(folder, { recursive: true });
    const rows = await request({ command: 'rows', page: 'active', sort: 'time', limit: 1 });
    const row = rows.value.rows[0];
    const qso = row.variants[0].change.qso;
    const fields = {
      NAME: 'Hans',
      QTH: 'Bonn',
      COUNTRY: 'FEDERAL REPUBLIC OF GERMANY',
      DXCC: '230',
      CQZ: '14',
      QSL_RCVD: 'Y',
      QSL_RCVD_VIA: 'B',
      LOTW_QSL_RCVD: 'V',
      QSL_SENT: 'Q',
      CONTEST_ID: 'SP-DX-CW',
      STX: '12',
      SRX: '345',
      TX_PWR: '100',
    };
    await request({
      command: 'save',
      id: row.id,
      qso: { ...qso, gridsquare: 'JO30', my_gridsquare: 'KO02md', fields },
      expected_heads: [row.variants[0].head],
      restore: false,
    });
    await page.setViewportSize({ width: 1280, height: 2400 });
    for (const language of ['pl', 'en']) {
      await page.evaluate((l) => {
        localStorage.setItem('korvale.language', l);
        localStorage.setItem('korvale.sections.v1', JSON.stringify({ 'more-fields': true, station: true, 'kept-fields': true }));
      }, language);
      await open();
      await page.locator('tbody tr').first().locator('button.call').click();
      const panel = page.locator('section.correction-panel');
      await panel.locator('form').waitFor();
      await panel.evaluate((p) => (p.style.maxHeight = 'none'));
      await panel.getByRole('textbox', { name: /^(Notatka|Note)$/ }).fill('QSB, 2 el. yagi');
      for (const scheme of ['light', 'dark']) {
        await page.emulateMedia({ colorScheme: scheme });
        await transitionsEnded(page);
        await panel.screenshot({ path: join(folder, `editor-${language}-${scheme}.png`) });
      }
      await page.emulateMedia({ colorScheme: 'light' });
    }
    // The full form: a version of a contact in the trash, edited in the record panel.
    await request({ command: 'trash_contacts', selection: { ids: [row.id] } });
    for (const language of ['pl', 'en']) {
      await page.evaluate((l) => localStorage.setItem('korvale.language', l), language);
      await open('trash');
      await page.locator('tbody tr').first().waitFor();
      await page.getByRole('button', { name: language === 'pl' ? 'Przywróć…' : 'Restore…' }).click();
      await page.getByRole('button', { name: language === 'pl' ? 'Przywróć łączność' : 'Restore contact' }).click();
      const dialog = page.locator('dialog.record-panel');
      await dialog.locator('form').waitFor();
      await dialog.evaluate((d) => (d.style.maxHeight = 'none'));
      for (const scheme of ['light', 'dark']) {
        await page.emulateMedia({ colorScheme: scheme });
        await transitionsEnded(page);
        await dialog.screenshot({ path: join(folder, `editor-full-${language}-${scheme}.png`) });
      }
      await page.emulateMedia({ colorScheme: 'light' });
    }
    await page.evaluate(() => localStorage.setItem('korvale.language', 'en'));
    await page.setViewportSize({ width: 1280, height: 720 });
  });
});

describe('the Cabrillo export', () => {
  test('a contest session is offered in the export menu and previewed as the back end writes it', async () => {
    await resetLog();
    await addContacts(0, 2);
    const contest = Array.from({ length: 3 }, (_, i) => ({
      ...contact(100 + i, '2025-06-07'),
      start_utc: `2025-06-07T12:0${i}:00Z`,
      band: '20m',
      mode: 'CW',
      frequency_hz: 14_020_000,
      fields: { CONTEST_ID: 'SP-DX-CONTEST', STX: String(i + 1), SRX: String(10 + i) },
    }));
    for (const qso of contest) {
      const saved = await request({ command: 'save', qso, expected_heads: [], restore: false });
      assert.equal(saved.error, undefined, JSON.stringify(saved.error));
    }
    await open();
    await waitRange('1–5 of 5');
    await page.getByRole('button', { name: 'Export', exact: true }).click();
    await page.getByRole('menuitem', { name: 'Contest · Cabrillo…' }).click();
    const dialog = page.getByRole('dialog', { name: 'Contest · Cabrillo' });
    await dialog.locator('pre.cabrillo-preview').filter({ hasText: 'START-OF-LOG' }).waitFor();
    const text = await dialog.locator('pre.cabrillo-preview').innerText();
    assert.match(text, /CONTEST: SP-DX-CONTEST/);
    assert.match(text, /^QSO: /m);
    assert.match(text, /END-OF-LOG:/);
    await dialog.getByRole('combobox', { name: 'Operators' }).selectOption('MULTI-OP');
    await dialog.locator('pre.cabrillo-preview').filter({ hasText: 'CATEGORY-OPERATOR: MULTI-OP' }).waitFor();
    await dialog.getByRole('combobox', { name: 'Transmitters' }).waitFor();
    await axe('the Cabrillo dialog');
    if (shots) {
      for (const scheme of ['light', 'dark']) {
        await page.emulateMedia({ colorScheme: scheme });
        await transitionsEnded(page);
        await page.screenshot({ path: join(shots, `log-cabrillo-en-${scheme}.png`) });
      }
    }
  });
});

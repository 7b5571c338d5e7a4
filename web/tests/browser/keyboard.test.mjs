// The work screen from the keyboard alone, in Chromium against the back end
// through the loopback host: twenty contacts saved with Enter from every
// field of the entry line, after a start, a reload, the profile dialog and
// the release notes opening by themselves, and after each the focus is back
// in the Call field, where the next call is typed. The page's console says
// nothing the whole time (a refused input pattern would show there).
// Screenshots go to KORVALE_SCREENSHOTS when it names a folder.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { startHost } from './host.mjs';

const shots = process.env.KORVALE_SCREENSHOTS;
if (shots) mkdirSync(shots, { recursive: true });

let host;
let page;
const problems = [];

before(async () => {
  host = await startHost();
  page = await host.context.newPage();
  page.on('pageerror', (e) => problems.push(String(e)));
  // What the page says of its own inputs (a pattern it refuses) and
  // scripts; a request the host refuses is a matter of its own tests.
  page.on('console', (m) => {
    if ((m.type() === 'error' || m.type() === 'warning') && !m.text().startsWith('Failed to load resource'))
      problems.push(`${m.type()}: ${m.text()}`);
  });
  await page.goto(host.url);
  await page.evaluate(() => localStorage.setItem('korvale.language', 'en'));
  await page.reload();
  await page.getByRole('textbox', { name: /This computer's name/ }).fill('Shack');
  await page.getByRole('button', { name: 'Create log' }).click();
  await page.getByRole('button', { name: 'Log: Personal' }).waitFor();
});

after(async () => {
  await host?.stop();
});

const request = (r) => page.evaluate((q) => window.__KORVALE_HOST__.invoke('desktop_request', { logbook: 'main', request: q }), r);

// Where the focus is, for the failure's message.
const focused = () =>
  page.evaluate(() => {
    const a = document.activeElement;
    if (!a || a === document.body) return 'nothing';
    return `${a.tagName.toLowerCase()}${a.className ? `.${String(a.className).split(' ').join('.')}` : ''} ${a.getAttribute('aria-label') ?? a.textContent?.slice(0, 30) ?? ''}`;
  });

// The focus is in the Call field, which takes typing.
async function inCallField(after) {
  await page
    .waitForFunction(
      () => {
        const a = document.activeElement;
        return a instanceof HTMLInputElement && a.classList.contains('call-input') && !a.disabled;
      },
      null,
      { timeout: 15_000 },
    )
    .catch(async () => assert.fail(`${after}: the focus is on ${await focused()}, not in the Call field`));
}

// Each contact leaves the entry line by Enter from another field: the
// number of Tabs from the Call field, and what is typed there.
const FIELDS = [
  ['Call', 0, ''],
  ['Report sent', 1, '57'],
  ['Report received', 2, '58'],
  ['Name', 3, 'Ann'],
  ['QTH', 4, 'Kent'],
  ['Locator', 5, 'IO91'],
  ['Note', 6, 'fb'],
];

async function saveByKeyboard(n, words) {
  const call = `G${n}KEY`;
  const [field, tabs, text] = FIELDS[n % FIELDS.length];
  await page.keyboard.type(call.toLowerCase());
  for (let i = 0; i < tabs; i++) await page.keyboard.press('Tab');
  if (text) {
    await page.keyboard.press('ControlOrMeta+a');
    await page.keyboard.type(text);
  }
  await page.keyboard.press('Enter');
  await page.getByText(`✓ ${words.saved} ${call}`).waitFor();
  await inCallField(`contact ${n + 1} (${call}), saved by Enter in ${field}`);
  assert.equal(await page.locator('.call-input').inputValue(), '', `the entry was not cleared after ${call}`);
}

async function reload(language) {
  await page.evaluate((l) => localStorage.setItem('korvale.language', l), language);
  await page.reload();
  await page.locator('form.entry-line button.save:not([disabled])').waitFor();
  await inCallField(`the start in ${language}`);
}

test('twenty contacts saved with Enter, the focus back in the Call field after each', async () => {
  const snapshot = await request({ command: 'snapshot' });
  await request({
    command: 'set_operating',
    operating: { ...snapshot.operating, station_callsign: 'SP5KEY', band: '20m', mode: 'SSB', frequency_hz: 14_200_000 },
  });
  const en = { saved: 'Saved' };
  await reload('en');
  let n = 0;
  // The first save after the start, then one from every field.
  for (; n < 8; n++) await saveByKeyboard(n, en);

  // The profile dialog, opened and closed from the keyboard.
  await page.keyboard.press('Control+Shift+S');
  await page.getByRole('menu', { name: 'Work profiles' }).waitFor();
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Enter');
  const dialog = page.getByRole('dialog', { name: 'Prepare a setup' });
  await dialog.waitFor();
  await page.keyboard.press('Escape');
  await dialog.waitFor({ state: 'detached' });
  await inCallField('the profile dialog closed');
  for (; n < 12; n++) await saveByKeyboard(n, en);

  // After a reload in Polish the release notes open by themselves beside
  // the entry (the log holds contacts and no version was seen yet); they do
  // not take the focus, and closing them gives it back.
  await page.evaluate(() => localStorage.removeItem('korvale.seenVersion'));
  await reload('pl');
  const notes = page.getByRole('complementary', { name: 'Co nowego' });
  await notes.waitFor();
  // Beside the screen, not over it: every control of the screen in view
  // (inside the screen's scrolled area) is what a click at its middle meets.
  const covered = () =>
    page.evaluate(() =>
      [...document.querySelectorAll('main input, main button, main select')]
        .filter((e) => {
          const r = e.getBoundingClientRect();
          const view = e.closest('main').getBoundingClientRect();
          const middle = r.top + r.height / 2;
          if (!r.width || !r.height || middle <= view.top || middle >= view.bottom) return false;
          const hit = document.elementFromPoint(r.left + r.width / 2, middle);
          return !hit || !(e === hit || e.contains(hit) || hit.contains(e) || hit.closest('label')?.contains(e));
        })
        .map((e) => e.getAttribute('aria-label') || e.textContent?.trim() || e.className),
    );
  for (const width of [1280, 1024]) {
    await page.setViewportSize({ width, height: 800 });
    assert.deepEqual(await covered(), [], `controls of the work screen covered at ${width} px`);
    for (const scheme of shots ? ['light', 'dark'] : []) {
      await page.emulateMedia({ colorScheme: scheme });
      await page.screenshot({ path: join(shots, `keyboard-notes-${width}-pl-${scheme}.png`) });
    }
    await page.emulateMedia({ colorScheme: 'light' });
  }
  const pl = { saved: 'Zapisano' };
  for (; n < 15; n++) await saveByKeyboard(n, pl);
  // The devices screen beside the notes: its pairing button stays in reach.
  await page.getByRole('button', { name: 'Urządzenia' }).click();
  await page.getByRole('button', { name: 'Pokaż kod parowania' }).waitFor();
  assert.deepEqual(await covered(), [], 'controls of the devices screen covered');
  await page.getByRole('button', { name: 'Praca' }).click();
  await inCallField('the work screen shown again');
  await notes.getByRole('button', { name: 'Zamknij' }).click();
  await notes.waitFor({ state: 'detached' });
  await inCallField('the release notes closed');
  for (; n < 20; n++) await saveByKeyboard(n, pl);

  const rows = await request({ command: 'rows', page: 'active', query: 'KEY', sort: 'time', descending: true, offset: 0, limit: 50 });
  assert.equal(rows.total, 20);
  assert.deepEqual(problems, []);
});

// The confirmations dialog in Chromium against the real back end, the QRZ
// logbook being a fake on 127.0.0.1: the dialog opened from each of its
// places, marking by hand with its dry-run count, and the QRZ tab's
// comparison, sending, import of QRZ-only contacts and the keys it lacks.
// Screenshots go to KORVALE_SCREENSHOTS when it names a folder.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, afterEach, before, beforeEach, describe, test } from 'node:test';

import { axeInBothThemes } from './axe.mjs';
import { CONTACTS, QRZ_ENTRIES, QRZ_KEY } from './confirmations-fixtures.mjs';
import { closeDialog, openLogPage, selectRows as selectTheRows, startConfirmationsHost } from './confirmations-host.mjs';
import { showScreen, transitionsEnded } from './host.mjs';

const shots = process.env.KORVALE_SCREENSHOTS;
if (shots) mkdirSync(shots, { recursive: true });

let setup;
let page;
const problems = [];
const dialog = () => page.locator('dialog.confirmation-modal');

// TQSL keeps no station locations here, whatever this machine's own TQSL holds.
const tqslFolder = mkdtempSync(join(tmpdir(), 'korvale-no-tqsl-'));

before(async () => {
  setup = await startConfirmationsHost({ contacts: CONTACTS, qrzKeys: ['SP5ME'], env: { TQSLDIR: tqslFolder }, problems });
  for (const [fields, confirmed] of QRZ_ENTRIES) setup.qrz.add(fields, confirmed);
});

after(async () => {
  await setup?.stop();
  rmSync(tqslFolder, { recursive: true, force: true });
});

beforeEach(async () => {
  problems.length = 0;
  page = await openLogPage(setup.host, problems);
});

afterEach(async () => {
  assert.deepEqual(problems, []);
  await page?.close();
});

const close = () => closeDialog(page);
const selectRows = (...calls) => selectTheRows(page, ...calls);

describe('the confirmations dialog', () => {
  test('opens from the palette, the status bar and the log toolbar, at the tab it should', async () => {
    await page.keyboard.press('Control+k');
    await page.getByRole('dialog', { name: 'Commands' }).getByRole('combobox').fill('Confirmations');
    await page.keyboard.press('Enter');
    await dialog().waitFor();
    assert.equal(await dialog().locator('h2').innerText(), 'Confirmations');
    assert.deepEqual(await dialog().getByRole('tab').allTextContents(), ['LoTW', 'eQSL', 'QRZ.com', 'QSL file']);
    assert.equal(await dialog().getByRole('tab', { selected: true }).innerText(), 'LoTW');
    await dialog().getByRole('tab', { name: 'QRZ.com' }).click();
    await close();

    // The chosen service tab is kept for the next opening.
    await page.locator('.status-chip', { hasText: 'QRZ' }).click();
    assert.equal(await dialog().getByRole('tab', { selected: true }).innerText(), 'QRZ.com');
    await close();

    await page.getByRole('button', { name: 'Confirmations: QRZ.com, eQSL, LoTW, QSL file' }).click();
    assert.equal(await dialog().locator('h2').innerText(), 'Confirmations');
    await close();

    await selectRows('OK1XY', 'G4AAA');
    await page.getByRole('button', { name: 'Confirmations: QRZ.com, eQSL, LoTW, QSL file' }).click();
    assert.equal(await dialog().locator('h2').innerText(), 'Confirm contacts');
    assert.equal(await dialog().getByRole('tab', { selected: true }).innerText(), 'By hand');
    assert.match(await dialog().locator('.confirmation-scope summary').innerText(), /^Selected QSOs: 2 · (OK1XY, G4AAA|G4AAA, OK1XY)$/);
    await axeInBothThemes(page, 'the by-hand tab');
    await close();
  });

  test('the LoTW tab without an account and the QRZ tab with a key of one callsign say what waits to be sent', async () => {
    await page.getByRole('button', { name: 'Confirmations: QRZ.com, eQSL, LoTW, QSL file' }).click();
    await dialog().getByRole('tab', { name: 'LoTW' }).click();
    const lotw = dialog().getByRole('region', { name: 'LoTW' });
    await lotw.getByText('There is no LoTW account on this computer yet.').waitFor();
    // Nothing can go, but the tab says what would: every contact of the log.
    await lotw.getByText('Waiting to be sent: 4 contacts.').waitFor();
    assert.equal(await lotw.getByRole('button', { name: 'Send new (0)' }).isDisabled(), true);
    await dialog().getByRole('tab', { name: 'QRZ.com' }).click();
    const qrz = dialog().getByRole('region', { name: 'QRZ.com' });
    await qrz.getByText('Not sent, as no QRZ Logbook key matches their station callsign: 1 contact.').waitFor();
    await qrz.getByRole('button', { name: 'Send new (3)' }).waitFor();
    await close();
  });

  test('marks the chosen contacts by hand after counting them, and the marks show it', async () => {
    await page
      .locator('tbody tr', { hasText: 'G4AAA' })
      .getByRole('button', { name: /^Confirmations of QSO G4AAA/ })
      .click();
    const mark = dialog().getByRole('button', { name: /^Mark / });
    assert.equal(await mark.isDisabled(), true);
    await dialog().getByText('Tick what came — several at once is fine.').waitFor();
    await dialog().getByRole('checkbox', { name: 'QSL card received' }).check();
    await dialog().getByRole('radio', { name: 'Direct' }).check();
    await dialog()
      .getByText(
        '1 contact will get „QSL card received” · direct with this date. Each gets an ordinary correction, seen in its history and on your other devices.',
      )
      .waitFor();
    await dialog().getByRole('textbox', { name: 'Date' }).fill('2026-03-20');
    await mark.click();
    await dialog().getByText('Marked „QSL card received” · direct: 1 contact.').waitFor();
    await dialog().getByText('The selected contacts already have „QSL card received” · direct.').waitFor();
    assert.equal(await mark.isDisabled(), true);
    assert.equal(await page.evaluate(() => localStorage.getItem('korvale.cardVia')), 'direct');
    await close();
    await page.getByRole('button', { name: 'Confirmations of QSO G4AAA 2026-03-03T12:30:00Z: QSL' }).waitFor();

    // A date that does not read is refused by the dry run.
    await page
      .locator('tbody tr', { hasText: 'OK1XY' })
      .getByRole('button', { name: /^Confirmations of QSO OK1XY/ })
      .click();
    await dialog().getByRole('checkbox', { name: 'eQSL — confirmed' }).check();
    await dialog().getByRole('textbox', { name: 'Date' }).fill('2026-13-40');
    await dialog().getByRole('alert').waitFor();
    assert.equal(await mark.isDisabled(), true);
    await close();
  });

  test('opens from the correction panel with its one contact', async () => {
    await page.evaluate(() => localStorage.removeItem('korvale.sections.v1'));
    await page.locator('tbody tr', { hasText: 'DL1AB' }).locator('button.call').click();
    const panel = page.getByRole('region', { name: /^QSO details / });
    await panel.getByRole('form').getByText('More fields').click();
    await panel.getByRole('button', { name: 'Confirmations…' }).click();
    assert.equal(await dialog().locator('h2').innerText(), 'Confirm contacts');
    assert.equal(await dialog().locator('.confirmation-scope summary').innerText(), 'Selected QSOs: 1 · DL1AB');
    await close();
  });

  test('the QRZ tab names the own callsigns without a key and acts on none', async () => {
    await selectRows('F5ZZZ', 'G4AAA');
    await page.getByRole('button', { name: 'Confirmations: QRZ.com, eQSL, LoTW, QSL file' }).click();
    await dialog().getByRole('tab', { name: 'QRZ.com' }).click();
    await dialog().getByText('No QRZ Logbook key for').waitFor();
    assert.equal(await dialog().locator('.service-account strong').innerText(), 'SP5ME/P');
    assert.equal(await dialog().getByRole('button', { name: 'Send selected (2)' }).isDisabled(), true);
    assert.equal(await dialog().getByRole('button', { name: 'Fetch confirmations' }).isDisabled(), true);
    await close();
  });

  test('the QRZ tab compares, takes the confirmations, adds what only QRZ has, and sends what QRZ lacks', async () => {
    await page.keyboard.press('Control+k');
    await page.getByRole('dialog', { name: 'Commands' }).getByRole('combobox').fill('Confirmations');
    await page.keyboard.press('Enter');
    await dialog().getByRole('tab', { name: 'QRZ.com' }).click();
    await dialog().getByText('QRZ logbook: SP5ME').waitFor();
    await dialog().getByRole('button', { name: 'Fetch confirmations' }).click();
    await dialog()
      .getByText(/^In QRZ: 3 · Confirmed: 1/)
      .waitFor();
    await dialog().locator('.service-reviews summary').click();
    const only = dialog().getByRole('region', { name: 'Only in QRZ' });
    await only.getByText('W1AW · 2026-03-05 14:00 UTC · 20m FT8').waitFor();
    await axeInBothThemes(page, 'the QRZ tab');
    await only.getByRole('button', { name: 'Add to the log (1)' }).click();
    await dialog().getByText('Added to the log: 1 contact.').waitFor();
    assert.equal(await only.count(), 0);

    // Sending reads QRZ first and sends only what it lacks; SP5ME/P has no key.
    const send = dialog().getByRole('button', { name: /^Send new \(\d+\)$/ });
    await send.click();
    await dialog()
      .getByText(/^in QRZ, awaiting confirmation: 1$/)
      .waitFor();
    const inserted = setup.qrz.requests.filter((r) => r.ACTION === 'INSERT').map((r) => /<CALL:\d+>([^<]+)/i.exec(r.ADIF)?.[1]);
    assert.deepEqual(inserted, ['OK1XY']);
    // The key went to QRZ in every request, and nowhere into the host's log.
    assert.ok(setup.qrz.requests.every((r) => r.KEY === QRZ_KEY));
    assert.equal(setup.host.diagnostics().includes(QRZ_KEY), false);
    await close();

    // The stored comparison is what the reviews list shows.
    await showScreen(page, 'conflicts');
    await page.getByRole('button', { name: 'Open QRZ.com →' }).click();
    assert.equal(await dialog().getByRole('tab', { selected: true }).innerText(), 'QRZ.com');
  });

  test('screenshots', { skip: !shots }, async () => {
    const shoot = async (name) => {
      for (const scheme of ['light', 'dark']) {
        await page.emulateMedia({ colorScheme: scheme });
        await transitionsEnded(page);
        await page.screenshot({ path: join(shots, `confirmations-${name}-${scheme}.png`) });
      }
      await page.emulateMedia({ colorScheme: 'light' });
    };
    for (const language of ['pl', 'en']) {
      await page.evaluate((l) => localStorage.setItem('korvale.language', l), language);
      await showScreen(page, 'dziennik');
      await page.locator('tbody tr').first().waitFor();
      await selectRows('OK1XY', 'F5ZZZ');
      await page.locator('.log-toolbar .confirmations-button').click();
      await dialog().locator('.manual-mark input[type=checkbox]').nth(1).check();
      await dialog().locator('.manual-mark button.primary:not([disabled])').waitFor();
      await shoot(`manual-${language}`);
      await close();

      await page.locator('.log-toolbar .confirmations-button').click();
      await dialog().getByRole('tab', { name: 'QRZ.com' }).click();
      await dialog().locator('.service-account strong').waitFor();
      await shoot(`qrz-nokey-${language}`);
      await close();

      await page.keyboard.press('Control+k');
      await page
        .locator('dialog.palette')
        .getByRole('combobox')
        .fill(language === 'pl' ? 'Potwierdzenia' : 'Confirmations');
      await page.keyboard.press('Enter');
      // What waits without an account or a key.
      await dialog().getByRole('tab', { name: 'LoTW' }).click();
      await dialog().locator('.service-card .hint').first().waitFor();
      await shoot(`lotw-waiting-${language}`);
      await dialog().getByRole('tab', { name: 'QRZ.com' }).click();
      await dialog().locator('.service-card .hint').first().waitFor();
      await shoot(`qrz-waiting-${language}`);
      await dialog().locator('.service-actions button:not(.primary):not([disabled])').click();
      await dialog().locator('.service-reviews summary').click();
      await shoot(`qrz-${language}`);
      await close();
    }
  });
});

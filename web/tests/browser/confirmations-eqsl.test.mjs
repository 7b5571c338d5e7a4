// The eQSL tab of the confirmations dialog in Chromium against the real back
// end, eQSL being a fake on 127.0.0.1: the upload of the waiting contacts
// with what eQSL refused or had already, and the download of the inbox with
// the cards that did not pair. Screenshots go to KORVALE_SCREENSHOTS when it
// names a folder.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, afterEach, before, beforeEach, describe, test } from 'node:test';

import { axeInBothThemes } from './axe.mjs';
import { CONTACTS, EQSL_CARDS, EQSL_PASSWORD } from './confirmations-fixtures.mjs';
import { closeDialog, openLogPage, selectRows, startConfirmationsHost } from './confirmations-host.mjs';
import { showScreen, transitionsEnded } from './host.mjs';

const shots = process.env.KORVALE_SCREENSHOTS;
if (shots) mkdirSync(shots, { recursive: true });

let setup;
let page;
const problems = [];
const dialog = () => page.locator('dialog.confirmation-modal');
const card = () => dialog().getByRole('region', { name: 'eQSL' });

before(async () => {
  setup = await startConfirmationsHost({ contacts: CONTACTS, eqslUsers: ['SP5ME'], problems });
  for (const fields of EQSL_CARDS) setup.eqsl.card(fields);
  setup.eqsl.refuse('G4AAA', 'Invalid band');
});

after(async () => {
  await setup?.stop();
});

beforeEach(async () => {
  problems.length = 0;
  page = await openLogPage(setup.host, problems, 'eqsl');
});

afterEach(async () => {
  assert.deepEqual(problems, []);
  await page?.close();
});

const close = () => closeDialog(page);

describe('the eQSL tab', () => {
  test('sends the ticked contacts, then what still waits, and says what eQSL refused or had', async () => {
    await selectRows(page, 'DL1AB');
    await page.getByRole('button', { name: 'Confirmations: QRZ.com, eQSL, LoTW, QSL file' }).click();
    await dialog().getByRole('tab', { name: 'eQSL' }).click();
    await card().getByText('eQSL account: SP5ME').waitFor();
    await card().getByRole('button', { name: 'Send selected (1)' }).click();
    await card().getByText('Sent: 1').waitFor();
    assert.deepEqual(
      setup.eqsl.uploaded.map((r) => r.CALL),
      ['DL1AB'],
    );
    await close();
    await page.locator('tbody tr', { hasText: 'DL1AB' }).getByRole('checkbox').uncheck();

    await page.getByRole('button', { name: 'Confirmations: QRZ.com, eQSL, LoTW, QSL file' }).click();
    // SP5ME/P has no eQSL account, so its contact does not wait.
    const send = card().getByRole('button', { name: 'Send new (2)' });
    await send.waitFor();
    await axeInBothThemes(page, 'the eQSL tab');
    await send.click();
    await card()
      .getByText(/^Sent: 1( · |$)/)
      .waitFor();
    await card().locator('.service-reviews summary', { hasText: 'To check (1)' }).click();
    await card()
      .getByRole('region', { name: 'Refused by eQSL' })
      .getByText(/^G4AAA — .*Invalid band/)
      .waitFor();
    assert.deepEqual(
      setup.eqsl.uploaded.map((r) => r.CALL),
      ['DL1AB', 'OK1XY'],
    );
    await close();
  });

  test('counts only what a send would take, and says why the rest stays', async () => {
    // A ticked contact of a callsign without an account is not counted.
    await selectRows(page, 'F5ZZZ');
    await page.getByRole('button', { name: 'Confirmations: QRZ.com, eQSL, LoTW, QSL file' }).click();
    await dialog().getByRole('tab', { name: 'eQSL' }).click();
    await card().getByText('Not sent, as no eQSL account matches their station callsign: 1 contact.').waitFor();
    assert.equal(await card().getByRole('button', { name: 'Send selected (0)' }).isDisabled(), true);
    await close();
    await page.locator('tbody tr', { hasText: 'F5ZZZ' }).getByRole('checkbox').uncheck();

    // Without an account nothing can go, and the tab says what waits.
    const { value: waiting } = await setup.request(page, { command: 'eqsl_waiting' });
    assert.equal((await setup.request(page, { command: 'clear_eqsl', user: 'SP5ME' })).error, undefined);
    try {
      await page.getByRole('button', { name: 'Confirmations: QRZ.com, eQSL, LoTW, QSL file' }).click();
      const all = waiting.waiting + waiting.other_station;
      await card()
        .getByText(
          `Waiting to be sent: ${all} contact${all === 1 ? '' : 's'}, but without an eQSL account nothing can be sent. Add the account in Settings.`,
        )
        .waitFor();
      assert.equal(await card().getByRole('button', { name: 'Send new (0)' }).isDisabled(), true);
      await close();
    } finally {
      const again = await setup.request(page, { command: 'set_eqsl', user: 'SP5ME', password: EQSL_PASSWORD, nickname: '' });
      assert.equal(again.error, undefined);
    }
  });

  test('fetches the inbox, confirms what pairs and lists the card that does not', async () => {
    await page.getByRole('button', { name: 'Confirmations: QRZ.com, eQSL, LoTW, QSL file' }).click();
    await card().getByRole('button', { name: 'Fetch confirmations' }).click();
    await card().getByText('New confirmations: 1').waitFor();
    await card().locator('.service-reviews summary', { hasText: 'To check (1)' }).click();
    await card().getByRole('region', { name: 'No match in the log' }).getByText('W1AW · 2026-03-05 14:00 UTC · 20m FT8').waitFor();
    await axeInBothThemes(page, 'the eQSL lists');
    // The password went to eQSL, and nowhere into the host's log.
    assert.ok(setup.eqsl.requests.every((r) => (r.EQSL_PSWD ?? r.Password) === EQSL_PASSWORD));
    assert.equal(setup.host.diagnostics().includes(EQSL_PASSWORD), false);

    await card().getByRole('button', { name: 'Fetch confirmations' }).click();
    await card().getByText('New confirmations: 0 · already there: 1').waitFor();
    await close();
    await page
      .locator('tbody tr', { hasText: 'OK1XY' })
      .getByRole('button', { name: /^Confirmations of QSO OK1XY .*eQSL/ })
      .waitFor();
  });

  test('screenshots', { skip: !shots }, async () => {
    for (const language of ['pl', 'en']) {
      await page.evaluate((l) => localStorage.setItem('korvale.language', l), language);
      await showScreen(page, 'dziennik');
      await page.locator('tbody tr').first().waitFor();
      await page.locator('.log-toolbar .confirmations-button').click();
      await card().locator('.service-account button').waitFor();
      await card().locator('.service-actions button:not(.primary):not([disabled])').click();
      await card().locator('.service-reviews summary').click();
      for (const scheme of ['light', 'dark']) {
        await page.emulateMedia({ colorScheme: scheme });
        await transitionsEnded(page);
        await page.screenshot({ path: join(shots, `confirmations-eqsl-${language}-${scheme}.png`) });
      }
      await page.emulateMedia({ colorScheme: 'light' });
      await close();
    }
  });
});

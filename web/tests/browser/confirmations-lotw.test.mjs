// The LoTW tab of the confirmations dialog in Chromium against the real back
// end: the upload through a fake TQSL on PATH, one station location per own
// callsign, and the download of confirmations from a fake LoTW on 127.0.0.1,
// with the review lists of what did not pair. Screenshots go to
// KORVALE_SCREENSHOTS when it names a folder.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, afterEach, before, beforeEach, describe, test } from 'node:test';

import { axeInBothThemes } from './axe.mjs';
import { readAdifRecords } from './fake-adif.mjs';
import { CONTACTS, LOTW_CONFIRMATIONS, LOTW_PASSWORD, TQSL_LOCATIONS } from './confirmations-fixtures.mjs';
import { closeDialog, openLogPage, startConfirmationsHost } from './confirmations-host.mjs';
import { showScreen, transitionsEnded } from './host.mjs';

const shots = process.env.KORVALE_SCREENSHOTS;
if (shots) mkdirSync(shots, { recursive: true });

let setup;
let page;
const problems = [];
const dialog = () => page.locator('dialog.confirmation-modal');
const card = () => dialog().getByRole('region', { name: 'LoTW' });

before(async () => {
  setup = await startConfirmationsHost({ contacts: CONTACTS, lotwLogins: ['SP5ME'], tqslLocations: TQSL_LOCATIONS, problems });
  for (const [fields, received] of LOTW_CONFIRMATIONS) setup.lotw.confirm(fields, received);
});

after(async () => {
  await setup?.stop();
});

beforeEach(async () => {
  problems.length = 0;
  page = await openLogPage(setup.host, problems, 'lotw');
});

afterEach(async () => {
  assert.deepEqual(problems, []);
  await page?.close();
});

async function openDialog() {
  await page.getByRole('button', { name: 'Confirmations: QRZ.com, eQSL, LoTW, QSL file' }).click();
  await card().getByText('LoTW account: SP5ME').waitFor();
}

const close = () => closeDialog(page);

const location = (call) =>
  card()
    .locator('.lotw-location')
    .filter({ has: page.locator('strong', { hasText: new RegExp(`^${call.replace('/', '\\/')}$`) }) })
    .locator('select');

describe('the LoTW tab', () => {
  test('sends through TQSL with the location of each callsign, and leaves one for later', async () => {
    await openDialog();
    // Two locations in TQSL: every callsign gets its choice, proposed by its callsign.
    assert.equal(await location('SP5ME/P').inputValue(), 'Portable');
    assert.deepEqual(await location('SP5ME/P').locator('option').allTextContents(), ['— not now —', 'Home & shack · SP5ME', 'Portable · SP5ME/P']);
    await card().getByRole('button', { name: 'Send new (4)' }).waitFor();
    await axeInBothThemes(page, 'the LoTW tab');
    await location('SP5ME/P').selectOption('');
    await card().getByRole('button', { name: 'Send new (3)' }).click();
    await card().getByText('SP5ME: sent 3').waitFor();

    const runs = setup.tqsl.runs();
    assert.equal(runs.length, 1);
    assert.deepEqual(runs[0].args.slice(0, 8), ['-d', '-q', '-u', '-a', 'compliant', '-l', 'Home & shack', runs[0].args[7]]);
    assert.deepEqual(
      readAdifRecords(runs[0].adif)
        .map((r) => r.CALL)
        .sort(),
      ['DL1AB', 'G4AAA', 'OK1XY'],
    );
    // What was sent waits no more; the portable contact still does.
    await card().getByRole('button', { name: 'Send new (1)' }).waitFor();
    await close();
  });

  test('a callsign TQSL refuses shows its reason and stays waiting', async () => {
    setup.tqsl.exitWith(2, '\nThe certificate has expired\n');
    try {
      await openDialog();
      await card().getByRole('button', { name: 'Send new (1)' }).click();
      await card().getByText('SP5ME/P: not sent — LoTW rejected the file (The certificate has expired)').waitFor();
      await card().getByRole('button', { name: 'Send new (1)' }).waitFor();
    } finally {
      setup.tqsl.exitWith(0);
    }
    await close();
  });

  test('fetches the confirmations, lists what did not pair, and fetches all again from the start', async () => {
    await openDialog();
    assert.equal(await card().getByRole('button', { name: 'from the start' }).count(), 0);
    await card().getByRole('button', { name: 'Fetch confirmations' }).click();
    await card().getByText('New confirmations: 1').waitFor();
    await card().locator('.service-reviews summary', { hasText: 'To check (1)' }).click();
    await card().getByRole('region', { name: 'No match in the log' }).getByText('SP5ME ↔ W1AW · 2026-03-05 14:00 UTC · 20m FT8').waitFor();
    await axeInBothThemes(page, 'the LoTW lists');
    assert.equal(setup.lotw.requests.at(-1).qso_qslsince, '1900-01-01');

    // The download moved the account's point on; "from the start" asks for all.
    await card().getByRole('button', { name: 'from the start' }).click();
    await card().getByText('New confirmations: 0 · already there: 1').waitFor();
    assert.equal(setup.lotw.requests.at(-1).qso_qslsince, '1900-01-01');
    await close();

    // The lists of the last download stay for the next opening, which asks
    // only for what came after it.
    await openDialog();
    await card()
      .getByText(/^From the last download, \d{4}-\d\d-\d\d \d\d:\d\d UTC\.$/)
      .waitFor();
    await card().getByRole('button', { name: 'Fetch confirmations' }).click();
    await card().getByText('Nothing new.').waitFor();
    assert.equal(setup.lotw.requests.at(-1).qso_qslsince, '2026-03-07 09:30:00');
    // The password went to LoTW, and nowhere into the host's log.
    assert.ok(setup.lotw.requests.every((r) => r.password === LOTW_PASSWORD));
    assert.equal(setup.host.diagnostics().includes(LOTW_PASSWORD), false);
    await close();
  });

  test('screenshots', { skip: !shots }, async () => {
    for (const language of ['pl', 'en']) {
      await page.evaluate((l) => localStorage.setItem('korvale.language', l), language);
      await showScreen(page, 'dziennik');
      await page.locator('tbody tr').first().waitFor();
      await page.locator('.log-toolbar .confirmations-button').click();
      await card().locator('.lotw-location').first().waitFor();
      // From the start when an earlier download moved the account on.
      const again = card().locator('.service-actions button.quiet');
      await ((await again.count()) ? again : card().locator('.service-actions button:not(.primary)').first()).click();
      await card().locator('.service-reviews summary').click();
      for (const scheme of ['light', 'dark']) {
        await page.emulateMedia({ colorScheme: scheme });
        await transitionsEnded(page);
        await page.screenshot({ path: join(shots, `confirmations-lotw-${language}-${scheme}.png`) });
      }
      await page.emulateMedia({ colorScheme: 'light' });
      await close();
    }
  });
});

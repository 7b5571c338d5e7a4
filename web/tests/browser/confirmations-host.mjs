// The confirmations suite's set-up: the fake confirmation services on
// 127.0.0.1, the host pointed at them through one test authority, the first
// log with its contacts, and the accounts of its station.
import assert from 'node:assert/strict';

import { EQSL_PASSWORD, LOTW_PASSWORD, QRZ_KEY } from './confirmations-fixtures.mjs';
import { startFakeEqsl } from './fake-eqsl.mjs';
import { makeAuthority } from './fake-https.mjs';
import { startFakeLotw } from './fake-lotw.mjs';
import { startFakeQrz } from './fake-qrz.mjs';
import { makeFakeTqsl } from './fake-tqsl.mjs';
import { createFirstLog, logbookRequest, openPage, showScreen, startHost } from './host.mjs';

// { host, logbook, qrz, lotw, eqsl, tqsl, authority, request(page, request), stop() }.
// `contacts` are saved in order; `qrzKeys` are the own callsigns given the
// QRZ key, `lotwLogins` and `eqslUsers` the LoTW and eQSL accounts made
// (each with the fixtures' password); `tqslLocations`, when given, makes a
// fake TQSL with these station locations; `env` adds to the host's
// environment.
export async function startConfirmationsHost({
  contacts = [],
  qrzKeys = [],
  lotwLogins = [],
  eqslUsers = [],
  tqslLocations,
  env = {},
  problems = [],
} = {}) {
  const authority = makeAuthority();
  const qrz = await startFakeQrz({ key: QRZ_KEY, owner: qrzKeys[0] ?? 'N0CALL', authority });
  const lotw = await startFakeLotw({ login: lotwLogins[0] ?? 'N0CALL', password: LOTW_PASSWORD, authority });
  const eqsl = await startFakeEqsl({ user: eqslUsers[0] ?? 'N0CALL', password: EQSL_PASSWORD, authority });
  const tqsl = tqslLocations ? makeFakeTqsl(tqslLocations) : null;
  const host = await startHost({
    env: {
      KORVALE_CA_FILE: authority.caFile,
      KORVALE_SERVICE_QRZ_LOGBOOK: qrz.origin,
      KORVALE_SERVICE_LOTW: lotw.origin,
      KORVALE_SERVICE_EQSL: eqsl.origin,
      ...(tqsl?.env ?? {}),
      ...env,
    },
  });
  const logbook = await createFirstLog(host, problems);
  const setup = await openPage(host, problems);
  const request = (page, r) => logbookRequest(page, logbook, r);
  const must = async (r, what) => assert.equal((await request(setup, r)).error, undefined, what);
  for (const qso of contacts) await must({ command: 'save', qso, expected_heads: [], restore: false }, `save ${qso.call}`);
  for (const call of qrzKeys) await must({ command: 'set_qrz', call, key: QRZ_KEY }, `set_qrz ${call}`);
  for (const user of lotwLogins) await must({ command: 'set_lotw', user, password: LOTW_PASSWORD }, `set_lotw ${user}`);
  for (const user of eqslUsers) await must({ command: 'set_eqsl', user, password: EQSL_PASSWORD, nickname: '' }, `set_eqsl ${user}`);
  await setup.close();
  return {
    host,
    logbook,
    qrz,
    lotw,
    eqsl,
    tqsl,
    authority,
    request,
    async stop() {
      await host.stop();
      await qrz.close();
      await lotw.close();
      await eqsl.close();
      tqsl?.remove();
      authority.remove();
    },
  };
}

// A page of the host on the log screen in English and the light theme, with
// `tab` as the dialog's stored tab (none when not given).
export async function openLogPage(host, problems, tab) {
  const page = await openPage(host, problems);
  await page.evaluate((t) => {
    localStorage.setItem('korvale.language', 'en');
    localStorage.setItem('korvale.seenVersion', '999.0.0');
    if (t) localStorage.setItem('korvale.confirmationsTab', t);
    else localStorage.removeItem('korvale.confirmationsTab');
  }, tab);
  await page.emulateMedia({ colorScheme: 'light' });
  await showScreen(page, 'dziennik');
  await page.locator('tbody tr').first().waitFor();
  return page;
}

export async function closeDialog(page) {
  const dialog = page.locator('dialog.confirmation-modal');
  await dialog.locator('.modal-close').click();
  await dialog.waitFor({ state: 'detached' });
}

// Ticks the log's rows of these calls.
export async function selectRows(page, ...calls) {
  for (const call of calls) await page.locator('tbody tr', { hasText: call }).getByRole('checkbox').check();
}

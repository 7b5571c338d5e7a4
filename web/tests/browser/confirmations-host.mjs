// The confirmations suite's set-up: the fake confirmation services on
// 127.0.0.1, the host pointed at them through one test authority, the first
// log with its contacts, and the QRZ logbook key of its station.
import assert from 'node:assert/strict';

import { QRZ_KEY } from './confirmations-fixtures.mjs';
import { makeAuthority } from './fake-https.mjs';
import { startFakeQrz } from './fake-qrz.mjs';
import { createFirstLog, logbookRequest, openPage, startHost } from './host.mjs';

// { host, logbook, qrz, authority, request(page, request), stop() }.
// `contacts` are saved in order; `qrzKeys` are the own callsigns given the
// QRZ key; `env` adds to the host's environment (other fakes).
export async function startConfirmationsHost({ contacts = [], qrzKeys = [], env = {}, problems = [] } = {}) {
  const authority = makeAuthority();
  const qrz = await startFakeQrz({ key: QRZ_KEY, owner: qrzKeys[0] ?? 'N0CALL', authority });
  const host = await startHost({ env: { KORVALE_CA_FILE: authority.caFile, KORVALE_SERVICE_QRZ_LOGBOOK: qrz.origin, ...env } });
  const logbook = await createFirstLog(host, problems);
  const setup = await openPage(host, problems);
  const request = (page, r) => logbookRequest(page, logbook, r);
  for (const qso of contacts) {
    const saved = await request(setup, { command: 'save', qso, expected_heads: [], restore: false });
    assert.equal(saved.error, undefined);
  }
  for (const call of qrzKeys) {
    const set = await request(setup, { command: 'set_qrz', call, key: QRZ_KEY });
    assert.equal(set.error, undefined, `set_qrz ${call}`);
  }
  await setup.close();
  return {
    host,
    logbook,
    qrz,
    authority,
    request,
    async stop() {
      await host.stop();
      await qrz.close();
      authority.remove();
    },
  };
}

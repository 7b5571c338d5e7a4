// The QRZ logbook API faked on 127.0.0.1 over fake-https.mjs, the twin of
// core/tests/support/fake_qrz.hpp: POST /api with a form body (KEY, ACTION =
// STATUS, FETCH or INSERT, then OPTION or ADIF), answered in the service's
// NAME=value&... form from a logbook kept in memory. It reads the form and
// the ADIF on its own, not with the back end's code.
//
//   const qrz = await startFakeQrz({ key: 'ABCD-1234', owner: 'SP5ME' });
//   qrz.add({ CALL: 'DL1AB', QSO_DATE: '20260301', TIME_ON: '102030', BAND: '20m', MODE: 'CW' }, true);
//   const host = await startHost({ env: { KORVALE_CA_FILE: qrz.caFile, KORVALE_SERVICE_QRZ_LOGBOOK: qrz.origin } });
import { adifRecord, readAdifRecords } from './fake-adif.mjs';
import { startFakeHttps } from './fake-https.mjs';

const readForm = (body) =>
  body
    .split('&')
    .filter(Boolean)
    .map((piece) => {
      const eq = piece.indexOf('=');
      const decode = (s) => decodeURIComponent(s.replace(/\+/g, ' '));
      return eq < 0 ? [decode(piece), ''] : [decode(piece.slice(0, eq)), decode(piece.slice(eq + 1))];
    });

const adifOf = (entry) => adifRecord({ ...entry.fields, APP_QRZLOG_LOGID: String(entry.logid), APP_QRZLOG_STATUS: entry.confirmed ? 'C' : 'N' });

const escapeMarkup = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
const dashed = (d) => (d.length === 8 ? `${d.slice(0, 4)}-${d.slice(4, 6)}-${d.slice(6, 8)}` : d);
const same = (a, b) =>
  (a.CALL ?? '').toUpperCase() === (b.CALL ?? '').toUpperCase() &&
  a.QSO_DATE === b.QSO_DATE &&
  (a.TIME_ON ?? '').slice(0, 4) === (b.TIME_ON ?? '').slice(0, 4) &&
  (a.BAND ?? '').toLowerCase() === (b.BAND ?? '').toLowerCase() &&
  (a.MODE ?? '').toUpperCase() === (b.MODE ?? '').toUpperCase();

// { origin, caFile, entries, requests, add(fields, confirmed), confirm(call), close() }.
// `authority` (makeAuthority) is shared with other fakes of the same host.
// `requests` holds each request's form as an object, the key included.
export async function startFakeQrz({ key, owner = 'N0CALL', authority }) {
  const entries = [];
  const requests = [];
  let nextLogid = 1;

  const status = () => {
    const dates = entries.map((e) => dashed(e.fields.QSO_DATE ?? '')).sort();
    const confirmed = entries.filter((e) => e.confirmed).length;
    return `RESULT=OK&CALLSIGN=${owner}&COUNT=${entries.length}&CONFIRMED=${confirmed}&START_DATE=${dates[0] ?? ''}&END_DATE=${dates.at(-1) ?? ''}`;
  };

  const fetch = (option) => {
    let call = '';
    let from = '';
    let to = '';
    let after = 0;
    let max = 250;
    let only = 'ALL';
    for (const clause of option.split(',').filter(Boolean)) {
      const colon = clause.indexOf(':');
      const name = (colon < 0 ? clause : clause.slice(0, colon)).toUpperCase();
      const value = colon < 0 ? '' : clause.slice(colon + 1);
      if (name === 'CALL') call = value.toUpperCase();
      else if (name === 'BETWEEN') [from, to = from] = value.split('+');
      else if (name === 'MAX') max = Number(value);
      else if (name === 'AFTERLOGID') after = Number(value);
      else if (name === 'STATUS') only = value.toUpperCase();
    }
    const chosen = entries
      .filter((e) => e.logid >= after)
      .filter((e) => !call || (e.fields.CALL ?? '').toUpperCase() === call)
      .filter((e) => {
        const date = dashed(e.fields.QSO_DATE ?? '');
        return !from || (date >= from && date <= to);
      })
      .filter((e) => only !== 'CONFIRMED' || e.confirmed)
      .slice(0, max);
    if (chosen.length === 0) return 'RESULT=FAIL&COUNT=0';
    return `RESULT=OK&COUNT=${chosen.length}&ADIF=${escapeMarkup(chosen.map(adifOf).join(''))}`;
  };

  const insert = (adif) => {
    const fields = readAdifRecords(adif)[0] ?? {};
    if (entries.some((e) => same(e.fields, fields))) return 'RESULT=FAIL&REASON=Unable to add QSO to database: duplicate&COUNT=0';
    const logid = nextLogid++;
    entries.push({ logid, fields, confirmed: false });
    return `RESULT=OK&LOGID=${logid}&COUNT=1`;
  };

  const answer = (request) => {
    const form = Object.fromEntries(readForm(request.body));
    requests.push(form);
    if (form.KEY !== key) return { body: `RESULT=AUTH&REASON=invalid api key ${form.KEY}` };
    if (form.ACTION === 'STATUS') return { body: status() };
    if (form.ACTION === 'FETCH') return { body: fetch(form.OPTION ?? '') };
    if (form.ACTION === 'INSERT') return { body: insert(form.ADIF ?? '') };
    return { body: 'RESULT=FAIL&REASON=invalid action' };
  };

  const server = await startFakeHttps({ routes: { 'POST /api': answer }, authority });
  return {
    origin: server.origin,
    caFile: server.caFile,
    entries,
    requests,
    // Adds an entry under the next log id and answers that id.
    add(fields, confirmed = false) {
      const logid = nextLogid++;
      entries.push({ logid, fields, confirmed });
      return logid;
    },
    // The other station confirms every entry with this call.
    confirm(call) {
      for (const e of entries) if ((e.fields.CALL ?? '').toUpperCase() === call) e.confirmed = true;
    },
    close: () => server.close(),
  };
}

// eQSL faked on 127.0.0.1 over fake-https.mjs: the upload (POST
// /qslcard/ImportADIF.cfm, a multipart form of EQSL_USER, EQSL_PSWD and the
// ADIF file), answered in the service's lines of "Result:" and "Warning: ...
// Bad record: Duplicate" or another reason; and the inbox (GET
// /qslcard/DownloadInBox.cfm), a page that links to the ADIF file of the
// cards received, which a second GET fetches.
//
//   const eqsl = await startFakeEqsl({ user: 'SP5ME', password: 'pw' });
//   eqsl.card({ CALL: 'DL1AB', QSO_DATE: '20260301', TIME_ON: '1020', BAND: '20M', MODE: 'CW' });
//   const host = await startHost({ env: { KORVALE_CA_FILE: eqsl.caFile, KORVALE_SERVICE_EQSL: eqsl.origin } });
import { adifRecord, readAdifRecords } from './fake-adif.mjs';
import { startFakeHttps } from './fake-https.mjs';

const FILE = '/downloadedFiles/korvale-inbox.adi';

// The named parts of a multipart body: { name: text }.
function readMultipart(request) {
  const boundary = /boundary=([^;]+)/.exec(request.headers['content-type'] ?? '')?.[1];
  const parts = {};
  if (!boundary) return parts;
  for (const piece of request.body.split(`--${boundary}`)) {
    const split = piece.indexOf('\r\n\r\n');
    if (split < 0) continue;
    const name = /name="([^"]+)"/.exec(piece.slice(0, split))?.[1];
    if (name) parts[name] = piece.slice(split + 4).replace(/\r\n$/, '');
  }
  return parts;
}

// { origin, caFile, requests, uploaded, card(fields), refuse(call, reason), close() }.
// `uploaded` holds every record eQSL took; `requests` every request's form
// or query as an object, the password included.
export async function startFakeEqsl({ user, password, authority }) {
  const uploaded = [];
  const cards = [];
  const refused = new Map();
  const requests = [];
  const sameContact = (a, b) =>
    a.CALL === b.CALL && a.QSO_DATE === b.QSO_DATE && a.TIME_ON?.slice(0, 4) === b.TIME_ON?.slice(0, 4) && a.BAND === b.BAND;

  const upload = (request) => {
    const form = readMultipart(request);
    requests.push(form);
    if (form.EQSL_USER !== user || form.EQSL_PSWD !== password) {
      return { contentType: 'text/html', body: '<HTML>Error: No match on eQSL_User/eQSL_Pswd<BR></HTML>' };
    }
    const lines = [];
    let added = 0;
    for (const record of readAdifRecords(form.Filename ?? '')) {
      const at = `Y=${record.QSO_DATE?.slice(0, 4)} M=${record.QSO_DATE?.slice(4, 6)} D=${record.QSO_DATE?.slice(6, 8)} ${record.CALL} ${record.BAND} ${record.MODE}`;
      if (refused.has(record.CALL)) lines.push(`Warning: ${at} Bad record: ${refused.get(record.CALL)}`);
      else if (uploaded.some((u) => sameContact(u, record))) lines.push(`Warning: ${at} Bad record: Duplicate`);
      else {
        uploaded.push(record);
        added += 1;
      }
    }
    return { contentType: 'text/html', body: `<HTML>Result: ${added} out of ${added + lines.length} records added<BR>${lines.join('<BR>')}</HTML>` };
  };

  const inbox = (request) => {
    const query = Object.fromEntries(new URLSearchParams(request.query));
    requests.push(query);
    if (query.UserName !== user || query.Password !== password) {
      return { contentType: 'text/html', body: '<HTML>Error: Password incorrect or UserName not found</HTML>' };
    }
    if (cards.length === 0) return { contentType: 'text/html', body: '<HTML>You have no log entries</HTML>' };
    return { contentType: 'text/html', body: `<HTML>Your ADIF log file has been built. <A HREF="..${FILE}">.ADI file</A></HTML>` };
  };

  const file = () => ({
    body:
      'eQSL inbox\n<PROGRAMID:4>eQSL<EOH>\n' +
      cards.map((c) => adifRecord({ ...c, QSL_SENT: 'Y', EQSL_QSLRDATE: '20260310', EQSL_AG: 'Y' })).join(''),
  });

  const server = await startFakeHttps({
    routes: { 'POST /qslcard/ImportADIF.cfm': upload, 'GET /qslcard/DownloadInBox.cfm': inbox, [`GET ${FILE}`]: file },
    authority,
  });
  return {
    origin: server.origin,
    caFile: server.caFile,
    requests,
    uploaded,
    // The other station sent this card to the account's inbox.
    card(fields) {
      cards.push(fields);
    },
    // Records of this call are refused with the reason.
    refuse(call, reason) {
      refused.set(call, reason);
    },
    close: () => server.close(),
  };
}

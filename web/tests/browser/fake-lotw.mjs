// The Logbook of the World's report download faked on 127.0.0.1 over
// fake-https.mjs: GET /lotwuser/lotwreport.adi with login, password,
// qso_query, qso_qsl, qso_qsldetail and qso_qslsince, answered with an ADIF
// report of the confirmations received after qso_qslsince, whose header
// carries the last one's time as APP_LoTW_LASTQSL. A wrong login or password
// gets a page without an ADIF header, as the service answers it.
//
//   const lotw = await startFakeLotw({ login: 'SP5ME', password: 'pw' });
//   lotw.confirm({ CALL: 'DL1AB', QSO_DATE: '20260301', TIME_ON: '102030', BAND: '20M', MODE: 'CW' }, '2026-03-06 10:00:00');
//   const host = await startHost({ env: { KORVALE_CA_FILE: lotw.caFile, KORVALE_SERVICE_LOTW: lotw.origin } });
import { adifRecord } from './fake-adif.mjs';
import { startFakeHttps } from './fake-https.mjs';

// { origin, caFile, requests, confirm(fields, received), close() }.
// `requests` holds each request's query as an object, the password included.
export async function startFakeLotw({ login, password, authority }) {
  const confirmations = [];
  const requests = [];

  const report = (since) => {
    const chosen = confirmations.filter((c) => c.received > since);
    const last =
      chosen
        .map((c) => c.received)
        .sort()
        .at(-1) ?? since;
    const header = `ARRL Logbook of the World Status Report\n${adifRecord({ PROGRAMID: 'LoTW', APP_LoTW_LASTQSL: last }).replace('<eor>', '')}<eoh>\n`;
    return (
      header +
      chosen
        .map((c) => adifRecord({ ...c.fields, QSL_RCVD: 'Y', QSLRDATE: c.received.slice(0, 10).replace(/-/g, ''), APP_LoTW_RXQSL: c.received }))
        .join('')
    );
  };

  const answer = (request) => {
    const query = Object.fromEntries(new URLSearchParams(request.query));
    requests.push(query);
    if (query.login !== login || query.password !== password) {
      return { contentType: 'text/html', body: '<html><body>Username/password incorrect</body></html>' };
    }
    return { body: report(query.qso_qslsince ?? '1900-01-01') };
  };

  const server = await startFakeHttps({ routes: { 'GET /lotwuser/lotwreport.adi': answer }, authority });
  return {
    origin: server.origin,
    caFile: server.caFile,
    requests,
    // The other station confirmed this contact; LoTW received it then.
    confirm(fields, received) {
      confirmations.push({ fields, received });
    },
    close: () => server.close(),
  };
}

// The small log of the confirmations suite and of the window's shots, and
// what the fake QRZ logbook holds beside it: DL1AB confirmed by the other
// side, W1AW that the log lacks, G4AAA written three minutes later. The
// SP5ME/P contact is of a callsign without a QRZ key.
export const QRZ_KEY = 'ABCD-1234-EFGH-5678';

export const contact = (station_callsign, call, start_utc, band, mode, operator = 'SP5ME') => ({
  station_callsign,
  call,
  operator,
  start_utc,
  band,
  mode,
  frequency_hz: null,
  references: [],
  comment: '',
});
export const CONTACTS = [
  contact('SP5ME', 'DL1AB', '2026-03-01T10:20:30Z', '20m', 'CW'),
  contact('SP5ME', 'OK1XY', '2026-03-02T11:00:00Z', '40m', 'SSB'),
  contact('SP5ME', 'G4AAA', '2026-03-03T12:30:00Z', '20m', 'CW'),
  contact('SP5ME/P', 'F5ZZZ', '2026-03-04T08:15:00Z', '20m', 'CW'),
];

const entry = (call, date, time, band, mode) => ({ STATION_CALLSIGN: 'SP5ME', CALL: call, QSO_DATE: date, TIME_ON: time, BAND: band, MODE: mode });
// [fields, confirmed]
export const QRZ_ENTRIES = [
  [entry('DL1AB', '20260301', '102030', '20m', 'CW'), true],
  [entry('W1AW', '20260305', '140000', '20m', 'FT8'), false],
  [entry('G4AAA', '20260303', '123300', '20m', 'CW'), false],
];

// The LoTW and eQSL passwords of the station's accounts.
export const LOTW_PASSWORD = 'lotw&pass+word';
export const EQSL_PASSWORD = 'eqsl pass&word';

// TQSL's station locations: one per own callsign of the log.
export const TQSL_LOCATIONS = [
  { name: 'Home & shack', call: 'SP5ME' },
  { name: 'Portable', call: 'SP5ME/P' },
];

// What the other stations confirmed: DL1AB in LoTW, OK1XY by an eQSL card,
// and W1AW in both, a contact the log does not hold.
export const LOTW_CONFIRMATIONS = [
  [{ STATION_CALLSIGN: 'SP5ME', CALL: 'DL1AB', QSO_DATE: '20260301', TIME_ON: '102030', BAND: '20M', MODE: 'CW' }, '2026-03-06 10:00:00'],
  [{ STATION_CALLSIGN: 'SP5ME', CALL: 'W1AW', QSO_DATE: '20260305', TIME_ON: '140000', BAND: '20M', MODE: 'FT8' }, '2026-03-07 09:30:00'],
];
export const EQSL_CARDS = [
  { CALL: 'OK1XY', QSO_DATE: '20260302', TIME_ON: '1100', BAND: '40M', MODE: 'SSB' },
  { CALL: 'W1AW', QSO_DATE: '20260305', TIME_ON: '1400', BAND: '20M', MODE: 'FT8' },
];

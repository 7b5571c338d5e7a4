// Turns one contest session into a Cabrillo log: categories, the sent
// exchange and the entrant, a preview as the back end writes it, and the
// save through the system dialog. The entrant is kept for every contest,
// the other options per contest (local storage).
import { useEffect, useState } from 'react';

import { desktopRequest, saveCabrillo, type ReplyOf } from '../../bridge';
import { loadContestSessions, type ContestSession } from '../../bridge/log';
import type { CabrilloReply } from '../../generated/records';
import { ModalDialog } from '../../components/ModalDialog';
import { useLatestOperation, useOperation } from '../../hooks/useOperation';
import { formatNumber, numberLocale, translate } from '../../i18n';
import { readStoredObject, writeStorage } from '../../storage';

export interface CabrilloOptions {
  category: string;
  category_operator: string;
  category_assisted: string;
  category_band: string;
  category_mode: string;
  category_power: string;
  category_transmitter: string;
  name: string;
  email: string;
  club: string;
  location: string;
  number: boolean;
  cq_zone: boolean;
  itu_zone: boolean;
  locator: boolean;
  pad: number;
  spaced: boolean;
}

export const CABRILLO_DEFAULTS: CabrilloOptions = Object.freeze({
  category: '',
  category_operator: '',
  category_assisted: '',
  category_band: '',
  category_mode: '',
  category_power: '',
  category_transmitter: '',
  name: '',
  email: '',
  club: '',
  location: '',
  number: true,
  cq_zone: false,
  itu_zone: false,
  locator: true,
  pad: 0,
  spaced: false,
});

type CategoryField = 'category_operator' | 'category_assisted' | 'category_band' | 'category_mode' | 'category_power' | 'category_transmitter';
const CATEGORIES: ReadonlyArray<readonly [CategoryField, string, readonly string[]]> = [
  ['category_operator', 'Operatorzy', ['SINGLE-OP', 'MULTI-OP', 'CHECKLOG']],
  ['category_assisted', 'Asysta', ['NON-ASSISTED', 'ASSISTED']],
  [
    'category_band',
    'Pasmo',
    [
      'ALL',
      '160M',
      '80M',
      '40M',
      '20M',
      '15M',
      '10M',
      '6M',
      '4M',
      '2M',
      '222',
      '432',
      '902',
      '1.2G',
      '2.3G',
      '3.4G',
      '5.7G',
      '10G',
      '24G',
      '47G',
      '75G',
      '122G',
      '134G',
      '241G',
      'LIGHT',
      'VHF-3-BAND',
      'VHF-FM-ONLY',
    ],
  ],
  ['category_mode', 'Emisja', ['CW', 'SSB', 'FM', 'RTTY', 'DIGI', 'MIXED']],
  ['category_power', 'Moc', ['HIGH', 'LOW', 'QRP']],
  ['category_transmitter', 'Nadajniki', ['ONE', 'TWO', 'LIMITED', 'UNLIMITED', 'SWL']],
];

const ENTRANT_KEY = 'korvale.cabrillo.entrant';
const ENTRANT = ['name', 'email', 'club', 'location'] as const;
const contestKey = (contest: string) => `korvale.cabrillo:${contest}`;

const readObject = (key: string) => readStoredObject('local', key);

export function suggestedOptions(session: ContestSession): CabrilloOptions {
  const s = session.suggested ?? {};
  return {
    ...CABRILLO_DEFAULTS,
    category_operator: s.category_operator ?? '',
    category_band: s.category_band ?? '',
    category_mode: s.category_mode ?? '',
    category_power: s.category_power ?? '',
    location: s.location ?? '',
  };
}

// The suggestion, then what was used for this contest, then the entrant.
export function loadCabrilloOptions(session: ContestSession): CabrilloOptions {
  const stored = readObject(contestKey(session.contest));
  for (const k of ENTRANT) delete stored[k];
  const entrant = readObject(ENTRANT_KEY);
  const out: Record<string, unknown> = { ...suggestedOptions(session) };
  for (const source of [stored, entrant]) {
    for (const [k, v] of Object.entries(source)) {
      if (k in CABRILLO_DEFAULTS && typeof v === typeof (CABRILLO_DEFAULTS as unknown as Record<string, unknown>)[k]) out[k] = v;
    }
  }
  return out as unknown as CabrilloOptions;
}

export function saveCabrilloOptions(contest: string, options: CabrilloOptions): void {
  const rest: Record<string, unknown> = { ...options };
  const entrant: Record<string, unknown> = {};
  for (const k of ENTRANT) {
    entrant[k] = options[k];
    delete rest[k];
  }
  writeStorage('local', contestKey(contest), JSON.stringify(rest));
  writeStorage('local', ENTRANT_KEY, JSON.stringify(entrant));
}

// The head of the file, its first contact line, "…" and its last line.
export function cabrilloPreview(text: string): string {
  const lines = text.split('\r\n').filter((l) => l !== '');
  const first = lines.findIndex((l) => l.startsWith('QSO:'));
  if (first < 0) return lines.join('\n');
  const shown = lines.slice(0, first + 1);
  const last = lines.length - 1;
  if (last > first) {
    if (last - first > 1) shown.push('…');
    shown.push(lines[last]);
  }
  return shown.join('\n');
}

const sessionLabel = (s: ContestSession) => {
  const when = new Intl.DateTimeFormat(numberLocale(), { dateStyle: 'medium', timeStyle: 'short', timeZone: 'UTC' }).format(new Date(s.start));
  return `${s.contest} · ${when} · ${formatNumber(s.count)} QSO`;
};

export function CabrilloDialog(props: { onClose: () => void }) {
  const [sessions, setSessions] = useState<ContestSession[] | null>(null);
  const [chosen, setChosen] = useState(0);
  const [options, setOptions] = useState<CabrilloOptions>(CABRILLO_DEFAULTS);
  const [preview, setPreview] = useState<Pick<CabrilloReply, 'text' | 'unanswered'> | null>(null);
  // One error line: the sessions', the preview's (until a preview comes in) and the save's.
  const { error, setError, load: loadPreview } = useLatestOperation<Pick<CabrilloReply, 'text' | 'unanswered'>>();
  const { load: loadSessions } = useLatestOperation<ReplyOf<'contest_sessions'>>();
  const [saved, setSaved] = useState('');
  const saving = useOperation();

  useEffect(() => {
    void loadSessions(
      loadContestSessions,
      (list) => {
        const all = Array.isArray(list) ? list : [];
        setSessions(all);
        if (all.length) setOptions(loadCabrilloOptions(all[0]));
      },
      { idle: true, report: setError },
    );
  }, [loadSessions, setError]);

  const session = sessions?.[chosen];
  useEffect(() => {
    if (!session) return;
    void loadPreview(
      () => desktopRequest({ command: 'cabrillo', contest: session.contest, start: session.start, options }),
      (r) => {
        setPreview(r);
        setError('');
      },
      { idle: true, keepError: true },
    );
  }, [session, options, loadPreview, setError]);

  const change = (patch: Partial<CabrilloOptions>) => {
    if (!session) return;
    const next = { ...options, ...patch };
    setOptions(next);
    setSaved('');
    saveCabrilloOptions(session.contest, next);
  };

  // The save's failure goes to the line the preview's shares.
  const save = async () => {
    if (!session) return;
    await saving.perform(
      async () => {
        const r = (await saveCabrillo(session.contest, session.start, options)) as { path?: string } | null;
        if (r?.path) setSaved(`${translate('Zapisano')}: ${r.path}`);
      },
      { report: setError },
    );
  };

  const text = (label: string, key: 'name' | 'email' | 'club' | 'location' | 'category', extra: Record<string, unknown> = {}) => (
    <label className="field">
      <span>{label}</span>
      <input
        value={options[key]}
        spellCheck={false}
        {...extra}
        onChange={(e) => change({ [key]: key === 'location' ? e.currentTarget.value.toUpperCase() : e.currentTarget.value })}
      />
    </label>
  );

  return (
    <ModalDialog title={translate('Zawody · Cabrillo')} onClose={props.onClose} className="cabrillo-dialog">
      {!sessions ? (
        <p className={error ? 'error' : 'hint'}>{error || translate('Wczytuję…')}</p>
      ) : sessions.length === 0 ? (
        <p className="hint">{translate('W dzienniku nie ma łączności z zawodów.')}</p>
      ) : (
        <>
          <label className="field">
            <span>{translate('Zawody')}</span>
            <select
              value={chosen}
              onChange={(e) => {
                const i = Number(e.currentTarget.value);
                setChosen(i);
                setOptions(loadCabrilloOptions(sessions[i]));
                setSaved('');
              }}
            >
              {sessions.map((s, i) => (
                <option key={`${s.contest}-${s.start}`} value={i}>
                  {sessionLabel(s)}
                </option>
              ))}
            </select>
          </label>
          <fieldset>
            <legend>{translate('Kategoria')}</legend>
            {CATEGORIES.filter(([field]) => field !== 'category_transmitter' || options.category_operator === 'MULTI-OP').map(
              ([field, label, values]) => (
                <label className="field" key={field}>
                  <span>{translate(label)}</span>
                  <select value={options[field]} onChange={(e) => change({ [field]: e.currentTarget.value })}>
                    <option value="">—</option>
                    {values.map((v) => (
                      <option key={v}>{v}</option>
                    ))}
                  </select>
                </label>
              ),
            )}
            {text(translate('Inna'), 'category', { placeholder: translate('wg regulaminu, np. A') })}
            <p className="hint">{translate('Podpowiedź z łączności — sprawdź z regulaminem zawodów.')}</p>
          </fieldset>
          <ExchangeFields options={options} change={change} />
          <fieldset>
            <legend>{translate('Zgłaszający')}</legend>
            {text(translate('Imię i nazwisko'), 'name')}
            {text('E-mail', 'email', { type: 'email' })}
            {text(translate('Klub'), 'club')}
            {text(translate('Lokalizacja'), 'location', { placeholder: translate('DX albo sekcja ARRL') })}
          </fieldset>
          <h3>{translate('Podgląd pliku')}</h3>
          <pre className="cabrillo-preview" tabIndex={0}>
            {preview ? cabrilloPreview(preview.text) : ''}
          </pre>
          {preview && preview.unanswered > 0 && (
            <p className="warning">{translate('Bez odebranej wymiany: {0}', { 0: formatNumber(preview.unanswered) })}</p>
          )}
          {error && (
            <p className="error" role="alert">
              {error}
            </p>
          )}
          {saved && <p role="status">{saved}</p>}
          <div className="modal-actions">
            <button type="button" className="primary" onClick={() => void save()}>
              {translate('Zapisz plik .cbr…')}
            </button>
          </div>
        </>
      )}
    </ModalDialog>
  );
}

// How the sent exchange is written: its parts, the serial's digits and the spacing.
function ExchangeFields({ options, change }: { options: CabrilloOptions; change: (patch: Partial<CabrilloOptions>) => void }) {
  return (
    <fieldset>
      <legend>{translate('Wymiana nadana')}</legend>
      {(
        [
          ['number', 'numer'],
          ['cq_zone', 'strefa CQ'],
          ['itu_zone', 'strefa ITU'],
          ['locator', 'lokator'],
        ] as const
      ).map(([key, label]) => (
        <label key={key} className="tick">
          <input type="checkbox" checked={options[key]} onChange={(e) => change({ [key]: e.currentTarget.checked })} />
          {translate(label)}
        </label>
      ))}
      <label className="field">
        <span>{translate('Cyfry numeru')}</span>
        <select value={options.pad} disabled={!options.number} onChange={(e) => change({ pad: Number(e.currentTarget.value) })}>
          <option value={0}>1, 2…</option>
          <option value={2}>01, 02…</option>
          <option value={3}>001, 002…</option>
        </select>
      </label>
      <label className="field">
        <span>{translate('Odstęp')}</span>
        <select value={options.spaced ? 'yes' : 'no'} onChange={(e) => change({ spaced: e.currentTarget.value === 'yes' })}>
          <option value="no">{translate('razem')}</option>
          <option value="yes">{translate('ze spacją')}</option>
        </select>
      </label>
    </fieldset>
  );
}

// The contact editor of the log's panels: a working copy of one contact,
// change marks against its base, and the discard question. It sends
// nothing itself; the caller's onSave does.
import { useEffect, useMemo, useRef, useState, type FormEvent, type ReactNode } from 'react';

import { errorText, withContactDefaults, type Contact } from '../../bridge';
import { translate } from '../../i18n';
import { changeSummary, contactChanges, factKey, type Section } from './facts';

const BANDS: ReadonlyArray<readonly [string, number, number]> = [
  ['160m', 1.8, 2.0],
  ['80m', 3.5, 4.0],
  ['60m', 5.06, 5.45],
  ['40m', 7.0, 7.3],
  ['30m', 10.1, 10.15],
  ['20m', 14.0, 14.35],
  ['17m', 18.068, 18.168],
  ['15m', 21.0, 21.45],
  ['12m', 24.89, 24.99],
  ['10m', 28.0, 29.7],
  ['6m', 50, 54],
  ['4m', 70, 71],
  ['2m', 144, 148],
  ['70cm', 420, 450],
];
const MODES = ['SSB', 'CW', 'FM', 'AM', 'FT8', 'FT4', 'RTTY', 'PSK', 'DIGITALVOICE'];

// "14.074", "14,074" or the dotted "14.074.50" (kHz and hertz after the
// second point); null when the text is not a frequency.
export function readMhz(text: string): number | null {
  const t = text.trim();
  if (/^\d+([.,]\d+)?$/.test(t)) return Number(t.replace(',', '.'));
  const dotted = /^(\d+)\.(\d{3})\.(\d{1,3})$/.exec(t);
  if (dotted) return Number(`${dotted[1]}.${dotted[2]}${dotted[3]}`);
  return null;
}

export const bandOf = (mhz: number) => BANDS.find(([, lo, hi]) => mhz >= lo && mhz <= hi)?.[0] ?? '';
export const mhzText = (hz: number | null | undefined) => (hz == null ? '' : String(Number((hz / 1e6).toFixed(6))));

// "YYYY-MM-DD HH:MM[:SS]" (or with "T") to the canonical UTC form, or null.
export function readStart(text: string): string | null {
  const m = /^(\d{4}-\d{2}-\d{2})[ T](\d{2}:\d{2})(:\d{2})?$/.exec(text.trim());
  if (!m) return null;
  const iso = `${m[1]}T${m[2]}${m[3] ?? ':00'}Z`;
  const d = new Date(iso);
  return Number.isNaN(d.getTime()) || d.toISOString().replace('.000Z', 'Z') !== iso ? null : iso;
}

const upper = (v: string) => v.toUpperCase();

export function QsoEditor(props: {
  initial: Contact;
  base?: Contact;
  title?: string;
  busy: boolean;
  compact?: boolean;
  saveLabel?: string;
  onSave: (contact: Contact) => Promise<unknown>;
  onCancel: () => void;
  beforeFooter?: ReactNode;
  footerStart?: ReactNode;
}) {
  const [copy, setCopy] = useState<Contact>(() => structuredClone(withContactDefaults(props.initial)));
  const [timeText, setTimeText] = useState(() => (props.initial.start_utc ?? '').slice(0, 19).replace('T', ' '));
  const [freqText, setFreqText] = useState(() => mhzText(props.initial.frequency_hz));
  const [error, setError] = useState('');
  const [discarding, setDiscarding] = useState(false);
  const form = useRef<HTMLFormElement>(null);

  const changed = JSON.stringify(copy) !== JSON.stringify(withContactDefaults(props.initial));
  const changes = useMemo(() => (props.base ? contactChanges(props.base, copy) : []), [props.base, copy]);
  const changedKeys = new Set(changes.map(factKey));
  const allowed = !props.base || changes.length > 0;

  useEffect(() => {
    form.current?.querySelector<HTMLInputElement>('input[name="call"]')?.focus();
  }, []);

  const set = (patch: Partial<Contact>) => setCopy((c) => ({ ...c, ...patch }));
  const setField = (name: string, value: string) =>
    setCopy((c) => {
      const fields = { ...(c.fields ?? {}), [name]: value };
      if (!value.trim()) delete fields[name];
      return { ...c, fields };
    });

  const mark = (section: Section, label: string) => (changedKeys.has(`${section}:${label}`) ? ' is-changed' : '');

  const leave = () => (changed ? setDiscarding(true) : props.onCancel());

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (!allowed || props.busy) return;
    if (!form.current?.reportValidity()) return;
    setError('');
    try {
      await props.onSave(copy);
    } catch (err) {
      setError(errorText(err));
    }
  };

  const text = (
    label: string,
    section: Section,
    value: string,
    onChange: (v: string) => void,
    extra: { name?: string; maxLength?: number; required?: boolean; pattern?: string; transform?: (v: string) => string; title?: string } = {},
  ) => (
    <label className={`edit-field${mark(section, label)}`}>
      <span>{label}</span>
      <input
        name={extra.name}
        value={value}
        maxLength={extra.maxLength}
        required={extra.required}
        pattern={extra.pattern}
        title={extra.title}
        onChange={(e) => onChange((extra.transform ?? ((v) => v))(e.currentTarget.value))}
      />
    </label>
  );

  const fields = copy.fields ?? {};
  const bandChoices = BANDS.map((b) => b[0]).includes(copy.band) || !copy.band ? BANDS.map((b) => b[0]) : [copy.band, ...BANDS.map((b) => b[0])];
  const modeChoices = MODES.includes(copy.mode) || !copy.mode ? MODES : [copy.mode, ...MODES];

  return (
    <form
      ref={form}
      className={`qso-editor${props.compact ? ' compact' : ''}`}
      aria-label={props.title ?? translate('Edycja łączności')}
      onSubmit={(e) => void submit(e)}
      onKeyDown={(e) => {
        if (e.key === 'Escape') {
          e.preventDefault();
          e.stopPropagation();
          if (discarding) setDiscarding(false);
          else leave();
        } else if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) {
          e.preventDefault();
          form.current?.requestSubmit();
        }
      }}
    >
      <fieldset disabled={props.busy}>
        <div className="edit-grid">
          {text(translate('Znak'), 'remote', copy.call, (v) => set({ call: v }), {
            name: 'call',
            maxLength: 32,
            required: true,
            pattern: '[A-Za-z0-9/]+',
            transform: upper,
          })}
          {text(translate('Raport wysłany'), 'contact', copy.rst_sent, (v) => set({ rst_sent: v }), { maxLength: 32 })}
          {text(translate('Raport odebrany'), 'contact', copy.rst_rcvd, (v) => set({ rst_rcvd: v }), { maxLength: 32 })}
          <label className={`edit-field${mark('contact', translate('Data i czas UTC'))}`}>
            <span>{translate('Data · UTC')}</span>
            <input
              value={timeText}
              maxLength={19}
              required
              placeholder="2026-09-17 21:01:00"
              title={translate('Data i czas UTC, np. 2026-09-17 21:01:00')}
              pattern="\d{4}-\d{2}-\d{2}[ T]\d{2}:\d{2}(:\d{2})?"
              onChange={(e) => {
                const t = e.currentTarget.value;
                setTimeText(t);
                const start = readStart(t);
                if (start) set({ start_utc: start });
              }}
            />
          </label>
          <label className={`edit-field${mark('contact', translate('Pasmo'))}`}>
            <span>{translate('Pasmo')}</span>
            <select
              required
              value={copy.band}
              onChange={(e) => {
                const band = e.currentTarget.value;
                const mhz = readMhz(freqText);
                if (mhz !== null && bandOf(mhz) === band) set({ band });
                else {
                  setFreqText('');
                  set({ band, frequency_hz: null });
                }
              }}
            >
              <option value="">—</option>
              {bandChoices.map((b) => (
                <option key={b}>{b}</option>
              ))}
            </select>
          </label>
          <label className={`edit-field${mark('contact', translate('Emisja'))}`}>
            <span>{translate('Em.')}</span>
            <select required value={copy.mode} onChange={(e) => set({ mode: e.currentTarget.value })}>
              <option value="">—</option>
              {modeChoices.map((m) => (
                <option key={m}>{m}</option>
              ))}
            </select>
          </label>
          <label className={`edit-field${mark('contact', translate('Częstotliwość'))}`}>
            <span>MHz</span>
            <input
              inputMode="decimal"
              placeholder="14.250"
              value={freqText}
              pattern="\d+([.,]\d+)?|\d+\.\d{3}\.\d{1,3}"
              onChange={(e) => {
                const t = e.currentTarget.value;
                setFreqText(t);
                const mhz = readMhz(t);
                if (mhz === null) set({ frequency_hz: null });
                else set({ frequency_hz: Math.round(mhz * 1e6), band: bandOf(mhz) });
              }}
            />
          </label>
          {text('QTH', 'remote', fields.QTH ?? '', (v) => setField('QTH', v), { maxLength: 128 })}
          {text(translate('Lokator'), 'remote', copy.gridsquare, (v) => set({ gridsquare: v }), { maxLength: 8 })}
          {text(translate('Imię'), 'remote', fields.NAME ?? '', (v) => setField('NAME', v), { maxLength: 128 })}
        </div>
        <label className={`edit-field wide${mark('note', translate('Notatka'))}`}>
          <span>{translate('Notatka')}</span>
          <textarea maxLength={4096} value={copy.comment} onChange={(e) => set({ comment: e.currentTarget.value })} />
        </label>
        <details className="station-fields">
          <summary>
            {translate('Moja stacja')} · {copy.station_callsign}
          </summary>
          <div className="edit-grid">
            {text(translate('Mój znak'), 'station', copy.station_callsign, (v) => set({ station_callsign: v }), {
              maxLength: 32,
              required: true,
              pattern: '[A-Z0-9/-]+',
              transform: upper,
            })}
            {text('Operator', 'station', copy.operator, (v) => set({ operator: v }), {
              maxLength: 32,
              required: true,
              pattern: '[A-Z0-9/-]+',
              transform: upper,
            })}
            {text(translate('Mój lokator'), 'station', copy.my_gridsquare, (v) => set({ my_gridsquare: v }), { maxLength: 8 })}
          </div>
        </details>
      </fieldset>
      {error && (
        <p className="editor-error" role="alert">
          {error}
        </p>
      )}
      {props.beforeFooter}
      <footer className="editor-footer">
        {discarding ? (
          <>
            <span>{translate('Odrzucić zmiany?')}</span>
            <button type="button" autoFocus onClick={() => setDiscarding(false)}>
              {translate('Wróć do wpisu')}
            </button>
            <button type="button" className="danger" onClick={props.onCancel}>
              {translate('Odrzuć zmiany')}
            </button>
          </>
        ) : (
          <>
            {props.footerStart}
            {props.base && (
              <span className="change-status" role="status">
                {changes.length ? `Zmiany: ${changeSummary(changes)}` : translate('Brak zmian')}
              </span>
            )}
            <button type="button" onClick={leave}>
              {translate('Anuluj')}
            </button>
            <button type="submit" className="primary" title="Ctrl+Enter" disabled={!allowed || props.busy}>
              {props.busy ? translate('Zapisywanie…') : (props.saveLabel ?? translate('Zapisz zmiany'))}
            </button>
          </>
        )}
      </footer>
    </form>
  );
}

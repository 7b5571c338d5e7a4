// The first set-up of a logbook folder: start a new logbook, get this
// computer ready to join one kept elsewhere, or recover one from its kit.
import { useState, type FormEvent } from 'react';

import './welcome.css';

import { BrandSymbol } from '../../components/Brand';
import { useRun } from '../../hooks/shell';
import { translate } from '../../i18n';
import { readStorage, writeStorage } from '../../storage';
import { RecoveryRestoreForm } from './RecoveryRestoreForm';

type Choice = 'new' | 'join' | 'recover';

export function defaultComputerName(userAgent = typeof navigator === 'undefined' ? '' : navigator.userAgent): string {
  if (userAgent.includes('Macintosh') || userAgent.includes('Mac OS X')) return 'Mac';
  if (userAgent.includes('Windows')) return translate('Komputer z Windows');
  if (userAgent.includes('Linux')) return translate('Komputer z Linuksem');
  return translate('Mój komputer');
}

// The name this computer goes by in the logbooks it already holds: a new
// logbook offers it, so that one computer keeps one name (and the backups
// named after it one folder) across its logbooks.
const COMPUTER_NAME_KEY = 'korvale.computerName';

export function rememberComputerName(name: string): void {
  if (name.trim() && readStorage('local', COMPUTER_NAME_KEY) !== name) writeStorage('local', COMPUTER_NAME_KEY, name);
}

export function offeredComputerName(): string {
  return readStorage('local', COMPUTER_NAME_KEY)?.trim() || defaultComputerName();
}

export function WelcomePanel(props: { busy: boolean; onJoinedSetup: () => void; onRestored: () => void; another?: boolean }) {
  const run = useRun();
  const another = props.another ?? false;
  const [choice, setChoice] = useState<Choice>('new');
  const [logbook, setLogbook] = useState('');
  const [listener, setListener] = useState(false);
  const [computer, setComputer] = useState(offeredComputerName);

  const tiles: ReadonlyArray<readonly [Choice, string, string]> = [
    ['new', translate('Zakładam dziennik'), another ? translate('Ten komputer będzie jego pierwszym.') : translate('Pierwszy komputer z korvalem.')],
    [
      'join',
      translate('Dołączam ten komputer'),
      another ? translate('Dziennik jest już prowadzony na innym komputerze, np. klubowym.') : translate('Dziennik mam już na innym komputerze.'),
    ],
    ['recover', translate('Odzyskuję dziennik'), translate('Mam pakiet odzyskiwania i jego hasło.')],
  ];

  const submit = (e: FormEvent) => {
    e.preventDefault();
    const name = computer.trim();
    if (!name || props.busy) return;
    const join = choice === 'join';
    const typed = logbook.trim();
    const logbookName = join ? null : typed || (another ? null : translate('Osobisty'));
    run({ command: 'init', name, join_device: join, logbook: logbookName, listener: !join && listener }).then(
      () => join && props.onJoinedSetup(),
      () => {},
    );
  };

  const group = translate('Od czego zaczynasz');
  return (
    <section className="panel welcome">
      <div className="welcome-hero">
        <BrandSymbol size={56} />
        <h1>{another ? translate('Kolejny dziennik') : translate('Witaj w korvalecie')}</h1>
        <p className="lead">
          {another
            ? translate('Na przykład stacji klubowej albo znaku okolicznościowego.')
            : translate('Twój dziennik łączności — na Twoich komputerach, bez konta w chmurze.')}
        </p>
      </div>
      <div className="welcome-choices" role="radiogroup" aria-label={group}>
        {tiles.map(([value, title, description]) => (
          <label key={value} className={value === choice ? 'welcome-tile chosen' : 'welcome-tile'}>
            <input
              type="radio"
              name="welcome-choice"
              value={value}
              checked={value === choice}
              disabled={props.busy}
              onChange={() => setChoice(value)}
            />
            <strong>{title}</strong>
            <span className="hint">{description}</span>
          </label>
        ))}
      </div>
      {choice === 'recover' ? (
        <RecoveryRestoreForm busy={props.busy} onRestored={props.onRestored} computer={computer} />
      ) : (
        <form className="welcome-form" onSubmit={submit}>
          <fieldset disabled={props.busy}>
            {choice === 'new' && (
              <label className="field">
                <span>{translate('Nazwa dziennika')}</span>
                <input
                  type="text"
                  maxLength={64}
                  required={another}
                  placeholder={another ? translate('np. Klub SP5KAB') : translate('Osobisty')}
                  value={logbook}
                  onChange={(e) => setLogbook(e.target.value)}
                />
                <span className="hint">
                  {another
                    ? translate('Widoczna na wszystkich urządzeniach tego dziennika.')
                    : translate('Na przykład Twój znak. Widoczna na wszystkich Twoich komputerach.')}
                </span>
              </label>
            )}
            <label className="field">
              <span>{translate('Nazwa tego komputera')}</span>
              <input
                type="text"
                maxLength={64}
                required
                placeholder={translate('np. Laptop terenowy')}
                value={computer}
                onChange={(e) => setComputer(e.target.value)}
              />
              <span className="hint">{translate('Po niej rozpoznasz go na liście urządzeń i przy parowaniu.')}</span>
            </label>
            {choice === 'new' && (
              <label className="check">
                <input type="checkbox" checked={listener} onChange={(e) => setListener(e.target.checked)} />
                <span>
                  {translate('Dziennik nasłuchowca (SWL)')}
                  <span className="hint">
                    {translate(
                      'Zapisuje stacje usłyszane, a nie przeprowadzone łączności, pod Twoim numerem nasłuchowca (np. SP-0001-WA). Rodzaju dziennika nie zmienisz później.',
                    )}
                  </span>
                </span>
              </label>
            )}
            <h2>{translate('Co powstanie')}</h2>
            <ul className="welcome-creates">
              {choice === 'join' ? (
                <li>
                  <strong>{translate('Dziennik')}</strong>{' '}
                  {translate('— z nazwą i łącznościami — przyjdzie z komputera, z którym go sparujesz kodem.')}
                </li>
              ) : (
                <li>
                  <strong>{translate('Dziennik z Twoim kluczem.')}</strong>{' '}
                  {translate('Nim potwierdzasz swoje łączności innym krótkofalowcom. Zabezpiecz go pakietem odzyskiwania w Ustawieniach.')}
                </li>
              )}
              <li>
                <strong>{translate('Klucz tego komputera.')}</strong> {translate('Zostaje tylko na nim, w systemowym magazynie kluczy.')}
              </li>
            </ul>
            <button type="submit" className="primary" disabled={!computer.trim()}>
              {props.busy ? translate('Tworzenie kluczy…') : choice === 'join' ? translate('Przygotuj do parowania') : translate('Załóż dziennik')}
            </button>
          </fieldset>
        </form>
      )}
    </section>
  );
}

// Writes the recovery kit: the logbook's admission key sealed under a
// passphrase, into a file the operator chooses in the system dialog.
import { useState, type FormEvent } from 'react';

import { saveRecoveryKit, type RecoveryKitSaved } from '../../bridge';
import { useOperation } from '../../hooks/useOperation';
import { translate } from '../../i18n';
import { fileNameOf, kitPassphraseReady } from '../shared/recovery';

export function RecoveryKitForm(props: { busy: boolean; onSaved?: () => void }) {
  const [passphrase, setPassphrase] = useState('');
  const [repeat, setRepeat] = useState('');
  const [saved, setSaved] = useState<RecoveryKitSaved | null>(null);
  const { error, perform } = useOperation();
  const differ = repeat !== '' && repeat !== passphrase;

  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (!kitPassphraseReady(passphrase, repeat)) return;
    setSaved(null);
    void perform(
      async () => {
        const reply = await saveRecoveryKit(passphrase);
        if (!reply) return;
        setSaved(reply);
        setPassphrase('');
        setRepeat('');
        props.onSaved?.();
      },
      { idle: true },
    );
  };

  return (
    <form className="settings-body recovery-kit" onSubmit={submit}>
      <p className="hint">
        {translate(
          'Jedyny klucz, którego nie da się wytworzyć ponownie. Bez niego dziennik działa dalej na wszystkich komputerach, ale nikt już nie doda kolejnego ani nie odłączy skradzionego. Pakiet',
        )}{' '}
        <strong>{translate('nie zawiera łączności')}</strong> {translate('— te chroni drugi komputer, kopia zapasowa albo eksport ADIF.')}
      </p>
      <div className="recovery-fields">
        <label className="field">
          <span>{translate('Hasło · co najmniej 12 znaków')}</span>
          <input
            type="password"
            autoComplete="new-password"
            required
            minLength={12}
            disabled={props.busy}
            value={passphrase}
            onChange={(e) => setPassphrase(e.target.value)}
          />
        </label>
        <label className="field">
          <span>{translate('Powtórz hasło')}</span>
          <input
            type="password"
            autoComplete="new-password"
            required
            disabled={props.busy}
            value={repeat}
            onChange={(e) => setRepeat(e.target.value)}
          />
        </label>
      </div>
      <div className="settings-actions">
        <button type="submit" className="primary" disabled={props.busy || !kitPassphraseReady(passphrase, repeat)}>
          {translate('Zapisz pakiet…')}
        </button>
        <span className={differ ? 'warning' : 'hint'}>
          {differ
            ? translate('Hasła się różnią.')
            : translate('Zapomnianego hasła nie da się obejść. Plik trzymaj poza tym komputerem, osobno od hasła.')}
        </span>
      </div>
      {error && (
        <p className="warning" role="alert">
          {error}
        </p>
      )}
      {saved && (
        <p className="green" role="status">
          {translate('Zapisano')} <code>{fileNameOf(saved.path)}</code>
          {translate('. Odcisk dziennika:')} <code>{saved.header.fingerprint}</code>.
        </p>
      )}
    </form>
  );
}

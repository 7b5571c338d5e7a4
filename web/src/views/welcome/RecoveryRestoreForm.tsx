// Rebuilds a logbook on this computer from its recovery kit and, when one is
// found, from a backup of the same logbook.
import { useState, type FormEvent } from 'react';

import { pickBackupFolder, pickRecoveryKit, type ReplyOf } from '../../bridge';
import { useRun } from '../../hooks/shell';
import { formatNumber, translate } from '../../i18n';
import { fileNameOf, kitDate, matchingBackup } from '../shared/recovery';
import { localDateTime } from '../shared/dates';

type KitHeader = ReplyOf<'inspect_recovery'>;
type BackupRow = ReplyOf<'find_backups'>[number];

export function RecoveryRestoreForm(props: { busy: boolean; onRestored: () => void; computer?: string }) {
  const { busy } = props;
  const run = useRun();
  const [path, setPath] = useState('');
  const [passphrase, setPassphrase] = useState('');
  const [computer, setComputer] = useState(props.computer ?? translate('Ten komputer'));
  const [header, setHeader] = useState<KitHeader | null>(null);
  // null: not searched; false: searched, none of this logbook.
  const [backup, setBackup] = useState<BackupRow | false | null>(null);

  const chooseKit = () =>
    void pickRecoveryKit().then(
      (chosen) => {
        if (!chosen) return;
        setPath(chosen);
        setHeader(null);
        setBackup(null);
        run({ command: 'inspect_recovery', path: chosen }).then(
          (h) => setHeader(h),
          () => {},
        );
      },
      () => {},
    );

  const chooseBackup = (collection: string) =>
    void pickBackupFolder(true)
      .then(async (folder) => {
        if (!folder) return;
        const rows = await run({ command: 'find_backups', folder }, false);
        setBackup(matchingBackup(rows, collection));
      })
      .catch(() => setBackup(null));

  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (!path || busy) return;
    run({
      command: 'restore_recovery',
      path: path.trim(),
      passphrase,
      name: computer,
      backup: backup ? backup.file : null,
    }).then(
      () => {
        setPassphrase('');
        props.onRestored();
      },
      () => {},
    );
  };

  return (
    <form className="welcome-form recovery-restore" onSubmit={submit}>
      <fieldset disabled={busy}>
        <div className="recovery-file">
          <button type="button" onClick={chooseKit}>
            {path ? translate('Wybierz inny plik…') : translate('Wybierz plik pakietu…')}
          </button>
          {path && <code>{fileNameOf(path)}</code>}
        </div>
        {header && (
          <p className="green" role="status">
            {translate('Pakiet kolekcji o odcisku')} <code>{header.fingerprint}</code>
            {translate(', zapisany')} {kitDate(header.created_at)}.
          </p>
        )}
        <label className="field">
          <span>{translate('Hasło do pakietu')}</span>
          <input type="password" autoComplete="current-password" required value={passphrase} onChange={(e) => setPassphrase(e.target.value)} />
        </label>
        <label className="field">
          <span>{translate('Nazwa tego komputera')}</span>
          <input type="text" maxLength={64} required value={computer} onChange={(e) => setComputer(e.target.value)} />
        </label>
        {header && (
          <div className="recovery-file">
            <button type="button" onClick={() => chooseBackup(header.collection)}>
              {backup ? translate('Wybierz inny folder…') : translate('Wybierz folder kopii zapasowej…')}
            </button>
            {backup && (
              <span className="hint">
                {translate('Kopia z {0} · {1} QSO · {2}', {
                  0: localDateTime(backup.created_at),
                  1: formatNumber(backup.contacts),
                  2: backup.device_name,
                })}
              </span>
            )}
          </div>
        )}
        {backup === false && <p className="warning">{translate('W tym folderze nie ma kopii tego dziennika.')}</p>}
        <p className="hint">
          {translate('Ten komputer dostanie')} <strong>{translate('własne, nowe klucze')}</strong>
          {backup
            ? translate(', uprawnione odzyskanym kluczem dziennika. Łączności wrócą z kopii zapasowej.')
            : translate(
                ', uprawnione odzyskanym kluczem dziennika. Łączności nie ma w pakiecie — wrócą z kopii zapasowej, z innego komputera przy synchronizacji albo z importu ADIF.',
              )}
        </p>
        <button type="submit" className="primary" disabled={!path}>
          {translate('Odzyskaj dziennik')}
        </button>
      </fieldset>
    </form>
  );
}

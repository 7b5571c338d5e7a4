// Where the automatic backups go, how each logbook's last one stands, a
// check of one backup, and a backup made now. The section shows its own
// failures; the shell's message line stays out of it.
import { useEffect, useState } from 'react';

import { pickBackupFolder, showBackupFolder, type ReplyOf } from '../../bridge';
import { useRun } from '../../hooks/shell';
import { useOperation } from '../../hooks/useOperation';
import { translate } from '../../i18n';
import { backupRowText, checkText } from './settingsLogic';

type BackupState = ReplyOf<'backup'>;

type Checked = Record<string, { text: string; warning: boolean }>;

// `kitsSaved` counts the recovery kits saved on this screen: each one is
// read again, so a row no longer asks for a kit that now exists.
export function BackupSettings(props: { collection: string; busy: boolean; kitsSaved?: number }) {
  const { kitsSaved } = props;
  const run = useRun();
  const [state, setState] = useState<BackupState | null>(null);
  const [checked, setChecked] = useState<Checked>({});
  const { working, error, perform } = useOperation<'change' | 'now'>();

  useEffect(() => {
    let gone = false;
    run({ command: 'backup' }, false).then(
      (s) => !gone && setState(s),
      () => {},
    );
    return () => {
      gone = true;
    };
  }, [run, kitsSaved]);

  const change = (request: { command: 'set_backup_folder'; folder: string | null } | { command: 'back_up_now' }, kind: 'change' | 'now') => {
    setChecked({});
    return perform(async () => setState((await run(request, false)) as BackupState), kind);
  };
  const setFolder = (folder: string | null) => change({ command: 'set_backup_folder', folder }, 'change');
  // The system dialogs and a check hold nothing else: the busy flag stays down.
  const aside = (action: () => Promise<unknown>, report?: (text: string) => void) => void perform(action, { idle: true, keepError: true, report });
  const choose = () =>
    aside(async () => {
      const folder = await pickBackupFolder();
      if (folder) void setFolder(folder);
    });
  const check = (collection: string) =>
    aside(
      async () => {
        const report = await run({ command: 'check_backup', collection }, false);
        setChecked((c) => ({ ...c, [collection]: checkText(report) }));
      },
      (text) => setChecked((c) => ({ ...c, [collection]: { text, warning: true } })),
    );

  const disabled = props.busy || working !== null;
  const folder = state?.folder ?? null;
  return (
    <div className="settings-body">
      <p className="hint">
        {translate(
          'Kopia każdego dziennika na tym komputerze, robiona sama: w ciągu godziny od zmiany i przy zamykaniu korvalea. Zostają 3 ostatnie, a obok każdej plik ADIF, który otworzy każdy program. Wybierz dysk zewnętrzny albo folder w sieci, nie ten sam dysk.',
        )}
      </p>
      {folder ? (
        <div className="backup-folder">
          <code title={folder}>{folder}</code>
          <span className="settings-actions">
            <button type="button" disabled={disabled} onClick={choose}>
              {translate('Zmień…')}
            </button>
            <button type="button" disabled={disabled} onClick={() => aside(showBackupFolder)}>
              {translate('Pokaż')}
            </button>
            <button type="button" disabled={disabled} onClick={() => void setFolder(null)}>
              {translate('Wyłącz')}
            </button>
          </span>
        </div>
      ) : (
        state && (
          <div className="backup-folder">
            <span>{translate('Kopie są wyłączone.')}</span>
            <button type="button" className="primary" disabled={disabled} onClick={choose}>
              {translate('Wybierz folder…')}
            </button>
          </div>
        )
      )}
      {folder && (
        <ul className="backup-rows">
          {(state?.logbooks ?? []).map((row) => {
            const status = backupRowText(row);
            const result = checked[row.collection];
            return (
              <li key={row.collection}>
                <strong>{row.name}</strong>
                <span className={status.warning ? 'warning' : 'hint'}>{status.text}</span>
                {row.at != null && (
                  <button type="button" disabled={disabled} onClick={() => check(row.collection)}>
                    {translate('Sprawdź')}
                  </button>
                )}
                {result && (
                  <span className={result.warning ? 'warning' : 'green'} role="status">
                    {result.text}
                  </span>
                )}
                {row.holds_key && !row.kit && (
                  <span className="hint backup-kit">
                    {translate('Bez pakietu odzyskiwania ta kopia nie odtworzy dziennika.')}{' '}
                    {row.collection === props.collection ? (
                      <a href="#settings-recovery" onClick={(e) => scrollTo(e, 'settings-recovery')}>
                        {translate('Zrób pakiet')}
                      </a>
                    ) : (
                      translate('Zrób go, otwierając ten dziennik.')
                    )}
                  </span>
                )}
              </li>
            );
          })}
        </ul>
      )}
      {folder && (
        <div className="settings-actions">
          <button type="button" disabled={disabled} onClick={() => void change({ command: 'back_up_now' }, 'now')}>
            {working === 'now' ? translate('Robię kopię…') : translate('Zrób kopię teraz')}
          </button>
        </div>
      )}
      {error && (
        <p className="warning" role="alert">
          {error}
        </p>
      )}
    </div>
  );
}

function scrollTo(e: React.MouseEvent, id: string) {
  e.preventDefault();
  document.getElementById(id)?.scrollIntoView({ behavior: 'smooth', block: 'start' });
}

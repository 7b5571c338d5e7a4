// The import dialog's runs against the back end: the dry runs that answer
// its questions and the import itself, one at a time.
import { useCallback, useEffect, useRef, useState } from 'react';

import { desktopRequest, type ReplyOf } from '../../bridge';
import { useOperation } from '../../hooks/useOperation';
import { useChangeProgress } from './progress';

export type ImportReport = ReplyOf<'import_adif'>;

// An import that ended after its dialog was gone (the operator went to
// another screen meanwhile): its result waits for the log screen's return.
let unseen: { path: string; final: ImportReport } | null = null;
export const unseenImport = () => unseen;
export const forgetUnseenImport = () => void (unseen = null);

// `shown`: the result of an import that ended unseen; the dialog only tells it.
export function useImport(path: string, shown?: ImportReport) {
  const [owner, setOwner] = useState('');
  const [encoding, setEncoding] = useState('');
  const [profile, setProfile] = useState('');
  const [report, setReport] = useState<ImportReport | null>(null);
  const [final, setFinal] = useState<ImportReport | null>(shown ?? null);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => void (mounted.current = false);
  }, []);
  const { busy, working, error, perform } = useOperation<'check' | 'import'>();
  const { progress, bar, reset: resetProgress } = useChangeProgress();
  const busyRef = useRef(false);

  const send = useCallback(
    (dryRun: boolean, who: string, enc: string, activity: string) =>
      desktopRequest({
        command: 'import_adif',
        path,
        station_callsign: who.trim(),
        dry_run: dryRun,
        encoding: enc,
        ...(activity ? { activity } : {}),
      }),
    [path],
  );

  const dryRun = useCallback(
    async (who: string, enc: string, activity: string) => {
      busyRef.current = true;
      await perform(async () => {
        let r = await send(true, who, enc, activity);
        if (r.needs_encoding && !enc) {
          setEncoding('windows-1250');
          r = await send(true, who, 'windows-1250', activity);
        }
        setReport(r);
      }, 'check');
      busyRef.current = false;
    },
    [send, perform],
  );

  useEffect(() => {
    if (shown) return;
    // eslint-disable-next-line react-hooks/set-state-in-effect -- another file's dry run starts without the last file's report
    setReport(null);
    setEncoding('');
    void dryRun('', '', '');
  }, [dryRun, shown]);

  const runImport = async (onDone: (added: number) => void) => {
    busyRef.current = true;
    await perform(async () => {
      resetProgress();
      const r = await send(false, owner, encoding, profile);
      setFinal(r);
      if (!mounted.current) unseen = { path, final: r };
      onDone(r.added);
    }, 'import');
    busyRef.current = false;
  };

  return {
    owner,
    setOwner,
    encoding,
    setEncoding,
    profile,
    setProfile,
    report,
    final,
    busy,
    checking: working === 'check',
    importing: working === 'import',
    error,
    progress,
    bar,
    // For closing, which must see a run begun in this very event.
    running: () => busyRef.current,
    dryRun,
    runImport,
  };
}

// What the shell does by itself once a snapshot is there: the About menu
// item, automatic sync while a peer waits, the end of an open pairing, the
// station services once per page, the hourly update check, the other
// logbooks while this one is not set up, and the "what's new" decision.
import { useCallback, useEffect, useRef, useState } from 'react';

import { desktopRequest, isDeviceRevoked, listenAbout, listLogbooks, type AnyRequest, type LogbookEntry } from '../bridge';
import type { UpdateStatus } from '../bridge/snapshot';
import { useOperation } from '../hooks/useOperation';
import { decideWhatsNew, markReleasesSeen, type Release } from '../views/notices/releases';
import { rememberComputerName } from '../views/welcome/WelcomePanel';
import { automaticSyncDue, replacedDevices, syncPreferencesOf } from '../views/devices/standing';
import type { SnapshotRunner } from './useSnapshotRunner';

const UPDATE_CHECK_MS = 3_600_000;
const FIRST_AUTOMATIC_SYNC_MS = 750;

export function useShellTasks(runner: SnapshotRunner, openAbout: () => void) {
  const { snapshot } = runner;
  useAboutItem(openAbout);
  const { syncing, syncNow } = useAutomaticSync(runner);
  const revoked = isDeviceRevoked(snapshot);
  usePairingEnd(runner);
  useStationServices(runner, syncing, revoked);
  const { updateStatus, setUpdateCheck, checkUpdateNow } = useUpdateCheck(!!snapshot?.device);
  const otherLogbooks = useOtherLogbooks(snapshot);
  // The name this computer has here is what a new logbook offers.
  const deviceName = snapshot?.collection ? snapshot.device?.name : undefined;
  useEffect(() => {
    if (deviceName) rememberComputerName(deviceName);
  }, [deviceName]);
  const { releases, whatsNewOpen, setWhatsNewOpen, closeWhatsNew } = useWhatsNew(snapshot);

  return {
    syncing,
    syncNow,
    revoked,
    updateStatus,
    setUpdateCheck,
    checkUpdateNow,
    otherLogbooks,
    releases,
    whatsNewOpen,
    setWhatsNewOpen,
    closeWhatsNew,
  };
}

type Snapshot = SnapshotRunner['snapshot'];

// The About menu item opens the dialog.
function useAboutItem(openAbout: () => void) {
  useEffect(() => {
    let gone = false;
    let unlisten: (() => void) | undefined;
    listenAbout(openAbout).then(
      (u) => (gone ? u() : (unlisten = u)),
      () => {},
    );
    return () => {
      gone = true;
      unlisten?.();
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- listens once; the handler only opens the dialog
  }, []);
}

// A sync asked for, and the automatic one while some peer waits; after a
// failure it waits the preferences' retry interval.
function useAutomaticSync(runner: SnapshotRunner) {
  const { snapshot, snapshotRef, busy, runInBackground, refreshSnapshot, setError, bumpVersion } = runner;
  const { busy: syncing, perform: performSync } = useOperation();
  const [lastSyncFailure, setLastSyncFailure] = useState(0);

  const syncNow = useCallback(
    async (silent = false) => {
      await runInBackground(async () => {
        if (!silent) setError('');
        const failed = (text: string) => {
          setLastSyncFailure(Date.now());
          if (!silent) setError(text);
        };
        await performSync(
          async () => {
            const reply = await desktopRequest({ command: 'sync' });
            const replaced = replacedDevices(snapshotRef.current?.devices ?? []);
            const left = (Array.isArray(reply) ? reply : []).filter((e) => !replaced.has(e.device));
            setLastSyncFailure(left.length === 0 || left.some((e) => !e.ok) ? Date.now() : 0);
            bumpVersion();
            await refreshSnapshot();
          },
          { report: failed },
        );
      });
    },
    [refreshSnapshot, bumpVersion, runInBackground, setError, snapshotRef, performSync],
  );

  const syncDue = automaticSyncDue(snapshot);
  const retrySeconds = syncPreferencesOf(snapshot).retry_seconds;
  useEffect(() => {
    if (!syncDue || busy || syncing) return;
    const delay = Math.max(FIRST_AUTOMATIC_SYNC_MS, lastSyncFailure + retrySeconds * 1000 - Date.now());
    const timer = setTimeout(() => void syncNow(true), delay);
    return () => clearTimeout(timer);
  }, [syncDue, busy, syncing, lastSyncFailure, retrySeconds, syncNow, snapshot]);

  return { syncing, syncNow };
}

// An open pairing ends by itself; look again just after it should have.
function usePairingEnd({ snapshot, refreshSnapshot }: SnapshotRunner) {
  const pairing = snapshot?.pairing;
  const pairingKey = JSON.stringify(pairing ?? null);
  useEffect(() => {
    const seconds = pairing?.open_seconds;
    if (seconds == null || pairing?.pending) return;
    const timer = setTimeout(() => refreshSnapshot().catch(() => {}), (seconds + 1) * 1000);
    return () => clearTimeout(timer);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the key stands for the pairing's fields
  }, [pairingKey, refreshSnapshot]);
}

// Station services, once per page load.
function useStationServices(runner: SnapshotRunner, syncing: boolean, revoked: boolean) {
  const { snapshot, busy, runInBackground, refreshSnapshot, bumpVersion } = runner;
  const stationStarted = useRef(false);
  useEffect(() => {
    if (!snapshot?.collection || busy || syncing || revoked || stationStarted.current) return;
    stationStarted.current = true;
    const s = snapshot;
    const prefs = syncPreferencesOf(s);
    const steps: AnyRequest[] = [];
    if (s.wsjtx?.preferences?.enabled && !s.wsjtx.status?.listening) steps.push({ command: 'wsjtx', preferences: s.wsjtx.preferences });
    if (s.rig?.preferences?.enabled && !s.rig.status?.polling) steps.push({ command: 'rig', preferences: s.rig.preferences });
    if (s.rotor?.preferences?.enabled && !s.rotor.status?.polling) steps.push({ command: 'rotor', preferences: s.rotor.preferences });
    if (prefs.lan || prefs.internet) steps.push({ command: 'network', lan: prefs.lan, internet: prefs.internet });
    void runInBackground(async () => {
      for (const step of steps) {
        await desktopRequest(step).catch(() => {});
        bumpVersion();
        await refreshSnapshot().catch(() => {});
      }
    }).then((started) => {
      // Under way beside a change or a round: the next render tries again.
      if (!started) stationStarted.current = false;
    });
  }, [snapshot, busy, syncing, revoked, runInBackground, bumpVersion, refreshSnapshot]);
}

// Update check: once this computer has a logbook (before set-up the back
// end has no store to keep the check's state in), then hourly.
function useUpdateCheck(haveLogbook: boolean) {
  const [updateStatus, setUpdateStatus] = useState<UpdateStatus | null>(null);
  useEffect(() => {
    if (!haveLogbook) return;
    const check = () =>
      desktopRequest({ command: 'check_update' }).then(
        (s) => setUpdateStatus(s),
        () => {},
      );
    void check();
    const timer = setInterval(check, UPDATE_CHECK_MS);
    return () => clearInterval(timer);
  }, [haveLogbook]);

  // The settings' switch and button: both answer the new state.
  const setUpdateCheck = useCallback((enabled: boolean) => desktopRequest({ command: 'set_update_check', enabled }).then(setUpdateStatus), []);
  const checkUpdateNow = useCallback(() => desktopRequest({ command: 'check_update', now: true }).then((s) => setUpdateStatus(s)), []);
  return { updateStatus, setUpdateCheck, checkUpdateNow };
}

// Other logbooks matter only while this one is not set up.
function useOtherLogbooks(snapshot: Snapshot) {
  const [otherLogbooks, setOtherLogbooks] = useState<LogbookEntry[]>([]);
  useEffect(() => {
    if (!snapshot || snapshot.collection) return;
    let gone = false;
    listLogbooks().then(
      (list) => !gone && setOtherLogbooks(list.filter((l) => !l.active && l.name)),
      () => {},
    );
    return () => {
      gone = true;
    };
  }, [snapshot]);
  return otherLogbooks;
}

// What's new: decided once, at the first snapshot with a collection.
function useWhatsNew(snapshot: Snapshot) {
  const [releases, setReleases] = useState<Release[]>([]);
  const [whatsNewOpen, setWhatsNewOpen] = useState(false);
  const whatsNewDecided = useRef(false);
  useEffect(() => {
    if (!snapshot?.collection || whatsNewDecided.current) return;
    whatsNewDecided.current = true;
    const decision = decideWhatsNew(snapshot);
    setReleases(decision.releases);
    setWhatsNewOpen(decision.open);
  }, [snapshot]);

  const closeWhatsNew = () => {
    setWhatsNewOpen(false);
    setReleases([]);
    markReleasesSeen();
  };
  return { releases, whatsNewOpen, setWhatsNewOpen, closeWhatsNew };
}

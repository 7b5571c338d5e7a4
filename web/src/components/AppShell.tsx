// The root of the views: it holds the one copy of the logbook's snapshot,
// decides which screen and which set-up panel is shown, runs every changing
// request through one operation runner, refreshes the snapshot when the back
// end announces a change, syncs by itself while a peer waits, starts the
// station services once per page and handles the global shortcuts.
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';

import {
  desktopRequest,
  errorText,
  isDeviceRevoked,
  listenAbout,
  listenChanged,
  listLogbooks,
  type LogbookEntry,
} from '../bridge';
import type { Snapshot, SyncResult, UpdateStatus } from '../bridge/snapshot';
import { plural, takeReopenScreen, translate } from '../i18n';
import { AboutDialog } from '../views/chrome/AboutDialog';
import { CommandPalette, type PaletteCommand } from '../views/chrome/CommandPalette';
import { SideNav } from '../views/chrome/SideNav';
import { StatusBar } from '../views/chrome/StatusBar';
import { LogbookMenu } from '../views/logbooks/LogbookMenu';
import { LogbookReturnPanel } from '../views/logbooks/LogbookReturnPanel';
import { ReviewsList } from '../views/notices/ReviewsList';
import { ScreenErrorBoundary } from '../views/notices/ScreenErrorBoundary';
import { UndoToast, type UndoValue } from '../views/notices/UndoToast';
import { WhatsNew } from '../views/notices/WhatsNew';
import { decideWhatsNew, markReleasesSeen, type Release } from '../views/notices/releases';
import { LogScreen } from '../views/log/LogScreen';
import { ScreenPlaceholder } from './ScreenPlaceholder';
import { equipmentSuggestions } from '../views/work/equipment';
import { WorkScreen } from '../views/work/WorkScreen';
import { StartScreen } from '../views/start/StartScreen';
import { WelcomePanel } from '../views/welcome/WelcomePanel';
import { automaticSyncDue, replacedDevices, syncPreferencesOf } from './devices';
import { isScreen, logPageOf, navHighlight, screenShortcutKeys, screenSubtitle, screenTitle, type Screen } from './screens';
import { ModalDialog } from './ModalDialog';
import { PageMessage } from './PageMessage';
import { matchesShortcut, SHORTCUTS } from './shortcuts';

type Request = { command: string } & Record<string, unknown>;
export type Run = <T = unknown>(request: Request, showError?: boolean) => Promise<T>;

// Sent straight away: they change nothing the snapshot shows, and some poll.
const BYPASS_RUNNER = new Set(['find_pairing', 'programs', 'catalogs', 'preview_program', 'evaluate_program']);

const REFRESH_DELAY_MS = 100;
const UPDATE_CHECK_MS = 3_600_000;
const FIRST_AUTOMATIC_SYNC_MS = 750;

function initialScreen(): Screen {
  const reopen = takeReopenScreen();
  return isScreen(reopen) ? reopen : 'praca';
}

export function AppShell() {
  const [snapshot, setSnapshot] = useState<Snapshot | null>(null);
  const [error, setError] = useState('');
  const [success, setSuccess] = useState('');
  const [undo, setUndo] = useState<UndoValue | null>(null);
  const [screen, setScreen] = useState<Screen>(initialScreen);
  const [dirty, setDirty] = useState(false);
  const [dataVersion, setDataVersion] = useState(0);
  const [aboutOpen, setAboutOpen] = useState(false);
  const [paletteOpen, setPaletteOpen] = useState(false);
  const [confirmationsOpen, setConfirmationsOpen] = useState(false);
  const [busy, setBusy] = useState(false);
  const [syncing, setSyncing] = useState(false);
  const [lastSyncFailure, setLastSyncFailure] = useState(0);
  const [updateStatus, setUpdateStatus] = useState<UpdateStatus | null>(null);
  const [otherLogbooks, setOtherLogbooks] = useState<LogbookEntry[]>([]);
  const [releases, setReleases] = useState<Release[]>([]);
  const [whatsNewOpen, setWhatsNewOpen] = useState(false);
  // A contact or a set of contacts the work screen opened in the log, and
  // the way back to it.
  const [selected, setSelected] = useState<string | null>(null);
  const [logFocus, setLogFocus] = useState<{ ids: string[]; label: string } | null>(null);
  const [returnContext, setReturnContext] = useState<{ call: string; search: string } | null>(null);

  const running = useRef(false);
  const syncRunning = useRef(false);
  const sequence = useRef(0);
  const stationStarted = useRef(false);
  const whatsNewDecided = useRef(false);
  const snapshotRef = useRef<Snapshot | null>(null);
  snapshotRef.current = snapshot;

  const refreshSnapshot = useCallback(async () => {
    const mine = ++sequence.current;
    const reply = await desktopRequest<Snapshot>({ command: 'snapshot' });
    // Replies are ordered by when they were asked for, not by arrival.
    if (mine === sequence.current) setSnapshot(reply);
  }, []);

  // Change notices and window focus collapse into one refresh.
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    let gone = false;
    let unlisten: (() => void) | undefined;
    const trigger = () => {
      clearTimeout(timer);
      timer = setTimeout(() => {
        setDataVersion((v) => v + 1);
        refreshSnapshot().catch((e) => setError(errorText(e)));
      }, REFRESH_DELAY_MS);
    };
    window.addEventListener('focus', trigger);
    listenChanged(trigger)
      .then(
        (u) => {
          if (gone) u();
          else unlisten = u;
        },
        (e) => {
          if (!gone) setError(translate('Nie działają powiadomienia o zmianach. {0}', { 0: errorText(e) }));
        },
      )
      .finally(() => {
        if (!gone) refreshSnapshot().catch((e) => setError(errorText(e)));
      });
    return () => {
      gone = true;
      sequence.current++;
      clearTimeout(timer);
      window.removeEventListener('focus', trigger);
      unlisten?.();
    };
  }, [refreshSnapshot]);

  useEffect(() => {
    let gone = false;
    let unlisten: (() => void) | undefined;
    listenAbout(() => setAboutOpen(true)).then(
      (u) => (gone ? u() : (unlisten = u)),
      () => {},
    );
    return () => {
      gone = true;
      unlisten?.();
    };
  }, []);

  const runOperation: Run = useCallback(
    async <T,>(request: Request, showError = true): Promise<T> => {
      if (BYPASS_RUNNER.has(request.command)) return desktopRequest<T>(request);
      if (running.current) {
        const refused = new Error(translate('Operacja jest już w toku.'));
        if (showError) setError(refused.message);
        throw refused;
      }
      running.current = true;
      setBusy(true);
      setError('');
      setSuccess('');
      try {
        let reply: T;
        try {
          reply = await desktopRequest<T>(request);
        } catch (e) {
          if (showError) setError(errorText(e));
          throw e;
        }
        setDataVersion((v) => v + 1);
        try {
          await refreshSnapshot();
        } catch (e) {
          setError(translate('Operacja wykonana, ale nie udało się odświeżyć widoku. {0}', { 0: errorText(e) }));
        }
        return reply;
      } finally {
        running.current = false;
        setBusy(false);
      }
    },
    [refreshSnapshot],
  ) as Run;

  // Outside the one-at-a-time lock; refreshes after.
  const runQuiet: Run = useCallback(
    async <T,>(request: Request): Promise<T> => {
      const reply = await desktopRequest<T>(request);
      setDataVersion((v) => v + 1);
      await refreshSnapshot().catch(() => {});
      return reply;
    },
    [refreshSnapshot],
  ) as Run;

  const syncNow = useCallback(
    async (silent = false) => {
      if (syncRunning.current || running.current) return;
      syncRunning.current = true;
      setSyncing(true);
      if (!silent) setError('');
      try {
        const reply = await desktopRequest<SyncResult[]>({ command: 'sync' });
        const replaced = replacedDevices(snapshotRef.current?.devices ?? []);
        const left = (Array.isArray(reply) ? reply : []).filter((e) => !replaced.has(e.device));
        setLastSyncFailure(left.length === 0 || left.some((e) => !e.ok) ? Date.now() : 0);
        setDataVersion((v) => v + 1);
        await refreshSnapshot();
      } catch (e) {
        setLastSyncFailure(Date.now());
        if (!silent) setError(errorText(e));
      } finally {
        syncRunning.current = false;
        setSyncing(false);
      }
    },
    [refreshSnapshot],
  );

  const revoked = isDeviceRevoked(snapshot);
  const hasCollection = !!snapshot?.collection;

  // Automatic sync while some peer waits; after a failure it waits the
  // preferences' retry interval.
  const syncDue = automaticSyncDue(snapshot);
  const retrySeconds = syncPreferencesOf(snapshot).retry_seconds;
  useEffect(() => {
    if (!syncDue || busy || syncing) return;
    const delay = Math.max(FIRST_AUTOMATIC_SYNC_MS, lastSyncFailure + retrySeconds * 1000 - Date.now());
    const timer = setTimeout(() => void syncNow(true), delay);
    return () => clearTimeout(timer);
  }, [syncDue, busy, syncing, lastSyncFailure, retrySeconds, syncNow, snapshot]);

  // An open pairing ends by itself; look again just after it should have.
  const pairing = snapshot?.pairing;
  const pairingKey = JSON.stringify(pairing ?? null);
  useEffect(() => {
    const seconds = pairing?.open_seconds;
    if (seconds == null || pairing?.pending) return;
    const timer = setTimeout(() => refreshSnapshot().catch(() => {}), (seconds + 1) * 1000);
    return () => clearTimeout(timer);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [pairingKey, refreshSnapshot]);

  // Station services, once per page load.
  useEffect(() => {
    if (!snapshot?.collection || busy || syncing || revoked || stationStarted.current) return;
    stationStarted.current = true;
    const s = snapshot;
    const prefs = syncPreferencesOf(s);
    const steps: Request[] = [];
    if (s.wsjtx?.preferences?.enabled && !s.wsjtx.status?.listening) steps.push({ command: 'wsjtx', preferences: s.wsjtx.preferences });
    if (s.rig?.preferences?.enabled && !s.rig.status?.polling) steps.push({ command: 'rig', preferences: s.rig.preferences });
    if (s.rotor?.preferences?.enabled && !s.rotor.status?.polling) steps.push({ command: 'rotor', preferences: s.rotor.preferences });
    if (prefs.lan || prefs.internet) steps.push({ command: 'network', lan: prefs.lan, internet: prefs.internet });
    void (async () => {
      for (const step of steps) await runOperation(step, false).catch(() => {});
    })();
  }, [snapshot, busy, syncing, revoked, runOperation]);

  // Update check: at the first snapshot, then hourly.
  const haveSnapshot = snapshot !== null;
  useEffect(() => {
    if (!haveSnapshot) return;
    const check = () =>
      desktopRequest<UpdateStatus>({ command: 'check_update' }).then(
        (s) => setUpdateStatus(s),
        () => {},
      );
    void check();
    const timer = setInterval(check, UPDATE_CHECK_MS);
    return () => clearInterval(timer);
  }, [haveSnapshot]);

  // Other logbooks matter only while this one is not set up.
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

  // What's new: decided once, at the first snapshot with a collection.
  useEffect(() => {
    if (!snapshot?.collection || whatsNewDecided.current) return;
    whatsNewDecided.current = true;
    const decision = decideWhatsNew(snapshot);
    setReleases(decision.releases);
    setWhatsNewOpen(decision.open);
  }, [snapshot]);

  const navigate = useCallback((target: Screen) => {
    setScreen(target);
    setSelected(null);
    setReturnContext(null);
  }, []);

  // The focus belongs to the log list alone.
  useEffect(() => {
    if (screen !== 'dziennik') setLogFocus(null);
  }, [screen]);

  const openContact = useCallback((id: string, call: string, search: string) => {
    setReturnContext({ call, search });
    setSelected(id);
    setScreen('dziennik');
  }, []);

  const showContacts = useCallback((ids: string[], label: string, call: string) => {
    setLogFocus({ ids, label });
    setReturnContext({ call, search: '' });
    setSelected(null);
    setScreen('dziennik');
  }, []);

  const panelClosed = useCallback(() => {
    setSelected(null);
    if (returnContext) {
      setReturnContext(null);
      setScreen('praca');
    }
  }, [returnContext]);

  const openAndScroll = useCallback((target: Screen, element: string) => {
    setScreen(target);
    setTimeout(() => document.getElementById(element)?.scrollIntoView(), 0);
  }, []);

  // Global shortcuts; a view that handled the key first prevents them.
  const shortcutState = useRef({ navigate });
  shortcutState.current = { navigate };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.defaultPrevented) return;
      const index = screenShortcutKeys.findIndex((_, i) => matchesShortcut(e, { key: String(i + 1) }));
      if (index >= 0) {
        e.preventDefault();
        shortcutState.current.navigate(screenShortcutKeys[index]);
        return;
      }
      if (matchesShortcut(e, SHORTCUTS.settings)) {
        e.preventDefault();
        shortcutState.current.navigate('settings');
      } else if (matchesShortcut(e, SHORTCUTS.palette)) {
        e.preventDefault();
        setPaletteOpen((open) => !open);
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const equipment = useMemo(
    () => equipmentSuggestions([snapshot?.operating, ...(snapshot?.presets ?? []).map((p) => p.operating)]),
    [snapshot?.operating, snapshot?.presets],
  );

  const commands: PaletteCommand[] = useMemo(() => {
    const goTo = translate('Przejdź');
    const list: PaletteCommand[] = [];
    for (const s of ['praca', 'dziennik', 'programs', 'spoty', 'devices', 'conflicts', 'settings'] as const) {
      list.push({ id: `go-${s}`, label: screenTitle(s), hint: goTo, run: () => navigate(s) });
    }
    if (snapshot?.collection) {
      list.push({ id: 'go-trash', label: translate('Kosz'), hint: goTo, run: () => navigate('trash') });
      for (const preset of snapshot.presets ?? []) {
        list.push({
          id: `profile-${preset.id}`,
          label: preset.name,
          hint: [translate('Profil pracy'), preset.operating?.station_callsign].filter(Boolean).join(' · '),
          run: () => window.dispatchEvent(new CustomEvent('korvale-choose-profile', { detail: preset.id })),
        });
      }
      list.push({
        id: 'profile-new',
        label: translate('＋ Dodaj profil'),
        hint: translate('Profil pracy'),
        run: () => window.dispatchEvent(new CustomEvent('korvale-edit-profile', { detail: null })),
      });
      list.push({ id: 'sync', label: translate('Synchronizuj teraz'), hint: '', run: () => void syncNow() });
      list.push({
        id: 'confirmations',
        label: translate('Potwierdzenia'),
        hint: 'LoTW · eQSL · QRZ',
        run: () => setConfirmationsOpen(true),
      });
    }
    list.push({ id: 'about', label: translate('O korvalecie'), hint: '', run: () => setAboutOpen(true) });
    return list;
  }, [snapshot, navigate, syncNow]);

  const closeWhatsNew = () => {
    setWhatsNewOpen(false);
    setReleases([]);
    markReleasesSeen();
  };

  const counts = snapshot?.counts;
  let main: ReactNode;
  if (!snapshot) {
    // The language and theme stay within reach when the log cannot be read.
    if (!error) main = <p className="hint opening">{translate('Otwieranie lokalnego logu…')}</p>;
    else if (screen === 'settings') main = <StartScreen onAbout={() => setAboutOpen(true)} />;
  } else {
    main = (
      <>
        {!snapshot.collection && otherLogbooks.length > 0 && <LogbookReturnPanel logbooks={otherLogbooks} busy={busy} />}
        {!snapshot.device && (
          <WelcomePanel busy={busy} run={runOperation} another={otherLogbooks.length > 0} onJoinedSetup={() => navigate('devices')} />
        )}
        {snapshot.device && !snapshot.collection && screen !== 'devices' && (
          <section className="panel join-panel">
            <h2>{translate('Połącz to urządzenie ze swoim logiem')}</h2>
            <p>{translate('Otwórz zakładkę Urządzenia, wybierz komputer z dziennikiem i wpisz jego kod parowania.')}</p>
            <button type="button" className="primary" onClick={() => navigate('devices')}>
              {translate('Przejdź do parowania')}
            </button>
          </section>
        )}
        {snapshot.collection && snapshot.device && (
          <WorkScreen
            visible={screen === 'praca'}
            collection={snapshot.collection.collection}
            device={snapshot.device.id}
            operating={snapshot.operating}
            presets={snapshot.presets ?? []}
            places={snapshot.preset_places ?? {}}
            activity={snapshot.active_activity ?? null}
            deviceNames={Object.fromEntries((snapshot.devices ?? []).map((d) => [d.device.id, d.device.name]))}
            rig={snapshot.rig}
            listener={!!snapshot.listener}
            programs={snapshot.programs ?? []}
            stationZones={snapshot.station_zones ?? null}
            lookup={snapshot.lookup ?? null}
            busy={busy || revoked}
            run={runOperation}
            quiet={runQuiet}
            version={dataVersion}
            onDirty={setDirty}
            onOpenLog={() => navigate('dziennik')}
            onOpen={openContact}
            onShow={showContacts}
          />
        )}
        {snapshot.collection && screen === 'conflicts' && (
          <ReviewsList version={dataVersion} onOpen={() => setConfirmationsOpen(true)} />
        )}
        {snapshot.collection && isLogScreen(screen) && (
          <LogScreen
            page={logPageOf(screen)}
            initialSearch={returnContext?.search ?? ''}
            focus={screen === 'dziennik' ? logFocus : null}
            onFocusClear={() => setLogFocus(null)}
            selected={screen === 'dziennik' ? selected : null}
            back={screen === 'dziennik' ? returnContext : null}
            onPanelClosed={panelClosed}
            onOtherRow={() => setReturnContext(null)}
            version={dataVersion}
            run={runOperation}
            busy={busy || revoked}
            preferenceKey={snapshot.collection.collection}
            listener={!!snapshot.listener}
            myGrid={snapshot.operating?.my_gridsquare ?? ''}
            presets={snapshot.presets}
            trashCount={counts?.trash ?? 0}
            devices={deviceNames(snapshot)}
            onTrash={() => navigate('trash')}
            onTrashed={(ids) =>
              setUndo({
                text: translate('Przeniesiono do kosza: {0}.', { 0: plural(ids.length, 'łączność', 'łączności', 'łączności') }),
                undo: () => runOperation({ command: 'restore_contacts', ids }),
              })
            }
            onConfirm={() => setConfirmationsOpen(true)}
            onConfirmations={() => setConfirmationsOpen(true)}
            equipment={equipment}
          />
        )}
        {snapshot.device &&
          screen !== 'praca' &&
          screen !== 'settings' &&
          !(snapshot.collection && isLogScreen(screen)) &&
          (snapshot.collection || screen === 'devices') && <ScreenPlaceholder />}
        {screen === 'settings' && <StartScreen onAbout={() => setAboutOpen(true)} />}
      </>
    );
  }

  const quietHeading = screen === 'praca' && hasCollection;
  const subtitle = screenSubtitle(screen);
  const messages = (
    <>
      {error && (
        <PageMessage
          tone="error"
          action={
            <button
              type="button"
              onClick={() => {
                setError('');
                refreshSnapshot().catch((e) => setError(errorText(e)));
              }}
            >
              {translate('Sprawdź ponownie')}
            </button>
          }
          onClose={() => setError('')}
        >
          <span>{error}</span>
        </PageMessage>
      )}
      {success && (
        <PageMessage tone="success" onClose={() => setSuccess('')}>
          <span>{success}</span>
        </PageMessage>
      )}
    </>
  );

  return (
    <div className="app-shell" data-screen={screen}>
      <SideNav current={navHighlight(screen)} waiting={(counts?.conflicts ?? 0) + (counts?.review ?? 0)} onNavigate={navigate} />
      <div className="shell-main">
        {hasCollection && (
          <header className="station-belt">
            <LogbookMenu
              name={snapshot?.logbook ?? ''}
              listener={!!snapshot?.listener}
              busy={busy || revoked}
              run={runOperation}
              unsaved={dirty}
            />
            <div id="station-belt" />
          </header>
        )}
        <div className="workspace">
          <main>
            {screen === 'programs' ? (
              <>
                <h1 className="visually-hidden">{screenTitle(screen)}</h1>
                {error && (
                  <PageMessage
                    tone="error"
                    action={
                      <button type="button" onClick={() => refreshSnapshot().catch((e) => setError(errorText(e)))}>
                        {translate('Sprawdź ponownie')}
                      </button>
                    }
                  >
                    <strong>{translate('Nie udało się wykonać operacji')}</strong> <span>{error}</span>
                  </PageMessage>
                )}
                {success && <PageMessage tone="success">{success}</PageMessage>}
              </>
            ) : quietHeading ? (
              <div className="page-heading quiet">
                <h1 className="visually-hidden">{screenTitle(screen)}</h1>
                {messages}
              </div>
            ) : (
              <div className="page-heading">
                {snapshot?.device && (
                  <div className="title-row">
                    {(screen === 'trash' || screen === 'export') && (
                      <button type="button" className="quiet back" onClick={() => navigate('dziennik')}>
                        {translate('← Dziennik')}
                      </button>
                    )}
                    <h1>{screenTitle(screen)}</h1>
                    {subtitle && <p className="hint subtitle">{subtitle}</p>}
                  </div>
                )}
                {messages}
              </div>
            )}
            {aboutOpen && <AboutDialog updateStatus={updateStatus} onClose={() => setAboutOpen(false)} />}
            <ScreenErrorBoundary reset={screen}>{main}</ScreenErrorBoundary>
            {confirmationsOpen && <ConfirmationsPlaceholder onClose={() => { setConfirmationsOpen(false); setDataVersion((v) => v + 1); }} busy={busy} />}
          </main>
          <UndoToast undo={undo} onClose={() => setUndo(null)} />
          <StatusBar
            snapshot={snapshot}
            busy={busy}
            syncing={syncing}
            revoked={revoked}
            version={dataVersion}
            updateStatus={updateStatus}
            releasesWaiting={releases.length > 0 && !whatsNewOpen}
            onWhatsNew={() => setWhatsNewOpen(true)}
            onOpen={openAndScroll}
            onNavigate={navigate}
            onSync={() => void syncNow()}
            run={runOperation}
            onConfirmations={() => setConfirmationsOpen(true)}
          />
        </div>
      </div>
      {whatsNewOpen && releases.length > 0 && <WhatsNew releases={releases} onClose={closeWhatsNew} />}
      {paletteOpen && <CommandPalette commands={commands} onClose={() => setPaletteOpen(false)} />}
    </div>
  );
}


// The confirmations dialog's frame; its service tabs arrive with that screen.
function ConfirmationsPlaceholder(props: { onClose: () => void; busy: boolean }) {
  return (
    <ModalDialog title={translate('Potwierdzenia')} onClose={() => !props.busy && props.onClose()}>
      <ScreenPlaceholder />
    </ModalDialog>
  );
}

const isLogScreen = (screen: Screen) => screen === 'dziennik' || screen === 'trash' || screen === 'conflicts';

const deviceNames = (snapshot: Snapshot): Record<string, string> =>
  Object.fromEntries((snapshot.devices ?? []).map((d) => [d.device.id, d.device.name]));

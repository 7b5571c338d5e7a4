// The root of the views: it holds the one copy of the logbook's snapshot
// (useSnapshotRunner, which also runs every changing request through one
// operation runner and refreshes when the back end announces a change),
// decides which screen and which set-up panel is shown (useNavigation,
// ShellScreens), and runs what the shell does by itself: sync while a peer
// waits, the station services once per page, the update check
// (useShellTasks). This file lays out the frame around the screens.
import { useCallback, useMemo, useState } from 'react';

import { UndoToast, type UndoValue } from '../views/notices/UndoToast';
import { WhatsNew } from '../views/notices/WhatsNew';
import { LogbookMenu } from '../views/logbooks/LogbookMenu';
import { ScreenErrorBoundary } from '../views/notices/ScreenErrorBoundary';
import { ShellProvider } from '../hooks/shell';
import { ConfirmationsDialog, type ConfirmationsRequest } from '../views/confirmations/ConfirmationsDialog';
import { equipmentSuggestions } from '../views/work/equipment';
import { AboutDialog } from './chrome/AboutDialog';
import { CommandPalette } from './chrome/CommandPalette';
import { SideNav } from './chrome/SideNav';
import { StatusBar } from './chrome/StatusBar';
import { paletteCommands } from './commands';
import { PageHeading } from './PageHeading';
import { navHighlight } from './screens';
import { ShellScreens } from './ShellScreens';
import { useNavigation } from './useNavigation';
import { useShellTasks } from './useShellTasks';
import { useSnapshotRunner } from './useSnapshotRunner';

export function AppShell() {
  const [undo, setUndo] = useState<UndoValue | null>(null);
  const [dirty, setDirty] = useState(false);
  const [aboutOpen, setAboutOpen] = useState(false);
  const [paletteOpen, setPaletteOpen] = useState(false);
  const [confirmations, setConfirmations] = useState<ConfirmationsRequest | null>(null);
  const openConfirmations = useCallback((request: ConfirmationsRequest = { rows: [] }) => setConfirmations(request), []);

  const runner = useSnapshotRunner();
  const { snapshot, busy, dataVersion, runOperation, runQuiet } = runner;
  const tasks = useShellTasks(runner, () => setAboutOpen(true));
  const { revoked } = tasks;
  const nav = useNavigation(() => setPaletteOpen((open) => !open));
  const { screen, navigate } = nav;
  const hasCollection = !!snapshot?.collection;
  const counts = snapshot?.counts;

  const equipment = useMemo(
    () => equipmentSuggestions([snapshot?.operating, ...(snapshot?.presets ?? []).map((p) => p.operating)]),
    [snapshot?.operating, snapshot?.presets],
  );

  const { syncNow } = tasks;
  const commands = useMemo(
    () => paletteCommands(snapshot, navigate, syncNow, () => openConfirmations(), setAboutOpen),
    [snapshot, navigate, syncNow, openConfirmations],
  );

  return (
    <ShellProvider run={runOperation} quiet={runQuiet}>
      <div className="app-shell" data-screen={screen}>
        <SideNav current={navHighlight(screen)} waiting={(counts?.conflicts ?? 0) + (counts?.review ?? 0)} onNavigate={navigate} />
        <div className="shell-main">
          {hasCollection && (
            <header className="station-belt">
              <LogbookMenu name={snapshot?.logbook ?? ''} listener={!!snapshot?.listener} busy={busy || revoked} unsaved={dirty} />
              <div id="station-belt" />
            </header>
          )}
          <div className="workspace">
            {/* The release notes are a column of their own beside the screen,
                which stays in reach and usable while they are open. */}
            <div className="workspace-row">
              <main>
                <PageHeading runner={runner} nav={nav} />
                {aboutOpen && <AboutDialog updateStatus={tasks.updateStatus} onClose={() => setAboutOpen(false)} />}
                <ScreenErrorBoundary reset={screen}>
                  <ShellScreens
                    runner={runner}
                    nav={nav}
                    revoked={revoked}
                    syncing={tasks.syncing}
                    syncNow={() => void syncNow()}
                    update={tasks.updateStatus}
                    setUpdateCheck={tasks.setUpdateCheck}
                    checkUpdateNow={tasks.checkUpdateNow}
                    otherLogbooks={tasks.otherLogbooks}
                    equipment={equipment}
                    setDirty={setDirty}
                    setUndo={setUndo}
                    setAboutOpen={setAboutOpen}
                    openConfirmations={openConfirmations}
                  />
                </ScreenErrorBoundary>
                {confirmations && (
                  <ConfirmationsDialog
                    {...confirmations}
                    busy={busy}
                    listener={!!snapshot?.listener}
                    onSettings={() => {
                      setConfirmations(null);
                      runner.bumpVersion();
                      navigate('settings');
                    }}
                    onClose={() => {
                      setConfirmations(null);
                      runner.bumpVersion();
                    }}
                  />
                )}
              </main>
              {tasks.whatsNewOpen && tasks.releases.length > 0 && <WhatsNew releases={tasks.releases} onClose={tasks.closeWhatsNew} />}
            </div>
            <UndoToast undo={undo} onClose={() => setUndo(null)} />
            <StatusBar
              snapshot={snapshot}
              busy={busy}
              syncing={tasks.syncing}
              revoked={revoked}
              version={dataVersion}
              updateStatus={tasks.updateStatus}
              releasesWaiting={tasks.releases.length > 0 && !tasks.whatsNewOpen}
              onWhatsNew={() => tasks.setWhatsNewOpen(true)}
              onOpen={nav.openAndScroll}
              onNavigate={navigate}
              onSync={() => void tasks.syncNow()}
              onConfirmations={() => openConfirmations()}
            />
          </div>
        </div>
        {paletteOpen && <CommandPalette commands={commands} onClose={() => setPaletteOpen(false)} />}
      </div>
    </ShellProvider>
  );
}

// The screens under the page heading: the set-up panels while the logbook
// is not set up, the work screen (kept mounted, shown on its screen), the
// log lists, the reviews, the placeholders and the settings.
import type { ReactNode } from 'react';

import type { LogbookEntry } from '../bridge';
import type { Snapshot, UpdateStatus } from '../bridge/snapshot';
import { plural, translate } from '../i18n';
import { DevicesScreen } from '../views/devices/DevicesScreen';
import { ExportPackagesScreen } from '../views/export/ExportPackagesScreen';
import { ProgramsScreen } from '../views/programs/ProgramsScreen';
import { RelaySetting } from '../views/devices/RelaySetting';
import { LogScreen } from '../views/log/LogScreen';
import { LogbookReturnPanel } from '../views/logbooks/LogbookReturnPanel';
import { ReviewsList } from '../views/notices/ReviewsList';
import type { ConfirmationsRequest } from '../views/confirmations/ConfirmationsDialog';
import { serviceTab } from '../views/confirmations/tabs';
import type { UndoValue } from '../views/notices/UndoToast';
import { LookupProvidersPanel } from '../views/services/LookupProvidersPanel';
import { StartScreen } from '../views/start/StartScreen';
import { SettingsScreen } from '../views/settings/SettingsScreen';
import { stationSections } from '../views/station/StationControlSettings';
import { LOOKUP_PROVIDERS } from '../views/services/lookupProviders';
import { WelcomePanel } from '../views/welcome/WelcomePanel';
import { writeBlockedOf } from '../views/work/props';
import { WorkScreen } from '../views/work/WorkScreen';
import { logPageOf, type Screen } from './screens';
import type { Navigation } from './useNavigation';
import type { SnapshotRunner } from './useSnapshotRunner';

export interface ShellScreensProps {
  runner: SnapshotRunner;
  nav: Navigation;
  revoked: boolean;
  syncing: boolean;
  syncNow: () => void;
  update: UpdateStatus | null;
  setUpdateCheck: (enabled: boolean) => Promise<unknown>;
  checkUpdateNow: () => Promise<unknown>;
  otherLogbooks: LogbookEntry[];
  equipment: { rigs: readonly string[]; antennas: readonly string[] };
  setDirty: (dirty: boolean) => void;
  setUndo: (undo: UndoValue) => void;
  setAboutOpen: (open: boolean) => void;
  openConfirmations: (request?: ConfirmationsRequest) => void;
}

export function ShellScreens(props: ShellScreensProps) {
  const { runner, nav, revoked, equipment, setDirty, setUndo, setAboutOpen, openConfirmations } = props;
  const { snapshot, error, busy, dataVersion, runOperation } = runner;
  const { screen, navigate, openContact, showContacts, logFocus, selected, returnContext, panelClosed } = nav;
  const otherLogbooks = props.otherLogbooks;
  const counts = snapshot?.counts;
  let main: ReactNode;
  if (!snapshot) {
    // The language and theme stay within reach when the log cannot be read.
    if (!error) main = <p className="hint opening">{translate('Otwieranie lokalnego dziennika…')}</p>;
    else if (screen === 'settings') main = <StartScreen onAbout={() => setAboutOpen(true)} />;
  } else {
    main = (
      <>
        {!snapshot.collection && otherLogbooks.length > 0 && <LogbookReturnPanel logbooks={otherLogbooks} busy={busy} />}
        {!snapshot.device && (
          <WelcomePanel
            busy={busy}
            another={otherLogbooks.length > 0}
            onJoinedSetup={() => navigate('devices')}
            onRestored={() => navigate('devices')}
          />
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
            spots={screen === 'spoty'}
            onSpotTaken={() => navigate('praca')}
            collection={snapshot.collection.collection}
            device={snapshot.device.id}
            operating={snapshot.operating}
            presets={snapshot.presets ?? []}
            places={snapshot.preset_places ?? {}}
            activity={snapshot.active_activity ?? null}
            deviceNames={Object.fromEntries((snapshot.devices ?? []).map((d) => [d.device.id, d.device.name]))}
            rig={snapshot.rig}
            rotor={snapshot.rotor}
            listener={!!snapshot.listener}
            programs={snapshot.programs ?? []}
            stationZones={snapshot.station_zones ?? null}
            lookups={snapshot.lookups ?? []}
            busy={busy || revoked}
            revoked={revoked}
            writeBlocked={writeBlockedOf(snapshot)}
            version={dataVersion}
            onDirty={setDirty}
            onOpenLog={() => navigate('dziennik')}
            onOpen={openContact}
            onShow={showContacts}
            onProgram={nav.openProgram}
          />
        )}
        {snapshot.collection && screen === 'programs' && (
          <ProgramsScreen
            busy={busy || revoked}
            version={dataVersion}
            initialKey={nav.programFocus}
            onExport={() => navigate('export')}
            onShowContacts={(ids, label) => showContacts(ids, label, '')}
          />
        )}
        {snapshot.collection && screen === 'conflicts' && (
          <ReviewsList version={dataVersion} onOpen={(service) => openConfirmations({ rows: [], start: serviceTab(service) })} />
        )}
        {snapshot.collection && isLogScreen(screen) && (
          <LogScreen
            page={logPageOf(screen)}
            initialSearch={returnContext?.search ?? ''}
            focus={screen === 'dziennik' ? logFocus : null}
            onFocusClear={nav.clearLogFocus}
            selected={screen === 'dziennik' ? selected : null}
            back={screen === 'dziennik' ? returnContext : null}
            onPanelClosed={panelClosed}
            closeRequested={nav.parked !== null}
            onKeepEditing={nav.keepEditing}
            onPanel={nav.panelChanged}
            onEditorClosed={nav.editorClosed}
            onOtherRow={nav.dropReturn}
            onChanged={runner.changedHere}
            version={dataVersion}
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
            onConfirm={(rows, scope) => openConfirmations({ rows, scope })}
            onConfirmations={() => openConfirmations()}
            onPackages={() => navigate('export')}
            equipment={equipment}
          />
        )}
        {snapshot.collection && screen === 'export' && (
          <ExportPackagesScreen programs={snapshot.programs ?? []} profiles={snapshot.presets ?? []} busy={busy || revoked} />
        )}
        {snapshot.device && screen === 'devices' && (
          <DevicesScreen data={snapshot} busy={busy} syncing={props.syncing} sync={props.syncNow} onSettings={() => navigate('settings')} />
        )}
        {screen === 'settings' && (
          <SettingsScreen
            data={snapshot}
            disconnected={revoked}
            busy={busy}
            update={props.update}
            setUpdateCheck={props.setUpdateCheck}
            checkNow={props.checkUpdateNow}
            onAbout={() => setAboutOpen(true)}
            lookup={{
              id: 'settings-lookup',
              title: LOOKUP_PROVIDERS.map((p) => p.name).join(' · '),
              body: <LookupProvidersPanel data={snapshot} busy={busy || revoked} />,
            }}
            station={stationSections(snapshot, busy)}
            relay={<RelaySetting data={snapshot} busy={busy} />}
          />
        )}
      </>
    );
  }
  return main;
}

const isLogScreen = (screen: Screen) => screen === 'dziennik' || screen === 'trash' || screen === 'conflicts';

const deviceNames = (snapshot: Snapshot): Record<string, string> =>
  Object.fromEntries((snapshot.devices ?? []).map((d) => [d.device.id, d.device.name]));

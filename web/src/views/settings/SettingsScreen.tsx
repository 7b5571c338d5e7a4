// The settings screen: one long page of sections in named groups, with an
// index beside it that follows the scrolling. The sections of other screens'
// folders (the callsign directories, the station control, the relay) come in
// as ready bodies; the rest are this folder's.
import { useState, type ReactNode } from 'react';

import './settings.css';

import type { Snapshot } from '../../bridge/snapshot';
import { isApplePlatform } from '../../components/shortcuts';
import { translate } from '../../i18n';
import { AppearanceSettings, MapDetailSwitch, UpdateSettings } from './ApplicationSettings';
import { BackupSettings } from './BackupSettings';
import { EqslSettings, LotwSettings, QrzLogbookSettings } from './ConfirmationSettings';
import { NetworkSettings } from './NetworkSettings';
import { ProfileOrderList } from './ProfileOrderList';
import { RecoveryKitForm } from './RecoveryKitForm';
import { settingsPlan, type SectionPlan, type UpdateState } from './settingsLogic';
import { SettingsIndex } from './SettingsIndex';

export interface ForeignSection extends SectionPlan {
  body: ReactNode;
}

export interface SettingsScreenProps {
  data: Snapshot;
  disconnected: boolean;
  busy: boolean;
  update: UpdateState | null;
  setUpdateCheck: (enabled: boolean) => Promise<unknown>;
  checkNow: () => Promise<unknown>;
  onAbout: () => void;
  // The directory section's title and body; the station sections whose data
  // the snapshot carries; the relay form of the network section.
  lookup: ForeignSection;
  station: readonly ForeignSection[];
  relay: ReactNode;
}

export function SettingsScreen(props: SettingsScreenProps) {
  const { data, busy } = props;
  const collection = data.collection?.collection ?? null;
  const ready = !!collection && !props.disconnected;
  const groups = settingsPlan({
    collection: !!collection,
    ready,
    listener: !!data.listener,
    apple: isApplePlatform(),
    lookupTitle: props.lookup.title,
    station: props.station,
  });

  // A kit saved here changes what the backup rows say about it.
  const [kitsSaved, setKitsSaved] = useState(0);
  const service = { data, busy: busy || props.disconnected };
  const body = (id: string): ReactNode => {
    switch (id) {
      case 'settings-lookup':
        return props.lookup.body;
      case 'settings-qrz-logbook':
        return <QrzLogbookSettings {...service} />;
      case 'settings-eqsl':
        return <EqslSettings {...service} />;
      case 'settings-lotw':
        return <LotwSettings {...service} />;
      case 'settings-network':
        return <NetworkSettings data={data} busy={busy} relay={props.relay} />;
      case 'settings-recovery':
        return data.can_invite ? (
          <RecoveryKitForm busy={busy} onSaved={() => setKitsSaved((n) => n + 1)} />
        ) : (
          <p className="hint">{translate('Pakiet tworzy komputer, który założył dziennik — tylko on ma klucz do zabezpieczenia.')}</p>
        );
      case 'settings-profiles':
        return <ProfileOrderList data={data} />;
      case 'settings-appearance':
        return <AppearanceSettings />;
      case 'settings-map':
        return <MapDetailSwitch />;
      case 'settings-updates':
        return <UpdateSettings update={props.update} setUpdateCheck={props.setUpdateCheck} checkNow={props.checkNow} />;
      case 'settings-backup':
        return collection && <BackupSettings collection={collection} busy={busy} kitsSaved={kitsSaved} />;
      case 'settings-data':
        return (
          <>
            <code className="settings-path">{data.data_path}</code>
            <p className="hint">
              {translate(
                'Hasła i klucze API są w systemowym magazynie kluczy — nigdy w bazie dziennika ani w synchronizacji — i dotyczą tylko tego urządzenia. Dziennik nie jest szyfrowany przez aplikację.',
              )}
            </p>
          </>
        );
      case 'settings-about':
        return (
          <button type="button" onClick={props.onAbout}>
            {translate('O korvalecie')}
          </button>
        );
      default:
        return props.station.find((s) => s.id === id)?.body;
    }
  };

  return (
    <div className="settings-page">
      <div className="settings-sections">
        {groups.map((group) => (
          <div key={group.title} className="settings-group">
            <p className="settings-group-title">{group.title}</p>
            {group.sections.map((section) => (
              <section key={section.id} id={section.id} className="panel tools-page" aria-labelledby={`${section.id}-heading`}>
                <h2 id={`${section.id}-heading`}>{section.title}</h2>
                {body(section.id)}
              </section>
            ))}
          </div>
        ))}
      </div>
      <SettingsIndex groups={groups} />
    </div>
  );
}

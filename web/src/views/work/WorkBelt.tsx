// The work screen's part of the header strip: the station belt with the
// profile menu and the question before a profile switch.
import type { ActivationEntry } from './fields/marks';
import { ProfileMenu, SwitchConfirm } from './profiles';
import type { WorkScreenProps } from './props';
import { StationBelt } from './StationBelt';
import type { useRotorAndSelfSpot } from './useRotorAndSelfSpot';
import type { useStationBelt } from './useStationBelt';
import type { ProfileState, useWorkProfiles } from './useWorkProfiles';
import type { Vocabulary } from '../shared/vocabulary';

export function WorkBelt(p: {
  props: WorkScreenProps;
  belt: ReturnType<typeof useStationBelt>;
  vocabulary: Vocabulary;
  activation: readonly ActivationEntry[];
  profiles: ProfileState;
  chooseProfile: ReturnType<typeof useWorkProfiles>['chooseProfile'];
  outside: ReturnType<typeof useRotorAndSelfSpot>;
}) {
  const { props, belt, vocabulary, activation, chooseProfile } = p;
  const { menuOpen, setMenuOpen, dialog, setDialog, switchTo, setSwitchTo } = p.profiles;
  const operating = props.operating;
  const stationCall = operating?.station_callsign ?? '';
  return (
    <StationBelt
      belt={belt.belt}
      onBelt={belt.setBelt}
      vocabulary={vocabulary}
      disabled={props.busy || !stationCall}
      hasStation={!!stationCall}
      operating={operating}
      rig={props.rig}
      onTune={belt.tune}
      activity={props.activity}
      presets={props.presets}
      activation={activation}
      outside={p.outside}
      menuOpen={menuOpen}
      onMenu={() => !props.busy && !dialog && setMenuOpen((o) => !o)}
      busy={props.busy || dialog !== null}
      menu={
        menuOpen && (
          <ProfileMenu
            presets={props.presets}
            places={props.places}
            device={props.device}
            deviceNames={props.deviceNames}
            activity={props.activity}
            onClose={() => setMenuOpen(false)}
            onChoose={(p) => {
              setMenuOpen(false);
              void chooseProfile(p);
            }}
            onEdit={(id) => {
              setMenuOpen(false);
              setDialog({ id });
            }}
          />
        )
      }
      confirm={
        switchTo && (
          <SwitchConfirm preset={switchTo} busy={props.busy} onSwitch={() => void chooseProfile(switchTo, true)} onCancel={() => setSwitchTo(null)} />
        )
      }
    />
  );
}

// The work screen's part of the header strip: the station belt with the
// profile menu and the question before a profile switch, and the dialogs
// the belt opens.
import { ProfileDialog, ProfileMenu, SwitchConfirm } from './profiles';
import { SelfSpotDialog } from './SelfSpotDialog';
import { useWorkBelt, useWorkEntryState, useWorkScreen } from './screenState';
import { StationBelt } from './StationBelt';

export function WorkBelt() {
  const props = useWorkScreen();
  const { belt, vocabulary, activation, chooseProfile, outside, profiles } = useWorkBelt();
  const { menuOpen, setMenuOpen, dialog, setDialog, switchTo, setSwitchTo } = profiles;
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
      outside={outside}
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

// The profile dialog opened from the belt's menu, and the self-spot dialog
// opened from its outside controls; closing the profile dialog goes back to Call.
export function WorkDialogs() {
  const props = useWorkScreen();
  const { profiles, outside } = useWorkBelt();
  const { focusCall } = useWorkEntryState();
  const operating = props.operating;
  return (
    <>
      {profiles.dialog && (
        <ProfileDialog
          id={profiles.dialog.id}
          presets={props.presets}
          operating={operating}
          activity={props.activity}
          places={props.places}
          device={props.device}
          deviceNames={props.deviceNames}
          listener={props.listener}
          busy={props.busy}
          onClose={() => {
            profiles.setDialog(null);
            focusCall();
          }}
        />
      )}
      {outside.spotStart && <SelfSpotDialog start={outside.spotStart} onClose={outside.closeSpot} />}
    </>
  );
}

// Work profiles: the menu under the profile card, the confirmation before
// switching away from an unsaved entry, and the settings dialog.
import { useEffect, useRef, useState, type RefObject } from 'react';

import type { PresetView } from '../../bridge/snapshot';
import { activatePresetRequest, deletePresetRequest, saveEquipmentPresetRequest, savePresetRequest, updatePresetRequest } from '../../bridge/work';
import { PlusLabel } from '../../components/Icon';
import { ModalDialog } from '../../components/ModalDialog';
import { formatLocator } from '../../geo/locator';
import { useRun } from '../../hooks/shell';
import { useDismiss } from '../../hooks/useDismiss';
import { useOperation } from '../../hooks/useOperation';
import { translate } from '../../i18n';
import { settingsForDialog, settingsForSave, type Hardware } from './equipment.ts';
import { ProfileEquipment } from './EquipmentControls';
import { EMPTY_OPERATING, type Operating } from './workLogic';
import { readPresetOrder, sortByOrder } from './storage';

const describe = (o: Operating) =>
  [o.station_callsign, o.my_gridsquare ? formatLocator(o.my_gridsquare) : '', o.references.map((r) => `${r.program}:${r.code}`).join(', ')]
    .filter(Boolean)
    .join(' · ');

export function ProfileMenu(props: {
  presets: PresetView[];
  places: Record<string, string>;
  device: string;
  deviceNames: Record<string, string>;
  activity: { id: string; name: string } | null;
  onClose: () => void;
  onChoose: (preset: PresetView) => void;
  onEdit: (id: string | null) => void;
}) {
  const ref = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const first = ref.current?.querySelector<HTMLElement>('[role=menuitemradio][aria-checked=true], [role=menuitemradio], [role=menuitem]');
    first?.focus();
  }, []);
  // Escape is the menu's own key (below): it must not reach the screen.
  useDismiss(true, '.belt-profile', () => props.onClose(), { escape: false });
  const sorted = sortByOrder(props.presets, readPresetOrder());
  const elsewhere = (p: PresetView) => !!props.places[p.id] && props.places[p.id] !== props.device && props.activity?.id !== p.id;
  const here = sorted.filter((p) => !elsewhere(p));
  const others = sorted.filter(elsewhere);
  const devices = [...new Set(others.map((p) => props.places[p.id]))];
  const move = (e: React.KeyboardEvent) => {
    if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      props.onClose();
      document.querySelector<HTMLElement>('.belt-card')?.focus();
      return;
    }
    if (e.key !== 'ArrowDown' && e.key !== 'ArrowUp') return;
    e.preventDefault();
    // The arrows walk the profiles and the add item; each edit button is a Tab away.
    const items = [...(ref.current?.querySelectorAll<HTMLElement>('[role=menuitemradio], .profile-add') ?? [])];
    const at = items.indexOf(document.activeElement as HTMLElement);
    items[(at + (e.key === 'ArrowDown' ? 1 : items.length - 1)) % items.length]?.focus();
  };
  return (
    <div className="profile-menu" role="menu" aria-label={translate('Profile pracy')} ref={ref} onKeyDown={move}>
      {here.map((p) => (
        <div className="profile-row" role="none" key={p.id}>
          <button type="button" role="menuitemradio" aria-checked={props.activity?.id === p.id} onClick={() => props.onChoose(p)}>
            <span className="profile-name">{p.name}</span>
            <span className="profile-facts mono">{describe(p.operating)}</span>
          </button>
          <button
            type="button"
            role="menuitem"
            className="quiet profile-edit"
            aria-label={translate('Edytuj ustawienia {0}', { 0: p.name })}
            title={translate('Edytuj ustawienia')}
            onClick={() => props.onEdit(p.id)}
          >
            ✎
          </button>
        </div>
      ))}
      {devices.map((d) => (
        <div key={d} role="group" aria-label={`${translate('Z innych komputerów')} · ${props.deviceNames[d] ?? ''}`}>
          <p className="profile-group" aria-hidden="true">
            {translate('Z innych komputerów')} · {props.deviceNames[d] ?? ''}
          </p>
          {others
            .filter((p) => props.places[p.id] === d)
            .map((p) => (
              <button type="button" role="menuitemradio" aria-checked={false} key={p.id} onClick={() => props.onChoose(p)}>
                <span className="profile-name">{p.name}</span>
                <span className="profile-facts mono">
                  {p.operating.station_callsign}
                  {p.operating.operator && p.operating.operator !== p.operating.station_callsign ? ` · op. ${p.operating.operator}` : ''}
                </span>
              </button>
            ))}
        </div>
      ))}
      <button type="button" role="menuitem" className="profile-add" onClick={() => props.onEdit(null)}>
        <PlusLabel text={translate('＋ Dodaj profil')} />
      </button>
    </div>
  );
}

export function SwitchConfirm(props: { preset: PresetView; busy: boolean; onSwitch: () => void; onCancel: () => void }) {
  const ref = useRef<HTMLButtonElement>(null);
  useEffect(() => ref.current?.focus(), []);
  return (
    <div
      className="switch-confirm"
      role="alertdialog"
      aria-label={translate('W polu wpisu jest niezapisana łączność.')}
      onKeyDown={(e) => {
        if (e.key === 'Escape') {
          e.preventDefault();
          props.onCancel();
        }
      }}
    >
      <p>
        <strong>{translate('W polu wpisu jest niezapisana łączność.')}</strong> {translate('Przełączyć na')} {props.preset.name}?{' '}
        {translate('Wpis zostanie, z danymi stacji z nowego profilu.')}
      </p>
      <button type="button" className="primary" ref={ref} disabled={props.busy} onClick={props.onSwitch}>
        {translate('Przełącz')}
      </button>
      <button type="button" onClick={props.onCancel}>
        {translate('Anuluj')}
      </button>
    </div>
  );
}

const CALL_CHARS = /[^A-Z0-9/]/g;
const LISTENER_CHARS = /[^A-Z0-9/-]/g;

export function ProfileDialog(props: {
  id: string | null;
  presets: PresetView[];
  operating: Operating | undefined;
  activity: { id: string; name: string } | null;
  places: Record<string, string>;
  device: string;
  deviceNames: Record<string, string>;
  listener: boolean;
  busy: boolean;
  onClose: () => void;
}) {
  const run = useRun();
  const preset = props.presets.find((p) => p.id === props.id) ?? null;
  const [start] = useState(() => {
    const base = (!preset || props.activity?.id === preset.id ? props.operating : preset.operating) ?? preset?.operating;
    const settings: Operating = settingsForDialog({ ...EMPTY_OPERATING, ...base });
    const pinned = preset ? !!props.places[preset.id] : false;
    return { settings, name: preset?.name ?? '', pinned, text: JSON.stringify([settings, preset?.name ?? '', pinned]) };
  });
  const [settings, setSettings] = useState<Operating>(start.settings);
  const [name, setName] = useState(start.name);
  const [pinned, setPinned] = useState(start.pinned);
  // Another profile's radio and rotator connections, copied to be saved with this one.
  const [hardware, setHardware] = useState<Hardware | null>(null);
  const { error, perform } = useOperation();
  const [discarding, setDiscarding] = useState(false);
  const [deleting, setDeleting] = useState(false);
  const backRef = useRef<HTMLButtonElement>(null);
  const firstRef = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (discarding) backRef.current?.focus();
  }, [discarding]);
  // Runs after the dialog opened itself, which focuses its first control.
  useEffect(() => firstRef.current?.focus(), []);

  const set = (patch: Partial<Operating>) => setSettings((s) => ({ ...s, ...patch }));
  const close = () => {
    if (hardware || JSON.stringify([settings, name, pinned]) !== start.text) setDiscarding(true);
    else props.onClose();
  };

  const save = () => {
    const cleaned = settingsForSave(settings);
    const here = pinned !== start.pinned ? pinned : undefined;
    const known = new Set(props.presets.map((p) => p.id));
    const request = hardware
      ? saveEquipmentPresetRequest(preset?.id ?? null, name.trim(), cleaned, hardware, here)
      : preset
        ? updatePresetRequest(preset.id, name.trim(), cleaned, here)
        : savePresetRequest(name.trim(), cleaned, here);
    return perform(async () => {
      const answer = await run(request, false);
      // The first profile of a logbook is the one to log with.
      const made = preset ? undefined : answer?.presets?.find((p) => !known.has(p.id));
      if (made && !props.operating?.station_callsign) await run(activatePresetRequest(made.id), false);
      props.onClose();
    });
  };

  // The error line is left as it stands until the removal fails.
  const remove = async () => {
    if (!preset) return;
    await perform(
      async () => {
        await run(deletePresetRequest(preset.id), false);
        props.onClose();
      },
      { keepError: true },
    );
  };

  const pinLabel =
    preset && props.places[preset.id] && props.places[preset.id] !== props.device
      ? translate('Profil tylko na: {0}', { 0: props.deviceNames[props.places[preset.id]] ?? '' })
      : translate('Profil tylko na tym komputerze');

  return (
    <ModalDialog title={preset ? translate('Edytuj ustawienia') : translate('Przygotuj ustawienia')} onClose={close} className="profile-dialog">
      <form
        onSubmit={(e) => {
          e.preventDefault();
          void save();
        }}
      >
        <fieldset disabled={props.busy}>
          <h3>{preset ? translate('Ustawienia stacji') : translate('Przygotuj stację lub aktywację')}</h3>
          <div className="profile-fields">
            <label>
              <span className="caption">{translate('Nazwa profilu')}</span>
              <input
                required
                maxLength={64}
                ref={preset ? undefined : firstRef}
                placeholder={translate('np. Dom, Klub, Park nad rzeką')}
                value={name}
                onChange={(e) => setName(e.currentTarget.value)}
              />
            </label>
            <label>
              <span className="caption">{props.listener ? translate('Numer nasłuchowca') : translate('Mój znak')}</span>
              <input
                className="mono"
                required
                maxLength={32}
                ref={preset ? firstRef : undefined}
                placeholder={props.listener ? 'SP-0001-WA' : 'SP5ABC/P'}
                value={settings.station_callsign}
                onChange={(e) =>
                  set({ station_callsign: e.currentTarget.value.toUpperCase().replace(props.listener ? LISTENER_CHARS : CALL_CHARS, '') })
                }
              />
            </label>
            <StationFields settings={settings} set={set} />
            <ProfileEquipment
              value={settings}
              onChange={setSettings}
              hardware={hardware}
              onHardware={setHardware}
              currentProfile={preset?.id ?? null}
            />
            <ContestChoice settings={settings} set={set} />
            <p className="hint">{translate('Zawody nie wymagają osobnego dziennika: wgraj definicję zawodów w Programach i włącz ją.')}</p>
          </div>
          {error && (
            <p className="page-message error" role="alert">
              {error}
            </p>
          )}
          {discarding ? (
            <DiscardQuestion busy={props.busy} backRef={backRef} onDiscard={props.onClose} onBack={() => setDiscarding(false)} />
          ) : deleting && preset ? (
            <DeleteQuestion name={preset.name} busy={props.busy} onDelete={() => void remove()} onKeep={() => setDeleting(false)} />
          ) : (
            <ProfileActions
              saved={!!preset}
              pinnable={!!props.device}
              pinned={pinned}
              pinLabel={pinLabel}
              onPinned={setPinned}
              onDelete={() => setDeleting(true)}
              onCancel={close}
            />
          )}
        </fieldset>
      </form>
    </ModalDialog>
  );
}

// Deleting, pinning to this computer, cancelling and saving a profile.
function ProfileActions(props: {
  saved: boolean;
  pinnable: boolean;
  pinned: boolean;
  pinLabel: string;
  onPinned: (pinned: boolean) => void;
  onDelete: () => void;
  onCancel: () => void;
}) {
  return (
    <div className="modal-actions">
      {props.saved && (
        <button type="button" className="danger subtle" onClick={props.onDelete}>
          {translate('Usuń profil')}
        </button>
      )}
      {props.pinnable && (
        <label
          className="pin"
          title={translate(
            'Profil dalej synchronizuje się ze wszystkimi urządzeniami dziennika i jest w ich kopiach; zmienia się tylko to, gdzie widać jego kafelek.',
          )}
        >
          <input type="checkbox" role="switch" checked={props.pinned} onChange={(e) => props.onPinned(e.currentTarget.checked)} />
          {props.pinLabel}
        </label>
      )}
      <button type="button" onClick={props.onCancel}>
        {translate('Anuluj')} <kbd aria-hidden="true">Esc</kbd>
      </button>
      <button type="submit" className="primary">
        {props.saved ? translate('Zapisz zmiany') : translate('Zapisz profil')} <kbd aria-hidden="true">↵</kbd>
      </button>
    </div>
  );
}

type SetSettings = (patch: Partial<Operating>) => void;

// Who operates and where the station is.
function StationFields({ settings, set }: { settings: Operating; set: SetSettings }) {
  return (
    <>
      <label>
        <span className="caption">{translate('Znak operatora')}</span>
        <input
          className="mono"
          maxLength={32}
          placeholder={translate('puste — ten sam co mój znak')}
          value={settings.operator}
          onChange={(e) => set({ operator: e.currentTarget.value.toUpperCase().replace(CALL_CHARS, '') })}
        />
      </label>
      <label>
        <span className="caption">{translate('Moje imię')}</span>
        <input
          maxLength={128}
          placeholder={translate('Imię operatora przy radiu')}
          value={settings.my_name ?? ''}
          onChange={(e) => set({ my_name: e.currentTarget.value })}
        />
      </label>
      <label>
        <span className="caption">{translate('Lokator stacji')}</span>
        <input
          className="mono"
          maxLength={8}
          placeholder="KO02mb"
          value={settings.my_gridsquare}
          onChange={(e) => set({ my_gridsquare: formatLocator(e.currentTarget.value) })}
        />
      </label>
      <label title={translate('QTH — miejscowość stacji')}>
        <span className="caption">{translate('QTH stacji')}</span>
        <input
          maxLength={128}
          placeholder={translate('Warszawa')}
          value={settings.my_city}
          onChange={(e) => set({ my_city: e.currentTarget.value })}
        />
      </label>
    </>
  );
}

function ContestChoice({ settings, set }: { settings: Operating; set: SetSettings }) {
  return (
    <label>
      <span className="caption">{translate('Zawody')}</span>
      <select value={settings.contest_id} onChange={(e) => set({ contest_id: e.currentTarget.value })}>
        <option value="">{translate('Bez zawodów')}</option>
        {settings.contest_id && (
          <option value={settings.contest_id}>
            {settings.contest_id} {translate('· zapisane ustawienia')}
          </option>
        )}
      </select>
    </label>
  );
}

function DiscardQuestion({
  busy,
  backRef,
  onDiscard,
  onBack,
}: {
  busy: boolean;
  backRef: RefObject<HTMLButtonElement | null>;
  onDiscard: () => void;
  onBack: () => void;
}) {
  return (
    <div className="modal-actions discard" role="group" aria-label={translate('Odrzucić zmiany?')}>
      <span>{translate('Odrzucić zmiany?')}</span>
      <button type="button" className="danger" disabled={busy} onClick={onDiscard}>
        {translate('Odrzuć zmiany')}
      </button>
      <button type="button" ref={backRef} onClick={onBack}>
        {translate('Wróć do wpisu')}
      </button>
    </div>
  );
}

function DeleteQuestion(props: { name: string; busy: boolean; onDelete: () => void; onKeep: () => void }) {
  return (
    <div className="modal-actions discard" role="group" aria-label={translate('Usuń profil')}>
      <span>
        {translate('Usunąć „')}
        {props.name}
        {translate('”?')} {translate('Zniknie ze wszystkich sparowanych urządzeń. Zapisane łączności zostaną bez zmian.')}
      </span>
      <button type="button" className="danger" disabled={props.busy} onClick={props.onDelete}>
        {translate('Usuń wszędzie')}
      </button>
      <button type="button" onClick={props.onKeep}>
        {translate('Zachowaj')}
      </button>
    </div>
  );
}

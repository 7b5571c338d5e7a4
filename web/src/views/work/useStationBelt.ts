// The station belt of the work screen: what it shows, how it follows the
// operating settings without undoing what the operator is typing, sending
// it as the operating settings, and tuning the radio.
import { useCallback, useEffect, useRef, useState, type RefObject } from 'react';

import type { Run } from '../../bridge';
import type { SentReply } from '../../generated/records';
import type { Operation } from '../../hooks/useOperation';
import { setOperatingRequest } from '../../bridge/work';
import { useLatest } from '../../hooks/latest';
import { translate } from '../../i18n';
import { resolveBelt } from './equipment';
import { beltFromOperating, equipmentKey, operatingFromBelt, parseMhz, type Belt, type Operating } from './workLogic';
import type { TuneRequest } from './StationBelt';

export const APPLY_WAIT_MS = 400;
const ECHOES_KEPT = 16;

// The back end leaves false flags and empty lists out of the settings it
// answers, so the key reads a missing member as its default.
const operatingKey = (o: Operating | undefined) =>
  JSON.stringify([
    o?.band,
    o?.mode,
    o?.frequency_hz ?? null,
    o?.tx_pwr ?? '',
    o?.my_rig,
    o?.my_antenna,
    !!o?.antenna_manual,
    !!o?.antenna_custom,
    !!o?.rig_custom,
    o?.equipment ?? [],
  ]);

export function useStationBelt(
  operating: Operating | undefined,
  quiet: Run,
  areaRef: RefObject<HTMLElement | null>,
  perform: Operation<'busy'>['perform'],
  onSent: (reply: SentReply) => void,
) {
  const [belt, setBelt] = useState<Belt>(() => beltFromOperating(operating));
  const [beltHost, setBeltHost] = useState<HTMLElement | null>(null);
  const beltRef = useLatest(belt);
  const operatingRef = useLatest(operating);
  // Equipment keys of the settings this screen sent: their echo in the
  // snapshot must not undo what the operator typed meanwhile.
  const stationEchoes = useRef<string[]>([]);
  // Whole settings this screen sent: their echo carries nothing the belt
  // lacks, and a band picked since must stay.
  const wholeEchoes = useRef<string[]>([]);

  // The shell's belt slot exists only once the page has committed.
  useEffect(() => {
    // eslint-disable-next-line react-hooks/set-state-in-effect -- the slot is outside React's state
    setBeltHost(document.getElementById('station-belt'));
  }, []);

  // The belt follows the operating settings. It keeps its equipment when
  // the settings are the echo of its own or the operator is typing
  // equipment, and a typed frequency that reads as the new one stays.
  const opKey = operatingKey(operating);
  const seenKey = useRef(opKey);
  useEffect(() => {
    if (seenKey.current === opKey) return;
    seenKey.current = opKey;
    const current = operatingRef.current;
    const whole = wholeEchoes.current.indexOf(opKey);
    if (whole >= 0) {
      wholeEchoes.current.splice(0, whole + 1);
      const own = current ? stationEchoes.current.indexOf(equipmentKey(current)) : -1;
      if (own >= 0) stationEchoes.current.splice(own, 1);
      return;
    }
    let next = beltFromOperating(current);
    const echo = current ? stationEchoes.current.indexOf(equipmentKey(current)) : -1;
    if (echo >= 0) stationEchoes.current.splice(echo, 1);
    const typing = (document.activeElement as HTMLElement | null)?.closest?.('[data-equipment-edit]');
    const inScreen = typing && (areaRef.current?.contains(typing) || document.querySelector('.station-belt')?.contains(typing));
    if (echo >= 0 || inScreen) {
      const { rig, rigCustom, power, antenna, antennaManual, antennaCustom } = beltRef.current;
      next = resolveBelt(current, { ...next, rig, rigCustom, power, antenna, antennaManual, antennaCustom });
    }
    // Settings read before the operator's latest frequency was sent do not
    // take the field from under the typing hand; the band goes with it.
    const typed = beltRef.current.frequency;
    const typingFrequency = !!(document.activeElement as HTMLElement | null)?.closest?.('.belt-frequency');
    if (typed.trim() && typingFrequency) next = { ...next, frequency: typed, band: beltRef.current.band };
    else if (typed.trim() && parseMhz(typed) === (current?.frequency_hz ?? null)) next.frequency = typed;
    setBelt(next);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- follows new operating settings only
  }, [opKey]);

  // The belt against the operating settings: sends set_operating when they
  // differ and gives the operating settings to expect.
  const applyStation = useCallback(
    async (send: Run): Promise<Operating> => {
      const current = operatingRef.current;
      if (!current) throw new Error(translate('Dodaj profil pracy, żeby zacząć logować.'));
      const next = operatingFromBelt(current, beltRef.current);
      if (!next) return current;
      const key = equipmentKey(next);
      const wholeKey = operatingKey(next);
      stationEchoes.current.push(key);
      wholeEchoes.current.push(wholeKey);
      try {
        await send(setOperatingRequest(next), false);
      } catch (e) {
        const at = stationEchoes.current.lastIndexOf(key);
        if (at >= 0) stationEchoes.current.splice(at, 1);
        const wholeAt = wholeEchoes.current.lastIndexOf(wholeKey);
        if (wholeAt >= 0) wholeEchoes.current.splice(wholeAt, 1);
        throw e;
      }
      stationEchoes.current.splice(0, Math.max(0, stationEchoes.current.length - ECHOES_KEPT));
      wholeEchoes.current.splice(0, Math.max(0, wholeEchoes.current.length - ECHOES_KEPT));
      return next;
    },
    [beltRef, operatingRef],
  );

  // The radio's refusal shows here, and a tune rigctld has not confirmed
  // yet goes to onSent; the belt stays as it is.
  const tune = useCallback(
    (request: TuneRequest) => {
      void perform(async () => onSent(await quiet({ command: 'rig_tune', ...request }, false)));
    },
    [quiet, perform, onSent],
  );

  // A profile switch starts from its own settings: no echo is awaited.
  const forgetEchoes = () => {
    stationEchoes.current = [];
    wholeEchoes.current = [];
  };

  const differs = (() => {
    if (!operating) return false;
    try {
      return operatingFromBelt(operating, belt) !== null;
    } catch {
      return false;
    }
  })();

  return { belt, setBelt, beltRef, beltHost, applyStation, tune, forgetEchoes, differs };
}

// Automatic apply after a pause in belt changes.
export function useAutoApply(
  belt: Belt,
  differs: boolean,
  hold: { busy: boolean; stationCall: string; pending: unknown },
  applyStation: (send: Run) => Promise<Operating>,
  quiet: Run,
  perform: Operation<'busy'>['perform'],
) {
  const { busy, stationCall, pending } = hold;
  useEffect(() => {
    if (!differs || busy || !stationCall || pending) return;
    const timer = setTimeout(() => {
      void perform(() => applyStation(quiet));
    }, APPLY_WAIT_MS);
    return () => clearTimeout(timer);
  }, [belt, differs, busy, stationCall, pending, applyStation, quiet, perform]);
}

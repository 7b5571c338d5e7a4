// The belt's two reaches outside the radio: turning the rotator and the
// self-spot dialog, with their shortcuts.
import { useEffect, useState } from 'react';

import type { RotorView, SentReply } from '../../generated/records';
import type { PresetView } from '../../bridge/snapshot';
import type { Run } from '../../bridge';
import { matchesShortcut, SHORTCUTS } from '../../components/shortcuts';
import { useLatest } from '../../hooks/latest';
import type { Operation } from '../../hooks/useOperation';
import { antennaInEffect, beltResolution } from './equipment';
import { longPath, namesAntennas, rotorElsewhere, rotorUsable } from './rotorTile';
import { parseMhz, type Belt, type Operating } from './workLogic';
import { ownParks, selfSpotStart, type SelfSpotStart } from './selfSpot';

export function useRotorAndSelfSpot(p: {
  visible: boolean;
  operating: Operating | undefined;
  presets: readonly PresetView[];
  rotor: RotorView | undefined;
  belt: Belt;
  bearing: number | null;
  busy: boolean;
  quiet: Run;
  perform: Operation<'busy'>['perform'];
  // A turn rotctld has not confirmed yet.
  onSent?: (reply: SentReply) => void;
}) {
  const { operating, rotor, belt } = p;
  const antenna = antennaInEffect(belt, beltResolution(operating, belt));
  const elsewhere = rotorElsewhere(rotor, antenna, namesAntennas([operating, ...p.presets.map((x) => x.operating)]));
  const parks = ownParks(operating);
  const [spotStart, setSpotStart] = useState<SelfSpotStart | null>(null);

  const turn = (bearing: number) => {
    void p.perform(async () => {
      const reply = await p.quiet({ command: 'rotor_turn', bearing }, false);
      p.onSent?.(reply);
    });
  };
  const stop = () => {
    void p.perform(() => p.quiet({ command: 'rotor_stop' }, false));
  };
  const openSpot = () => {
    const hz = belt.frequency.trim() ? parseMhz(belt.frequency) : null;
    setSpotStart(selfSpotStart(operating, { frequencyHz: hz, mode: belt.mode }, parks));
  };

  const state = useLatest({ visible: p.visible, elsewhere, rotor, bearing: p.bearing, parks, spotStart, busy: p.busy, turn, openSpot });
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const s = state.current;
      if (e.defaultPrevented || !s.visible) return;
      const short = matchesShortcut(e, SHORTCUTS.rotorShort);
      const long = matchesShortcut(e, SHORTCUTS.rotorLong);
      if ((short || long) && s.rotor?.preferences?.enabled && rotorUsable(s.rotor, s.elsewhere) && s.bearing !== null) {
        e.preventDefault();
        const bearing = Math.round(s.bearing) % 360;
        s.turn(short ? bearing : longPath(bearing));
      } else if (matchesShortcut(e, SHORTCUTS.selfSpot) && s.parks.length > 0 && !s.spotStart && !s.busy) {
        e.preventDefault();
        s.openSpot();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [state]);

  return {
    rotor: rotor?.preferences?.enabled ? { rotor, elsewhere, bearing: p.bearing, onTurn: turn, onStop: stop } : null,
    parks,
    spotStart,
    openSpot,
    closeSpot: () => setSpotStart(null),
  };
}

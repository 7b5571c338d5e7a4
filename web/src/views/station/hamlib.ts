// What the radio and rotator sections share: the Hamlib model list (read
// once per tool for the life of the page), the serial speeds, local hosts
// and the model search.
import { useCallback, useEffect, useState } from 'react';

import { desktopRequest } from '../../bridge';
import type { HamlibModel, HamlibModelsReply, Launch, RigView } from '../../generated/records';
import { useLatestOperation } from '../../hooks/useOperation';
import { translate } from '../../i18n';

export type Tool = 'rig' | 'rotor';
export type { HamlibModel };
export type HamlibModels = HamlibModelsReply;
export type DaemonStatus = RigView['daemon'];

export const SERIAL_SPEEDS = [0, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200] as const;
export const speedLabel = (speed: number) => (speed === 0 ? translate('domyślna') : `${speed} bd`);

export const LOCAL_HOSTS = ['', '127.0.0.1', 'localhost', '::1', '[::1]'];
export const isLocalHost = (host: string) => LOCAL_HOSTS.includes(host.trim().toLowerCase());

const shared = new Map<Tool, Promise<HamlibModels>>();

export function useHamlibModels(tool: Tool) {
  const [models, setModels] = useState<HamlibModels | null>(null);
  // A failure stays shown until a list comes in.
  const { error: failure, setError: setFailure, load, drop } = useLatestOperation<HamlibModels>();
  const [round, setRound] = useState(0);
  useEffect(() => {
    let asked = shared.get(tool);
    if (!asked) {
      asked = desktopRequest({ command: 'hamlib_models', tool });
      shared.set(tool, asked);
      asked.catch(() => shared.delete(tool));
    }
    const answer = asked;
    void load(
      () => answer,
      (list) => {
        setModels(list);
        setFailure('');
      },
      { idle: true, keepError: true },
    );
    return drop;
  }, [tool, round, load, drop, setFailure]);
  const reload = useCallback(() => {
    shared.delete(tool);
    setRound((r) => r + 1);
  }, [tool]);
  return { models, failure, reload };
}

export function forgetHamlibModelsForTest() {
  shared.clear();
}

// "Hamlib 4.5.4": the word Hamlib and the version after it, if any.
export function versionWord(version: string | null | undefined): string {
  const m = /Hamlib\s+(\S+)/i.exec(version ?? '');
  return m ? `Hamlib ${m[1]}` : 'Hamlib';
}

// Every word of the search in maker, name and number; the first 8.
export function searchModels(models: readonly HamlibModel[], search: string): HamlibModel[] {
  const words = search.toLowerCase().split(/\s+/).filter(Boolean);
  if (words.length === 0) return [];
  return models
    .filter((m) => {
      const text = `${m.maker} ${m.name} ${m.id}`.toLowerCase();
      return words.every((w) => text.includes(w));
    })
    .slice(0, 8);
}

// The daemon's problem: none while Hamlib is missing; its message while
// the device is not connected, else the status error.
export function daemonProblem(daemon: DaemonStatus | undefined, connected: boolean, error: string | null | undefined) {
  if (!daemon || daemon.state === 'missing') return null;
  return (connected ? error : daemon.message) || null;
}

// "/dev/ttyUSB0" shows as "USB0"; "/dev/cu.usbserial" as "usbserial".
export const shortDevice = (device: string) => device.replace(/^\/dev\//, '').replace(/^(cu\.|tty)/, '');

export const emptyLaunch = (): Launch => ({ enabled: true, model: 0, device: '', speed: 0 });
export const launchReady = (launch: Launch | null | undefined) => !!launch && launch.model > 0 && launch.device.trim() !== '';

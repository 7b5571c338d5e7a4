// The "Radio and programs" sections of the settings screen: the radios over
// CAT, the antenna rotator and the digital-mode program's listener, each
// while the snapshot carries its data.
import type { ReactNode } from 'react';

import type { Snapshot } from '../../bridge/snapshot';
import { translate } from '../../i18n';
import { RigSettings } from './RigSettings';
import { RotorSettings } from './RotorSettings';
import { WsjtxSettings } from './WsjtxSettings';
import './station.css';

interface StationSection {
  id: string;
  title: string;
  body: ReactNode;
}

export function stationSections(data: Snapshot, busy: boolean): StationSection[] {
  const sections: StationSection[] = [];
  if (data.rig) {
    sections.push({ id: 'settings-rig', title: 'Radio · CAT', body: <RigSettings data={data} rig={data.rig} busy={busy} /> });
  }
  if (data.rotor) {
    sections.push({
      id: 'settings-rotor',
      title: translate('Rotor anteny'),
      body: <RotorSettings data={data} rotor={data.rotor} busy={busy} />,
    });
  }
  sections.push({
    id: 'settings-wsjtx',
    title: 'WSJT-X · JTDX · MSHV',
    body: <WsjtxSettings wsjtx={data.wsjtx} busy={busy} />,
  });
  return sections;
}

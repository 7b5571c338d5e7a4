// The "Radio and programs" group of the settings screen: the radios over
// CAT, the antenna rotator and the digital-mode program's listener, shown
// while a logbook is ready.
import type { ReactNode } from 'react';

import type { Run } from '../../bridge';
import type { Snapshot } from '../../bridge/snapshot';
import { translate } from '../../i18n';
import { RigSettings } from './RigSettings';
import { RotorSettings } from './RotorSettings';
import { WsjtxSettings } from './WsjtxSettings';
import './station.css';

function Section(props: { id: string; title: string; children: ReactNode }) {
  return (
    <section id={props.id} className="panel tools-page" aria-labelledby={`${props.id}-heading`}>
      <h2 id={`${props.id}-heading`}>{props.title}</h2>
      {props.children}
    </section>
  );
}

export function StationControlSettings(props: { data: Snapshot; busy: boolean; run: Run; quiet: Run }) {
  const { data, busy, run, quiet } = props;
  return (
    <div className="settings-group station-control">
      <p className="settings-group-title">{translate('Radio i programy')}</p>
      {data.rig && (
        <Section id="settings-rig" title="Radio · CAT">
          <RigSettings data={data} rig={data.rig} busy={busy} run={run} />
        </Section>
      )}
      {data.rotor && (
        <Section id="settings-rotor" title={translate('Rotor anteny')}>
          <RotorSettings data={data} rotor={data.rotor} busy={busy} run={run} quiet={quiet} />
        </Section>
      )}
      <Section id="settings-wsjtx" title="WSJT-X · JTDX · MSHV">
        <WsjtxSettings wsjtx={data.wsjtx} busy={busy} run={run} />
      </Section>
    </div>
  );
}

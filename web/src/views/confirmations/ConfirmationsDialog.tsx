// The confirmations dialog: marking by hand and the confirmation services'
// tabs. It keeps no logbook data: every action is a request, and what it
// shows is forgotten when it closes.
import { useState } from 'react';

import type { QsoView, Run } from '../../bridge';
import type { ContactSelection } from '../../generated/records';
import { ModalDialog } from '../../components/ModalDialog';
import { ScreenPlaceholder } from '../../components/ScreenPlaceholder';
import { translate } from '../../i18n';
import { EqslCard } from './EqslCard';
import { LotwCard } from './LotwCard';
import type { ConfirmationScope, ConfirmationsTab, ServiceTab } from './props';
import { dialogTitle, firstTab, offeredTabs, storeTab, storedTab, tabLabel } from './tabs';

export interface ConfirmationsDialogProps {
  rows: readonly QsoView[];
  scope?: { selection: ContactSelection; count: number };
  start?: ServiceTab;
  run: Run;
  busy: boolean;
  listener: boolean;
  onSettings: () => void;
  onClose: () => void;
}

export function ConfirmationsDialog(props: ConfirmationsDialogProps) {
  const scoped = !!props.scope;
  const tabs = offeredTabs(scoped, props.listener);
  const [tab, setTab] = useState<ConfirmationsTab>(() => firstTab(scoped, props.listener, props.start, storedTab()));
  const scope: ConfirmationScope | undefined = props.scope && {
    ...props.scope,
    ids: 'ids' in props.scope.selection ? props.scope.selection.ids : [],
  };
  const choose = (next: ConfirmationsTab) => {
    setTab(next);
    storeTab(next);
  };
  const tabProps = { scope, run: props.run, onSettings: props.onSettings };

  return (
    <ModalDialog
      title={dialogTitle(props.rows.length > 0, scoped)}
      className="confirmation-modal"
      onClose={() => !props.busy && props.onClose()}
    >
      <div className="view-tabs" role="tablist" aria-label={translate('Potwierdzenia')}>
        {tabs.map((t) => (
          <button
            key={t}
            type="button"
            role="tab"
            aria-selected={tab === t}
            className={`tab${tab === t ? ' active' : ''}`}
            onClick={() => choose(t)}
          >
            {tabLabel(t)}
          </button>
        ))}
      </div>
      {tab === 'lotw' && <LotwCard {...tabProps} />}
      {tab === 'eqsl' && <EqslCard {...tabProps} />}
      {(tab === 'manual' || tab === 'qrz') && <ScreenPlaceholder />}
    </ModalDialog>
  );
}

// The confirmations dialog: marking by hand, the confirmation services'
// tabs and QSL files. It keeps no logbook data: every action is a request,
// and what it shows is forgotten when it closes.
import { useState } from 'react';

import type { QsoView } from '../../bridge';
import { useRun } from '../../hooks/shell';
import type { ContactSelection } from '../../generated/records';
import { ModalDialog } from '../../components/ModalDialog';
import { formatNumber, translate } from '../../i18n';
import { EqslCard } from './EqslCard';
import { ownCallsigns, rowCallsigns, rowLine } from './forms';
import { LotwCard } from './LotwCard';
import { ManualMarkCard } from './ManualMarkCard';
import type { ConfirmationScope, ConfirmationsTab, ServiceTab } from './props';
import { QrzCard } from './QrzCard';
import { QslFileTab, useQslFile } from './QslFileTab';
import { dialogTitle, firstTab, offeredTabs, storeTab, storedTab, tabLabel } from './tabs';
import './confirmations.css';

export interface ConfirmationsRequest {
  rows: readonly QsoView[];
  scope?: { selection: ContactSelection; count: number };
  start?: ServiceTab;
}

export interface ConfirmationsDialogProps extends ConfirmationsRequest {
  busy: boolean;
  listener: boolean;
  onSettings: () => void;
  onClose: () => void;
}

export function ConfirmationsDialog(props: ConfirmationsDialogProps) {
  const scoped = !!props.scope;
  const tabs = offeredTabs(scoped, props.listener);
  const [tab, setTab] = useState<ConfirmationsTab>(() => firstTab(scoped, props.listener, props.start, storedTab()));
  const [notice, setNotice] = useState('');
  const [error, setError] = useState('');
  const run = useRun();
  const file = useQslFile(run, (e, n) => {
    setError(e);
    setNotice(n);
  });
  const scope: ConfirmationScope | undefined = props.scope && {
    ...props.scope,
    ids: 'ids' in props.scope.selection ? props.scope.selection.ids : [],
  };
  const choose = (next: ConfirmationsTab) => {
    setTab(next);
    setNotice('');
    setError('');
    storeTab(next);
  };
  const tabProps = { scope, onSettings: props.onSettings };

  return (
    <ModalDialog title={dialogTitle(props.rows.length > 0, scoped)} className="confirmation-modal" onClose={() => !props.busy && props.onClose()}>
      <Heading rows={props.rows} scope={scope} />
      <div className="view-tabs" role="tablist" aria-label={translate('Potwierdzenia')}>
        {tabs.map((t) => (
          <button
            key={t}
            type="button"
            role="tab"
            aria-selected={tab === t}
            className={`tab${tab === t ? ' active' : ''}`}
            disabled={file.busy}
            onClick={() => choose(t)}
          >
            {tabLabel(t)}
          </button>
        ))}
      </div>
      {props.listener && (
        <p className="hint">
          {translate('Nasłuch potwierdza karta QSL albo eQSL. LoTW, Logbook QRZ i plik QSL z korvalea potwierdzają tylko łączności dwustronne.')}
        </p>
      )}
      {file.busy && <p role="status">{translate('Przetwarzanie pliku…')}</p>}
      {notice && <p role="status">{notice}</p>}
      {error && (
        <p className="error" role="alert">
          {error}
        </p>
      )}
      <div role="tabpanel" aria-label={tabLabel(tab)}>
        {tab === 'manual' && scope && <ManualMarkCard scope={scope} onNotice={setNotice} />}
        {tab === 'lotw' && <LotwCard {...tabProps} />}
        {tab === 'eqsl' && <EqslCard {...tabProps} />}
        {tab === 'qrz' && <QrzCard {...tabProps} ownCalls={ownCallsigns(props.rows)} />}
        {tab === 'file' && <QslFileTab rows={props.rows} scope={scope} state={file} />}
      </div>
    </ModalDialog>
  );
}

function Heading(props: { rows: readonly QsoView[]; scope?: ConfirmationScope }) {
  if (props.scope && 'filter' in props.scope.selection) {
    return <p className="confirmation-scope">{translate('Wybrane QSO: {0} — wszystkie w filtrze', { 0: formatNumber(props.scope.count) })}</p>;
  }
  if (props.rows.length === 0) return null;
  return (
    <details className="confirmation-scope">
      <summary>
        {translate('Wybrane QSO:')} {formatNumber(props.rows.length)} · {rowCallsigns(props.rows).join(', ')}
      </summary>
      <ul className="mono">
        {props.rows.map((row) => (
          <li key={row.id}>{rowLine(row)}</li>
        ))}
      </ul>
    </details>
  );
}

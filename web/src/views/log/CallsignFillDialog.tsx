// Fills the country and zone fields of contacts that lack them from their
// callsigns, with the back end's progress while it signs and stores them.
import { useState } from 'react';

import { desktopRequest } from '../../bridge';
import { ModalDialog } from '../../components/ModalDialog';
import type { CallsignSurvey } from '../../generated/records';
import { useOperation } from '../../hooks/useOperation';
import { formatNumber, plural, translate } from '../../i18n';
import { ChangeProgressBar, useChangeProgress } from './progress';

export function CallsignFillDialog(props: { survey: CallsignSurvey; onClose: (changed: boolean) => void }) {
  const { survey } = props;
  const { busy, error, perform } = useOperation();
  const [corrected, setCorrected] = useState<number | null>(null);
  const { progress, bar, reset } = useChangeProgress();
  const zones = Math.max(survey.fields?.CQZ ?? 0, survey.fields?.ITUZ ?? 0);

  const close = () => {
    if (!busy) props.onClose(corrected !== null);
  };

  const fill = async () => {
    reset();
    await perform(async () => {
      const reply = await desktopRequest({ command: 'fill_from_callsigns' });
      setCorrected(reply.corrected);
    });
  };

  return (
    <ModalDialog title={translate('Uzupełnij kraj i strefy ze znaku')} onClose={close} className="fill-dialog">
      <p>
        {translate(
          '{0} nie ma kraju (pola DXCC). Kraj, kontynent i strefy wylicza się ze znaku; bez kraju zostają np. stacje /MM — statek nie leży w żadnym kraju.',
          { 0: plural(survey.without_entity, 'łączność', 'łączności', 'łączności') },
        )}
      </p>
      <dl className="facts">
        <div>
          <dt>{translate('Dostanie kraj')}</dt>
          <dd>{formatNumber(survey.entities)}</dd>
        </div>
        <div>
          <dt>{translate('Dostanie strefy CQ i ITU')}</dt>
          <dd>{formatNumber(zones)}</dd>
        </div>
        <div>
          <dt>{translate('Zostaje bez kraju')}</dt>
          <dd>{formatNumber(survey.unplaced)}</dd>
        </div>
      </dl>
      <p className="hint">
        {translate(
          'Tylko puste pola: kraj i strefy z pliku, z QRZ i wpisane ręcznie zostają. Każda łączność dostaje zwykłą poprawkę, widoczną w historii i na innych urządzeniach. Strefy ze znaku to przybliżenie — w USA, Kanadzie czy Rosji znak nie mówi, gdzie mieszka operator.',
        )}
      </p>
      <p className="hint">{translate('Dane krajów: tabela prefiksów cty.csv z {0}.', { 0: survey.version })}</p>
      {error && (
        <p className="page-message error" role="alert">
          {error}
        </p>
      )}
      {corrected !== null ? (
        <div className="modal-actions">
          <p role="status">{translate('Uzupełniono {0}.', { 0: plural(corrected, 'łączność', 'łączności', 'łączności') })}</p>
          <button type="button" className="primary" onClick={() => props.onClose(true)}>
            {translate('Gotowe')}
          </button>
        </div>
      ) : busy ? (
        <ChangeProgressBar progress={progress} bar={bar} />
      ) : (
        <div className="modal-actions">
          <button type="button" onClick={close}>
            {translate('Anuluj')}
          </button>
          <button type="button" className="primary" disabled={survey.completed === 0} onClick={() => void fill()}>
            {translate('Uzupełnij {0}', { 0: plural(survey.completed, 'łączność', 'łączności', 'łączności') })}
          </button>
        </div>
      )}
    </ModalDialog>
  );
}

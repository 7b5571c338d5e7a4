// Who signed a program, or that nobody did.
import { translate } from '../../i18n';
import type { Program } from './programs';

export function ProgramAuthorFacts(props: { program: Pick<Program, 'rules' | 'signed'> }) {
  const { signed, rules } = props.program;
  if (!signed) {
    return <p className="hint">{translate('Definicja bez podpisu — pola można włączyć dopiero po wgraniu podpisanej wersji autora.')}</p>;
  }
  return (
    <>
      <dl className="facts">
        <div>
          <dt>{translate('Podpis')}</dt>
          <dd className="green">{translate('✓ Poprawny')}</dd>
        </div>
        <div>
          <dt>{translate('Identyfikator')}</dt>
          <dd>{rules.id}</dd>
        </div>
        <div>
          <dt>{translate('Klucz autora')}</dt>
          <dd className="mono">{signed.signer}</dd>
        </div>
      </dl>
      <p className="hint">{translate('Podpis potwierdza autora i nienaruszoną treść — nie jest zaliczeniem dyplomu.')}</p>
    </>
  );
}

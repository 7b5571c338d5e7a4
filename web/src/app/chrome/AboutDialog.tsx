// About korvale: what it is, where to find it, and its version.
import type { UpdateStatus } from '../../bridge/snapshot';
import { openDownloadPage, openMail, openSite } from '../../bridge';
import { BrandMark } from '../../components/Brand';
import { ModalDialog } from '../../components/ModalDialog';
import { translate } from '../../i18n';
import { appVersion, buildLabel } from '../../views/shared/version';

export function AboutDialog(props: { updateStatus: UpdateStatus | null; onClose: () => void }) {
  const ignore = () => {};
  return (
    <ModalDialog title={translate('O korvalecie')} onClose={props.onClose} className="about">
      <BrandMark lying />
      <p className="about-slogan">Your log is yours.</p>
      <p>{translate('Nowoczesny dziennik krótkofalarski, który należy do Ciebie.')}</p>
      <dl className="about-facts">
        <dt>{translate('Na Twoich urządzeniach')}</dt>
        <dd>{translate('Dziennik jest zapisany lokalnie, nie w cudzej chmurze.')}</dd>
        <dt>{translate('Bez konta')}</dt>
        <dd>{translate('Komputery łączą się ze sobą bezpośrednio.')}</dd>
      </dl>
      <p className="about-links">
        <button type="button" className="link" onClick={() => openSite().catch(ignore)}>
          {translate('Strona korvale')}
        </button>
        <button type="button" className="link" onClick={() => openMail().catch(ignore)}>
          {translate('Napisz do nas')}
        </button>
      </p>
      <footer className="about-footer hint">
        {translate('Wersja')} {appVersion}
        {props.updateStatus?.newer && (
          <>
            {' '}
            <button type="button" className="link" onClick={() => openDownloadPage().catch(ignore)}>
              {translate('· dostępna {0}', { 0: props.updateStatus.latest ?? '' })}
            </button>
          </>
        )}
        {buildLabel && ` ${translate('· testowa')} ${buildLabel}`}
        <br />
        {translate('Zrobione przez krótkofalowców dla krótkofalowców.')} 73!
      </footer>
    </ModalDialog>
  );
}

// The page heading: the screen's title (hidden on the work screen and the
// programs), the way back from the trash and the exports, and the page's
// error and success messages.
import { PageMessage } from '../components/PageMessage';
import { translate } from '../i18n';
import { screenSubtitle, screenTitle } from './screens';
import type { Navigation } from './useNavigation';
import type { SnapshotRunner } from './useSnapshotRunner';

export function PageHeading({ runner, nav }: { runner: SnapshotRunner; nav: Navigation }) {
  const { snapshot, error, setError, success, setSuccess, refreshShown } = runner;
  const { screen, navigate } = nav;
  const hasCollection = !!snapshot?.collection;
  const quietHeading = screen === 'praca' && hasCollection;
  const subtitle = screenSubtitle(screen);
  const messages = (
    <>
      {error && (
        <PageMessage
          tone="error"
          action={
            <button type="button" onClick={() => void refreshShown(true)}>
              {translate('Sprawdź ponownie')}
            </button>
          }
          onClose={() => setError('')}
        >
          <span>{error}</span>
        </PageMessage>
      )}
      {success && (
        <PageMessage tone="success" onClose={() => setSuccess('')}>
          <span>{success}</span>
        </PageMessage>
      )}
    </>
  );

  return screen === 'programs' ? (
    <>
      <h1 className="visually-hidden">{screenTitle(screen)}</h1>
      {error && (
        <PageMessage
          tone="error"
          action={
            <button type="button" onClick={() => void refreshShown()}>
              {translate('Sprawdź ponownie')}
            </button>
          }
        >
          <strong>{translate('Nie udało się wykonać operacji')}</strong> <span>{error}</span>
        </PageMessage>
      )}
      {success && <PageMessage tone="success">{success}</PageMessage>}
    </>
  ) : quietHeading ? (
    <div className="page-heading quiet">
      <h1 className="visually-hidden">{screenTitle(screen)}</h1>
      {messages}
    </div>
  ) : (
    <div className="page-heading">
      {snapshot?.device && (
        <div className="title-row">
          {(screen === 'trash' || screen === 'export') && (
            <button type="button" className="quiet back" onClick={() => navigate('dziennik')}>
              {translate('← Dziennik')}
            </button>
          )}
          <h1>{screenTitle(screen)}</h1>
          {subtitle && <p className="hint subtitle">{subtitle}</p>}
        </div>
      )}
      {messages}
    </div>
  );
}

// The stand-in for the screens that come later.
import { translate } from '../i18n';

export function ScreenPlaceholder() {
  return (
    <section className="panel placeholder">
      <p className="hint">{translate('Ten widok nie jest jeszcze dostępny w tej wersji.')}</p>
    </section>
  );
}

// The side navigation: the brand, then the screens with their shortcuts.
import { BrandMark } from '../../components/Brand';
import { Icon } from '../../components/Icon';
import { screenShortcutKeys, screenTitle, type Screen } from '../screens';
import { shortcutLabel } from '../../components/shortcuts';
import { translate } from '../../i18n';

const UPPER: readonly Screen[] = ['praca', 'dziennik', 'programs', 'spoty'];
const LOWER: readonly Screen[] = ['devices', 'conflicts', 'settings'];

export function SideNav(props: { current: Screen; waiting: number; onNavigate: (s: Screen) => void }) {
  const item = (screen: Screen) => {
    const digit = screenShortcutKeys.indexOf(screen);
    const title = screenTitle(screen);
    const tooltip = digit >= 0 ? `${title} · ${shortcutLabel({ key: String(digit + 1) })}` : title;
    const lit = props.current === screen;
    return (
      <button
        key={screen}
        type="button"
        className={lit ? 'side-item active' : 'side-item'}
        aria-current={lit ? 'page' : undefined}
        title={tooltip}
        data-screen={screen}
        onClick={() => props.onNavigate(screen)}
      >
        <Icon name={screen} />
        <span>{title}</span>
        {screen === 'conflicts' && props.waiting > 0 && (
          <span className="side-dot" role="status" aria-label={translate('{0} czeka', { 0: props.waiting })} />
        )}
      </button>
    );
  };
  return (
    <nav className="side-nav" aria-label={translate('Główna nawigacja')}>
      <BrandMark />
      {UPPER.map(item)}
      <div className="side-spacer" />
      {LOWER.map(item)}
    </nav>
  );
}

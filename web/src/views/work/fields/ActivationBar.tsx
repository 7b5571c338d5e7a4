// The activation counters in the belt: today's contacts from each own
// reference, with a bar towards the program's target when it has one.
import { translate } from '../../../i18n';
import type { ActivationEntry } from './marks';

export function ActivationBar(props: { entries: readonly ActivationEntry[] }) {
  if (props.entries.length === 0) return null;
  const title = translate('Łączności z tej referencji dziś (UTC)');
  return (
    <div className="activation-bar" role="group" aria-label={translate('Liczniki aktywacji')}>
      {props.entries.map((e) => (
        <div key={e.key} className={`activation${e.done ? ' done' : ''}`} title={title}>
          <span className="activation-code mono">{e.label}</span>
          {e.fill !== null && (
            <span className="activation-track" aria-hidden="true">
              <span className="activation-fill" style={{ width: `${e.fill}%` }} />
            </span>
          )}
          <span className="activation-count">
            <strong className="mono">{e.target !== null ? `${e.count}/${e.target}` : e.count}</strong> {translate('QSO dziś')}
          </span>
        </div>
      ))}
    </div>
  );
}

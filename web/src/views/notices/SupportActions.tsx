// Support the project, or recommend it with a message copied to the
// clipboard.
import { useEffect, useState } from 'react';

import { openSupport } from '../../bridge';
import { Icon } from '../../components/Icon';
import { translate } from '../../i18n';

export const productAddress = 'https://korvale.org';

export const recommendationText = () => `${translate('Sprawdź korvale — bezpłatny dziennik krótkofalarski.')} ${productAddress}`;

export function SupportActions(props: { onSupport?: () => void }) {
  const [copied, setCopied] = useState(false);
  const [refused, setRefused] = useState(false);

  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), 2000);
    return () => clearTimeout(timer);
  }, [copied]);

  const recommend = async () => {
    try {
      await navigator.clipboard.writeText(recommendationText());
      setCopied(true);
    } catch {
      setRefused(true);
    }
  };

  return (
    <div className="support-actions">
      <button
        type="button"
        onClick={() =>
          openSupport()
            .catch(() => {})
            .then(() => props.onSupport?.())
        }
      >
        <Icon name="heart" /> {translate('Wesprzyj')}
      </button>
      <button type="button" title={translate('Kopiuje wiadomość z linkiem do strony korvale.')} onClick={() => void recommend()}>
        {copied ? <Icon name="check" /> : null} {translate('Poleć')}
      </button>
      <span className="visually-hidden" aria-live="polite">
        {copied ? translate('Skopiowano wiadomość z linkiem.') : ''}
      </span>
      {refused && (
        <input
          readOnly
          autoFocus
          aria-label={translate('Wiadomość z linkiem do korvale')}
          value={recommendationText()}
          onFocus={(e) => e.currentTarget.select()}
        />
      )}
    </div>
  );
}

// The relay that carries the Internet route when no direct connection gets
// through. It can change only while that route is not running.
import { useState, type FormEvent } from 'react';

import { useRun } from '../../hooks/shell';
import type { Snapshot } from '../../bridge/snapshot';
import { translate } from '../../i18n';

export const RELAY_EXAMPLE = 'https://relay.example.org:22067/';

export function RelaySetting(props: { data: Snapshot; busy: boolean }) {
  const { data, busy } = props;
  const run = useRun();
  const [text, setText] = useState('');
  // Without a relay of its own the route tries direct connections only.
  const relayName = data.relay ?? translate('brak — tylko połączenia bezpośrednie');
  const save = (url: string | null) =>
    run({ command: 'relay', url }).then(
      () => true,
      () => false,
    );

  if (data.relay_locked) {
    return (
      <p className="relay-setting">
        {translate('Serwer pośredniczący:')} <code>{relayName}</code>
        {translate('. Aby go zmienić, wyłącz Internet.')}
      </p>
    );
  }
  const submit = (e: FormEvent) => {
    e.preventDefault();
    const url = text.trim();
    void save(url === '' ? null : url).then((saved) => saved && setText(''));
  };
  return (
    <form className="relay-setting" onSubmit={submit}>
      <label className="field">
        <span>{translate('Serwer pośredniczący')}</span>
        <input
          className="mono"
          aria-label={translate('Adres przekaźnika')}
          placeholder={data.relay ?? RELAY_EXAMPLE}
          value={text}
          spellCheck={false}
          onChange={(e) => setText(e.target.value)}
        />
      </label>
      <div className="pairing-actions">
        <button type="submit" disabled={busy}>
          {translate('Zapisz')}
        </button>
        {data.relay && (
          <button
            type="button"
            disabled={busy}
            onClick={() => {
              setText('');
              void save(null);
            }}
          >
            {translate('Przywróć domyślny')}
          </button>
        )}
      </div>
      <p className="hint">
        {translate('Teraz:')} <code>{relayName}</code>
        {translate('. Przenosi zaszyfrowane dane, ale widzi adresy IP.')}
      </p>
    </form>
  );
}

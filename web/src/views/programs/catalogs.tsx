// Loading a reference catalog from a file, and the installed catalog of a
// program.
import { useEffect, useId, useRef, useState } from 'react';

import { useRun } from '../../hooks/shell';
import { useOperation } from '../../hooks/useOperation';
import { formatNumber, plural, translate } from '../../i18n';
import { resetCatalogCodeLengths } from '../shared/catalogs';
import type { Summary } from '../../generated/records';
import { CATALOG_FILE_LIMIT } from './programs';

export interface CatalogStatus {
  text: string;
  bad: boolean;
}

export function CatalogPicker(props: {
  busy: boolean;
  label: string;
  icon?: boolean;
  onStatus?: (status: CatalogStatus) => void;
  onInstalled?: () => void;
}) {
  const run = useRun();
  const input = useRef<HTMLInputElement>(null);
  const inputId = useId();
  const { busy: loading, perform } = useOperation();
  const [ownStatus, setOwnStatus] = useState<CatalogStatus | null>(null);
  const report = (status: CatalogStatus) => (props.onStatus ? props.onStatus(status) : setOwnStatus(status));

  const pick = async (file: File | undefined) => {
    if (input.current) input.current.value = '';
    if (!file) return;
    if (file.size > CATALOG_FILE_LIMIT) {
      report({ text: translate('Plik katalogu jest za duży. Maksymalny rozmiar to 16 MiB.'), bad: true });
      return;
    }
    let text: string;
    try {
      text = await file.text();
    } catch {
      report({ text: translate('Nie udało się odczytać pliku katalogu.'), bad: true });
      return;
    }
    await perform(
      async () => {
        const reply = await run({ command: 'install_catalog', text }, false);
        report({
          text: translate('Wgrano „{0}”: {1}.', { 0: reply.name, 1: plural(reply.entries, 'pozycja', 'pozycje', 'pozycji') }),
          bad: false,
        });
        resetCatalogCodeLengths();
        props.onInstalled?.();
      },
      { report: (text) => report({ text, bad: true }) },
    );
  };

  const tip = loading ? 'Wgrywanie katalogu…' : props.label;
  return (
    <span className="catalog-picker">
      <input
        ref={input}
        id={inputId}
        type="file"
        className="visually-hidden"
        tabIndex={-1}
        accept=".yaml,.yml,.json"
        aria-label={translate('Plik katalogu (.yaml lub .json)')}
        onChange={(e) => void pick(e.currentTarget.files?.[0])}
      />
      <button
        type="button"
        className={props.icon ? 'icon-button' : undefined}
        title={props.icon ? tip : undefined}
        aria-label={props.icon ? tip : undefined}
        disabled={props.busy || loading}
        onClick={() => input.current?.click()}
      >
        {props.icon ? <CatalogIcon /> : loading ? translate('Wgrywanie…') : props.label}
      </button>
      {!props.onStatus && ownStatus && (
        <span className={ownStatus.bad ? 'status bad' : 'status'} role={ownStatus.bad ? 'alert' : 'status'}>
          {ownStatus.text}
        </span>
      )}
    </span>
  );
}

function CatalogIcon() {
  return (
    <svg className="icon" width="18" height="18" viewBox="0 0 24 24" aria-hidden="true" focusable="false">
      <path
        d="M5 4h10l4 4v12H5zM15 4v4h4M8 12h8M8 16h5"
        fill="none"
        stroke="currentColor"
        strokeWidth="1.6"
        strokeLinecap="round"
        strokeLinejoin="round"
      />
    </svg>
  );
}

export function CatalogFacts(props: { program: string; revision: number }) {
  const [catalog, setCatalog] = useState<Summary | null | undefined>(undefined);
  const { program, revision } = props;
  const run = useRun();
  useEffect(() => {
    let gone = false;
    run({ command: 'catalogs' }).then(
      (list) => {
        if (gone) return;
        const rows = Array.isArray(list) ? list : [];
        setCatalog(rows.find((c) => c.program?.toUpperCase() === program.toUpperCase()) ?? null);
      },
      () => !gone && setCatalog(null),
    );
    return () => {
      gone = true;
    };
  }, [program, run, revision]);

  if (catalog === undefined) return null;
  return (
    <section className="catalog-facts">
      <h3>{translate('Katalog referencji')}</h3>
      {catalog ? (
        <dl className="facts">
          <div>
            <dt>{translate('Katalog')}</dt>
            <dd>{catalog.name}</dd>
          </div>
          <div>
            <dt>{translate('Pozycje')}</dt>
            <dd>
              {formatNumber(catalog.entries - (catalog.retired ?? 0))}
              {(catalog.retired ?? 0) > 0 && ` ${translate('· wycofane:')} ${formatNumber(catalog.retired ?? 0)}`}
            </dd>
          </div>
          {catalog.source && (
            <div>
              <dt>{translate('Źródło')}</dt>
              <dd>{catalog.source}</dd>
            </div>
          )}
        </dl>
      ) : (
        <p className="hint">
          {translate('Nie wgrano katalogu — bez niego nie widać, czego brakuje. Wgrasz go ikoną katalogu w prawym górnym rogu.')}
        </p>
      )}
    </section>
  );
}

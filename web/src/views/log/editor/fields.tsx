// The building blocks of the contact editor's form: a labelled input marked
// when a fact it shows is among the changes, inputs on the contact's own
// members and on its ADIF fields, the country pair, the reference slots and
// the sections that open and close.
import type { ReactNode } from 'react';

import { translate } from '../../../i18n';
import { entityName } from '../../shared/countries';
import type { Section } from '../facts';
import type { Collapsible, QsoEditorState } from './useQsoEditor';

type Member = 'call' | 'rst_sent' | 'rst_rcvd' | 'gridsquare' | 'station_callsign' | 'operator' | 'my_gridsquare';

export function fieldKit(editor: QsoEditorState, compact: boolean) {
  const { copy, changedKeys, set, setFields, isOpen, toggle } = editor;
  const fields = copy.fields ?? {};
  const field = (name: string) => fields[name] ?? '';

  const marked = (keys: readonly string[]) => keys.some((k) => changedKeys.has(k));
  const key = (section: Section, label: string) => `${section}:${translate(label)}`;

  // A labelled input, marked when a fact it shows is among the changes.
  const edit = (label: string, facts: readonly string[], input: ReactNode, wide = false) => (
    <label className={`edit-field${wide ? ' wide' : ''}${marked(facts) ? ' is-changed' : ''}`}>
      <span>{label}</span>
      {input}
    </label>
  );

  const textField = (
    label: string,
    section: Section,
    name: string,
    extra: { maxLength?: number; transform?: (v: string) => string; list?: string; placeholder?: string; mono?: boolean } = {},
  ) =>
    edit(
      translate(label),
      [key(section, label)],
      <input
        name={name}
        className={extra.mono ? 'mono' : undefined}
        value={field(name)}
        maxLength={extra.maxLength ?? 128}
        list={extra.list}
        placeholder={extra.placeholder}
        onChange={(e) => setFields({ [name]: (extra.transform ?? ((v) => v))(e.currentTarget.value) })}
      />,
    );

  // An input on one of the contact's own text members, shown under `shown`
  // and marked by the fact labelled `fact`.
  const member = (
    shown: string,
    fact: [Section, string],
    name: Member,
    extra: { maxLength: number; required?: boolean; pattern?: string; transform?: (v: string) => string; placeholder?: string },
  ) =>
    edit(
      translate(shown),
      [key(...fact)],
      <input
        name={name}
        className="mono"
        value={copy[name]}
        maxLength={extra.maxLength}
        required={extra.required}
        pattern={extra.pattern}
        placeholder={extra.placeholder}
        onChange={(e) => set({ [name]: (extra.transform ?? ((v) => v))(e.currentTarget.value) })}
      />,
    );

  // The linked country name and DXCC code; a known code names its entity.
  const countryPair = (own: boolean) => {
    const [country, dxcc] = own ? ['MY_COUNTRY', 'MY_DXCC'] : ['COUNTRY', 'DXCC'];
    const section: Section = own ? 'station' : 'remote';
    const keys = own ? [key(section, 'Mój kraj'), key(section, 'Mój DXCC')] : [key(section, 'Kraj'), key(section, 'DXCC')];
    return (
      <div className={`country-pair${marked(keys) ? ' is-changed' : ''}`}>
        {edit(
          translate(own ? 'Mój kraj / podmiot DXCC' : 'Kraj / podmiot DXCC'),
          keys,
          <input
            name={country}
            maxLength={128}
            placeholder={translate('Szukaj, np. Poland / Polska')}
            value={field(country)}
            onChange={(e) => setFields({ [country]: e.currentTarget.value })}
          />,
        )}
        {edit(
          compact ? 'DXCC' : translate(own ? 'Mój kod DXCC' : 'Kod DXCC'),
          keys,
          <input
            name={dxcc}
            className="mono"
            inputMode="numeric"
            maxLength={3}
            pattern="[0-9]{1,3}"
            placeholder={translate('np. 269')}
            value={field(dxcc)}
            onChange={(e) => {
              const code = e.currentTarget.value;
              const name = code ? entityName(code) : '';
              setFields(name ? { [dxcc]: code, [country]: name.toUpperCase() } : { [dxcc]: code });
            }}
          />,
        )}
      </div>
    );
  };

  // References of one side, shown as they are: the shared reference inputs
  // of the entry line take this place once they land.
  const referenceSlot = (side: 'local' | 'remote') => {
    const refs = copy.references.filter((r) => r.side === side);
    if (refs.length === 0) return null;
    return (
      <p className="reference-slot" data-slot={`references-${side}`}>
        {refs.map((r) => `${r.program} ${r.code}`).join(' · ')}
      </p>
    );
  };

  const collapsible = (name: Collapsible, summary: ReactNode, body: ReactNode) => (
    <details className={`editor-section ${name}`} data-section={name} open={isOpen(name)}>
      <summary
        onClick={(e) => {
          e.preventDefault();
          toggle(name);
        }}
      >
        {summary}
      </summary>
      {body}
    </details>
  );

  return { marked, key, field, edit, textField, member, countryPair, referenceSlot, collapsible };
}

export type FieldKit = ReturnType<typeof fieldKit>;

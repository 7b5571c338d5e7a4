// The entry line's details panel: zones, propagation, country and IOTA.
// A zone the contest receives, or a field a program counts, has its input
// elsewhere; IOTA given as a reference needs no field of its own.
import { translate } from '../../../i18n';
import { entityName } from '../../shared/countries';
import { withFieldValue } from '../../shared/fieldValues';
import { PropagationField } from '../../shared/PropagationField';
import { upperCaseInput } from '../../shared/upperCase';
import { ZoneField } from './ZoneField';

export interface DetailsPanelProps {
  fields: Record<string, string>;
  onChange: (fields: Record<string, string>, name: string) => void;
  // ADIF names that have an input elsewhere (counted fields, a received zone)
  elsewhere: readonly string[];
  // reference programs of the other side for this entry
  remotePrograms: readonly string[];
  disabled?: boolean;
}

export function ExtraCountryFields(props: Omit<DetailsPanelProps, 'elsewhere' | 'remotePrograms'> & { iota: boolean }) {
  const { fields, disabled } = props;
  const set = (name: string, value: string) => props.onChange(withFieldValue(fields, name, value), name);
  return (
    <>
      <label className="entry-field country">
        <span className="caption">{translate('Kraj / podmiot DXCC')}</span>
        <input
          maxLength={128}
          placeholder={translate('Szukaj, np. Poland / Polska')}
          data-fill="COUNTRY"
          value={fields.COUNTRY ?? ''}
          disabled={disabled}
          onChange={(e) => set('COUNTRY', e.currentTarget.value)}
        />
      </label>
      <label className="entry-field dxcc">
        <span className="caption">{translate('Kod DXCC')}</span>
        <input
          className="mono"
          inputMode="numeric"
          maxLength={3}
          pattern="[0-9]{1,3}"
          placeholder={translate('np. 269')}
          data-fill="DXCC"
          value={fields.DXCC ?? ''}
          disabled={disabled}
          onChange={(e) => {
            const code = e.currentTarget.value;
            let next = withFieldValue(fields, 'DXCC', code);
            const name = code ? entityName(code) : '';
            if (name) next = withFieldValue(next, 'COUNTRY', name.toUpperCase());
            props.onChange(next, 'DXCC');
          }}
        />
      </label>
      {props.iota && (
        <label className="entry-field iota">
          <span className="caption">IOTA</span>
          <input
            className="mono"
            maxLength={6}
            autoComplete="off"
            data-fill="IOTA"
            value={fields.IOTA ?? ''}
            disabled={disabled}
            onChange={(e) => set('IOTA', upperCaseInput(e))}
          />
        </label>
      )}
    </>
  );
}

export function DetailsPanel(props: DetailsPanelProps) {
  const { fields, disabled } = props;
  const zones = (
    [
      ['CQZ', translate('Strefa CQ')],
      ['ITUZ', translate('Strefa ITU')],
    ] as const
  ).filter(([name]) => !props.elsewhere.includes(name));
  const iota = !props.elsewhere.includes('IOTA') && !props.remotePrograms.some((p) => p.toUpperCase() === 'IOTA');
  return (
    <div id="contact-details" className="details-panel">
      {zones.map(([name, label]) => (
        <ZoneField
          key={name}
          field={name}
          label={label}
          value={fields[name] ?? ''}
          disabled={disabled}
          onChange={(value) => props.onChange(withFieldValue(fields, name, value), name)}
        />
      ))}
      <PropagationField fields={fields} onChange={props.onChange} disabled={disabled} />
      <ExtraCountryFields fields={fields} onChange={props.onChange} disabled={disabled} iota={iota} />
    </div>
  );
}

// What the contact being typed gives each award program: new, waiting for a
// confirmation or already counted, with the program's progress bar.
import type { Reference } from '../../../generated/records';
import { translate } from '../../../i18n';
import { newOneLabel } from '../../shared/newOnes';
import { gainBar, gainRows, programLabel, type Gain, type ActiveProgram, type ReferenceMarksReply } from './marks';

const GAIN_ICON: Record<Exclude<Gain, 'none'>, string> = { new: '★', wait: '◷', done: '✓' };
const GAIN_TEXT: Record<Exclude<Gain, 'none'>, string> = {
  new: 'Nowe w tym programie',
  wait: 'Program ma już to w dzienniku; liczy się po potwierdzeniu',
  done: 'Program ma to już zaliczone',
};
const CHANNELS: Record<string, string> = { card: 'karta QSL', lotw: 'LoTW', eqsl: 'eQSL', qrz: 'QRZ', qsl_file: 'plik QSL' };

function score(program: ActiveProgram): string {
  const result = program.last_result;
  const value = result?.evaluation.score;
  if (value == null) return '—';
  return result?.target ? `${value}/${result.target}` : String(value);
}

function rowTitle(program: ActiveProgram, gain: Gain | null): string {
  const lines = [program.rules.name];
  if (gain && gain !== 'none') lines.push(translate(GAIN_TEXT[gain]));
  if (program.rules.filter.confirmed_only) {
    const channels = (program.rules.filter.credit ?? []).map((c) => translate(CHANNELS[c] ?? c)).join('\n');
    lines.push(translate('Program zalicza tylko potwierdzenia: {0}.', { 0: channels }));
  }
  return lines.join('\n');
}

export function ProgramGains(props: {
  answer: ReferenceMarksReply;
  call: string;
  references: readonly Reference[];
  onProgram?: (key: string) => void;
}) {
  const { listed, unrelated, fresh } = gainRows(props.answer, props.call);
  if (!listed.length && !unrelated.length) return null;
  const withCall = props.call.trim().length >= 3;
  const heading = translate('Ta łączność daje');
  return (
    <section className="program-gains" aria-label={heading}>
      <h3>
        {heading}
        {fresh > 0 && <span className="gain-count"> ★ {fresh === 1 ? translate('1 nowe') : translate('{0} nowe', { 0: fresh })}</span>}
      </h3>
      {withCall && (props.answer.new_ones ?? []).length > 0 && (
        <ul className="new-ones">
          {(props.answer.new_ones ?? []).map((one) => (
            <li key={one}>★ {newOneLabel(one)}</li>
          ))}
        </ul>
      )}
      {listed.map(({ program, gain }) => {
        const bar = gainBar(program, gain);
        const label = programLabel(program);
        const codes = props.references
          .filter((r) => r.side === 'remote' && r.program.toUpperCase() === label.toUpperCase())
          .map((r) => r.code)
          .join(', ');
        return (
          <button
            key={`${program.digest}:${program.station_callsign ?? ''}`}
            type="button"
            className={`gain-row ${gain ?? ''}`}
            title={rowTitle(program, gain)}
            onClick={() => props.onProgram?.(`${program.digest}:${program.station_callsign ?? ''}`)}
          >
            <span className="gain-icon" aria-hidden="true">
              {gain && gain !== 'none' ? GAIN_ICON[gain] : ''}
            </span>
            <span className="gain-name">
              {label}
              {codes && <span className="mono"> {codes}</span>}
            </span>
            {gain === 'new' && <span className="gain-plus">+1</span>}
            <span className="gain-score mono">{score(program)}</span>
            <span className="gain-bar" aria-hidden="true">
              <span className="counted" style={{ width: `${bar.counted}%` }} />
              <span className="other" style={{ width: `${bar.other}%` }} />
              <span className="waiting" style={{ width: `${bar.waiting}%` }} />
              <span className="self" style={{ width: `${bar.self}%` }} />
            </span>
          </button>
        );
      })}
      {listed.length > 0 && (
        <p className="gain-legend">
          <span className="counted">{translate('zaliczone')}</span> <span className="other">{translate('innym kanałem')}</span>{' '}
          <span className="waiting">{translate('czeka')}</span> <span className="self">{translate('ta łączność')}</span>
        </p>
      )}
      {unrelated.length > 0 && (
        <p className="gain-unrelated">
          {unrelated.join(' · ')} — {translate('nie dotyczy tej łączności')}
        </p>
      )}
    </section>
  );
}

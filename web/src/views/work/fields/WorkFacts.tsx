// The facts of the work in progress above the program gains: the next
// serial and the contact rates in a contest, the count of each own
// reference in an activation, and the park-to-park references typed.
import { translate } from '../../../i18n';
import { contactRates } from '../workLogic';
import type { ReferenceMarksReply } from './marks';

export interface WorkFactsInput {
  contest: boolean;
  serial: number;
  sendsSerial: boolean;
  activation: boolean;
  starts: readonly string[];
}

export function WorkFacts(props: { facts: WorkFactsInput; marks: ReferenceMarksReply; now?: number }) {
  const { facts, marks } = props;
  const items: { key: string; label: string; value: string; done?: boolean }[] = [];
  if (facts.contest) {
    // eslint-disable-next-line react-hooks/purity -- the rates are as of this render, which every new contact brings
    const rates = contactRates(facts.starts, props.now ?? Date.now());
    if (facts.sendsSerial) items.push({ key: 'serial', label: translate('Następny nr'), value: String(facts.serial) });
    items.push({ key: 'rate10', label: translate('Tempo 10 min'), value: `${rates.rate10}/h` });
    items.push({ key: 'rate60', label: translate('Tempo 60 min'), value: `${rates.rate60}/h` });
  }
  if (facts.activation) {
    for (const a of marks.activation) {
      const next = a.count + 1;
      items.push({
        key: `${a.program}:${a.code}`,
        label: `${a.program} ${a.code}`,
        value: a.target ? `${next}/${a.target}` : String(next),
        done: !!a.target && next >= a.target,
      });
    }
    const p2p = marks.marks.filter((m) => m.p2p).length;
    if (p2p > 0)
      items.push({
        key: 'p2p',
        label: p2p === 1 ? translate('1 referencja park to park') : translate('{0} referencje park to park', { 0: p2p }),
        value: '',
      });
  }
  if (!items.length) return null;
  return (
    <dl className="work-facts">
      {items.map((item) => (
        <div key={item.key} className={item.done ? 'done' : undefined}>
          <dt>{item.label}</dt>
          {item.value && <dd className="mono">{item.value}</dd>}
        </div>
      ))}
    </dl>
  );
}

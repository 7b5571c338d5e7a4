import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import type { Reference } from '../../../generated/records';
import { reloadLanguageForTest } from '../../../i18n';
import { fixture } from '../../../test-host';
import { CountedFields } from './CountedFields';
import { DetailsPanel, type DetailsPanelProps } from './DetailsPanel';
import type { CountedField, Program } from './fields';
import type { ReferenceMark } from './marks';
import { ReferenceFields } from './ReferenceFields';
import { WorkFacts, type WorkFactsInput } from './WorkFacts';

beforeEach(() => {
  localStorage.setItem('korvale.language', 'en');
  reloadLanguageForTest();
});
afterEach(cleanup);

function Details(props: { start: Record<string, string>; seen: Record<string, string>[] } & Partial<DetailsPanelProps>) {
  const [fields, setFields] = useState(props.start);
  return (
    <DetailsPanel
      elsewhere={props.elsewhere ?? []}
      remotePrograms={props.remotePrograms ?? []}
      fields={fields}
      onChange={(next) => {
        props.seen.push(next);
        setFields(next);
      }}
    />
  );
}

describe('the details panel', () => {
  it('keeps a satellite typed before SAT is chosen, and TR removes it', () => {
    const seen: Record<string, string>[] = [];
    render(<Details start={{ SAT_NAME: 'QO-100' }} seen={seen} />);
    const path = screen.getByRole('combobox', { name: 'Propagation' });
    expect(screen.queryByRole('textbox', { name: 'Satellite' })).toBeNull();
    fireEvent.change(path, { target: { value: 'SAT' } });
    expect(screen.getByRole('textbox', { name: 'Satellite' })).toHaveProperty('value', 'QO-100');
    fireEvent.change(screen.getByRole('textbox', { name: 'Satellite mode' }), { target: { value: 's/x' } });
    expect(seen.at(-1)).toEqual({ PROP_MODE: 'SAT', SAT_NAME: 'QO-100', SAT_MODE: 'S/X' });
    expect(screen.getByText('PROP SAT')).toBeTruthy();
    fireEvent.change(path, { target: { value: 'TR' } });
    expect(seen.at(-1)).toEqual({ PROP_MODE: 'TR' });
    expect(screen.getByText('PROP Tropo')).toBeTruthy();
    expect(screen.queryByRole('textbox', { name: 'Satellite' })).toBeNull();
  });

  it('offers a path it does not know as it is, and removes emptied fields', () => {
    const seen: Record<string, string>[] = [];
    render(<Details start={{ PROP_MODE: 'ION', CQZ: '15' }} seen={seen} />);
    expect(screen.getByRole('option', { name: 'ION' })).toBeTruthy();
    fireEvent.change(screen.getByRole('textbox', { name: 'CQ zone' }), { target: { value: '' } });
    expect(seen.at(-1)).toEqual({ PROP_MODE: 'ION' });
  });

  it.each([
    ['all inputs', {}, ['CQ zone', 'ITU zone', 'Country / DXCC entity', 'DXCC code', 'IOTA']],
    [
      'a received and a counted field have their inputs elsewhere',
      { elsewhere: ['CQZ', 'IOTA'] },
      ['ITU zone', 'Country / DXCC entity', 'DXCC code'],
    ],
    ['IOTA as a reference program', { remotePrograms: ['iota'] }, ['CQ zone', 'ITU zone', 'Country / DXCC entity', 'DXCC code']],
  ])('%s', (_name, more, inputs) => {
    render(<Details start={{}} seen={[]} {...more} />);
    expect(screen.getAllByRole('textbox').map((i) => i.closest('label')?.querySelector('.caption')?.textContent)).toEqual(inputs);
  });

  it('a DXCC code names its country', () => {
    const seen: Record<string, string>[] = [];
    render(<Details start={{}} seen={seen} />);
    fireEvent.change(screen.getByRole('textbox', { name: 'DXCC code' }), { target: { value: '269' } });
    expect(seen.at(-1)).toEqual({ DXCC: '269', COUNTRY: 'POLAND' });
  });
});

const POTA = fixture<Program>({
  active: true,
  signed: { signer: 's' },
  rules: { name: 'POTA hunter', reference_program: 'POTA', reference_format: { example: 'US-1234', pattern: '^[A-Z0-9]{1,4}-[0-9]{4,5}$' } },
});

function References(props: { start: Reference[]; programs: Program[]; marks?: ReferenceMark[]; compact?: boolean; seen: Reference[][] }) {
  const [references, setReferences] = useState(props.start);
  return (
    <ReferenceFields
      programs={props.programs}
      references={references}
      side="remote"
      marks={props.marks}
      compact={props.compact}
      onChange={(next) => {
        props.seen.push(next);
        setReferences(next);
      }}
    />
  );
}

describe('reference fields', () => {
  it('reports the codes typed and flags an unusual code once a comma closes it', () => {
    const seen: Reference[][] = [];
    render(<References start={[]} programs={[POTA]} seen={seen} />);
    const input = screen.getByRole('textbox', { name: 'POTA korespondenta' });
    expect(input.getAttribute('placeholder')).toBe('US-1234');
    input.focus();
    fireEvent.change(input, { target: { value: 'pl-0001, pl-1' } });
    expect(seen.at(-1)).toEqual([
      { program: 'POTA', code: 'PL-0001', side: 'remote' },
      { program: 'POTA', code: 'PL-1', side: 'remote' },
    ]);
    expect(screen.queryByText(/Unusual code/)).toBeNull();
    fireEvent.change(input, { target: { value: 'PL-0001, PL-1,' } });
    expect(screen.getByText('Unusual code PL-1 · pattern US-1234')).toBeTruthy();
  });

  it('shows the marks of each code, or their summary when compact', () => {
    const marks: ReferenceMark[] = [
      { program: 'pota', code: 'pl-0001', count: 2, new: false, p2p: true, catalog: null },
      { program: 'POTA', code: 'PL-0002', count: 0, new: true, p2p: false, catalog: null },
    ];
    const start: Reference[] = [
      { program: 'POTA', code: 'PL-0001', side: 'remote' },
      { program: 'POTA', code: 'PL-0002', side: 'remote' },
    ];
    const { container, unmount } = render(<References start={start} programs={[POTA]} marks={marks} seen={[]} />);
    expect([...container.querySelectorAll('.ref-marks .mark')].map((m) => m.textContent)).toEqual(['P2P', 'PL-0001 #3', 'PL-0002 ★ NEW']);
    unmount();
    const compact = render(<References start={start} programs={[POTA]} marks={marks} compact seen={[]} />);
    expect([...compact.container.querySelectorAll('.entry-marks .mark')].map((m) => m.textContent)).toEqual(['P2P', '★ PL-0002']);
    expect(screen.getByText('POTA')).toBeTruthy();
  });

  it('keeps a reference of a program no longer offered, and says so', () => {
    render(<References start={[{ program: 'SOTA', code: 'SP/BZ-001', side: 'remote' }]} programs={[POTA]} seen={[]} />);
    expect(screen.getByRole('textbox', { name: 'SOTA korespondenta' })).toHaveProperty('value', 'SP/BZ-001');
    expect(screen.getAllByText('Reference kept in this entry; the program is inactive.')).toHaveLength(1);
  });

  it('rebuilds its texts from a list given from outside', () => {
    const seen: Reference[][] = [];
    const { rerender } = render(<ReferenceFields programs={[POTA]} references={[]} side="remote" onChange={(r) => seen.push(r)} />);
    rerender(
      <ReferenceFields
        programs={[POTA]}
        references={[{ program: 'POTA', code: 'K-0001', side: 'remote' }]}
        side="remote"
        onChange={(r) => seen.push(r)}
      />,
    );
    expect(screen.getByRole('textbox', { name: 'POTA korespondenta' })).toHaveProperty('value', 'K-0001');
    expect(seen).toEqual([]);
  });
});

describe('counted fields', () => {
  const districts: CountedField = {
    adif: 'CNTY',
    label: 'District',
    example: '07',
    accepts: [{ adif: 'CNTY', label: 'District', values: { range: [1, 40] } }],
  };
  it.each([
    ['07', null],
    ['7a', 'Does not count: 7A'],
    ['', null],
  ])('value %j', (value, hint) => {
    render(<CountedFields fields={value ? { CNTY: value } : {}} counted={[districts]} onChange={() => {}} />);
    expect(screen.queryByText(/Does not count/)?.textContent ?? null).toBe(hint);
  });
});

describe('work facts', () => {
  const NOW = Date.parse('2026-09-11T12:00:00Z');
  const minutesAgo = (...m: number[]) => m.map((n) => new Date(NOW - n * 60_000).toISOString());
  const base: WorkFactsInput = { contest: false, serial: 0, sendsSerial: true, activation: false, starts: [] };
  const marks = {
    marks: [
      { program: 'POTA', code: 'PL-0001', count: 0, new: true, p2p: true, catalog: null },
      { program: 'POTA', code: 'PL-0002', count: 0, new: true, p2p: true, catalog: null },
    ],
    programs: [],
    activation: [
      { program: 'POTA', code: 'PL-0100', count: 9, target: 10 },
      { program: 'SOTA', code: 'SP/BZ-001', count: 2, target: null },
    ],
  };
  it.each([
    ['nothing to say', base, []],
    [
      'a contest: next serial and rates',
      { ...base, contest: true, serial: 42, starts: minutesAgo(1, 5, 30, 90) },
      ['Next no. 42', 'Rate 10 min 12/h', 'Rate 60 min 3/h'],
    ],
    ['a contest that sends no serial', { ...base, contest: true, sendsSerial: false }, ['Rate 10 min 0/h', 'Rate 60 min 0/h']],
    [
      'an activation: counts with this contact, and the park-to-park references',
      { ...base, activation: true },
      ['POTA PL-0100 10/10', 'SOTA SP/BZ-001 3', '2 park-to-park references'],
    ],
  ])('%s', (_name, facts, expected) => {
    const { container } = render(<WorkFacts facts={facts} marks={marks} now={NOW} />);
    expect([...container.querySelectorAll('.work-facts > div')].map((d) => [...d.children].map((c) => c.textContent).join(' '))).toEqual(expected);
    expect([...container.querySelectorAll('.work-facts .done dt')].map((d) => d.textContent)).toEqual(facts.activation ? ['POTA PL-0100'] : []);
  });
});

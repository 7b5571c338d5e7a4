import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import type { Run } from '../../bridge';
import { EMPTY_OPERATING, type Operating } from './workLogic';
import { useStationBelt } from './useStationBelt';

const station: Operating = {
  ...EMPTY_OPERATING,
  station_callsign: 'SP5ABC',
  band: '20m',
  mode: 'SSB',
  my_rig: 'IC-7610',
  tx_pwr: '100',
  my_antenna: 'Yagi',
  equipment: [
    {
      name: 'IC-7610',
      power: '100',
      antennas: [
        { name: 'Yagi', bands: ['20m', '15m'] },
        { name: 'Dipole', bands: ['40m', '80m'] },
      ],
    },
  ],
};

// The belt's failures go to a line these cases do not read.
const quietly = (action: () => Promise<unknown>) =>
  action().then(
    () => true,
    () => false,
  );
// The tune's reply is not looked at here.
const noSent = () => {};

describe('the station belt', () => {
  it('keeps a band picked after a send when that send comes back late', async () => {
    const sent: Operating[] = [];
    const send: Run = async (request) => {
      sent.push((request as unknown as { operating: Operating }).operating);
      return undefined as never;
    };
    const area = { current: null };
    const { result, rerender } = renderHook((p: { o: Operating }) => useStationBelt(p.o, send, area, quietly, noSent), {
      initialProps: { o: station },
    });

    act(() => result.current.setBelt({ ...result.current.belt, antenna: 'Yagi', antennaManual: true }));
    let expected: Operating | undefined;
    await act(async () => {
      expected = await result.current.applyStation(send);
    });
    expect(expected!.antenna_manual).toBe(true);

    // the operator moves on before the settings sent come back
    act(() => result.current.setBelt({ ...result.current.beltRef.current, band: '40m' }));
    rerender({ o: expected! });
    expect(result.current.belt.band).toBe('40m');

    // settings from elsewhere are still followed
    rerender({ o: { ...expected!, band: '80m', my_antenna: 'Dipole', antenna_manual: false } });
    expect(result.current.belt.band).toBe('80m');
    expect(result.current.belt.antenna).toBe('Dipole');
  });
  it('knows its own send in the form the back end answers it', async () => {
    const send: Run = async () => undefined as never;
    const area = { current: null };
    const { result, rerender } = renderHook((p: { o: Operating }) => useStationBelt(p.o, send, area, quietly, noSent), {
      initialProps: { o: station },
    });

    act(() => result.current.setBelt({ ...result.current.belt, band: '40m', antenna: 'Dipole' }));
    let expected: Operating | undefined;
    await act(async () => {
      expected = await result.current.applyStation(send);
    });
    expect(expected!.antenna_manual).toBe(false);

    // another radio is picked before the echo, which carries no false flags
    act(() => result.current.setBelt({ ...result.current.beltRef.current, rig: 'FT-817', band: '20m' }));
    const answered: Partial<Operating> = { ...expected! };
    delete answered.antenna_manual;
    delete answered.antenna_custom;
    delete answered.rig_custom;
    rerender({ o: answered as Operating });
    expect(result.current.belt.rig).toBe('FT-817');
    expect(result.current.belt.band).toBe('20m');
  });
});

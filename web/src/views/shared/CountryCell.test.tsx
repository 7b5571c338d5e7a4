import { cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';

import { CountryCell } from './CountryCell';

afterEach(cleanup);

describe('CountryCell', () => {
  it('shows the entity by its code, else the stored country, else a dash', () => {
    const cases: [{ dxcc?: string; country?: string }, string][] = [
      [{ dxcc: ' 230 ', country: 'FEDERAL REPUBLIC OF GERMANY' }, 'Germany'],
      [{ dxcc: '269', country: 'POLSKA' }, 'Poland'],
      [{ dxcc: '', country: ' Somewhere ' }, 'Somewhere'],
      [{ dxcc: '999', country: 'NOWHERE LAND' }, 'NOWHERE LAND'],
      [{ dxcc: '0' }, '—'],
      [{}, '—'],
    ];
    for (const [fields, shown] of cases) {
      const { container, unmount } = render(<CountryCell {...fields} />);
      expect([fields, container.textContent]).toEqual([fields, shown]);
      const cell = container.querySelector('.country-cell');
      expect(cell?.getAttribute('title') ?? '—').toBe(shown);
      unmount();
    }
  });
});

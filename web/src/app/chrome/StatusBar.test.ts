import { afterEach, beforeEach, describe, expect, it } from 'vitest';

import { resetBridgeForTest } from '../../bridge';
import { byRequestKind, installFakeShell, requestsSent, type FakeShell, type Handler } from '../../test-host';
import { loadConfirmationQueues } from './StatusBar';

describe('the confirmations chip', () => {
  let shell: FakeShell | undefined;
  beforeEach(() => resetBridgeForTest());
  afterEach(() => shell?.remove());
  const install = (table: Record<string, Handler>) =>
    (shell = installFakeShell({ logbooks: () => [{ id: 'main', active: true }], desktop_request: byRequestKind(() => table) }));

  const answers = (accounts: { lotw?: boolean; eqsl?: boolean; qrz?: boolean }): Record<string, Handler> => ({
    lotw_accounts: () => (accounts.lotw ? [{ call: 'SP5XYZ' }] : []),
    eqsl_accounts: () => (accounts.eqsl ? [{ user: 'sp5xyz' }] : []),
    qrz_accounts: () => (accounts.qrz ? [{ call: 'SP5XYZ' }] : []),
    lotw_sending: () => ({ calls: [{ waiting: 3 }, { waiting: 4 }] }),
    eqsl_waiting: () => ({ waiting: 2 }),
    qrz_waiting: () => ({ waiting: 0 }),
  });

  it.each([
    { accounts: {}, queues: [], asked: [] },
    { accounts: { lotw: true }, queues: [{ service: 'LoTW', waiting: 7 }], asked: ['lotw_sending'] },
    {
      accounts: { lotw: true, eqsl: true, qrz: true },
      queues: [
        { service: 'LoTW', waiting: 7 },
        { service: 'eQSL', waiting: 2 },
        { service: 'QRZ', waiting: 0 },
      ],
      asked: ['lotw_sending', 'eqsl_waiting', 'qrz_waiting'],
    },
    { accounts: { qrz: true }, queues: [{ service: 'QRZ', waiting: 0 }], asked: ['qrz_waiting'] },
  ])('asks for the queues of the services with an account only: $accounts', async ({ accounts, queues, asked }) => {
    install(answers(accounts));
    expect(await loadConfirmationQueues()).toEqual(queues);
    const queueKinds = ['lotw_sending', 'eqsl_waiting', 'qrz_waiting'];
    expect(queueKinds.filter((kind) => requestsSent(shell!, kind).length > 0)).toEqual(asked);
  });

  it('leaves out a service whose accounts cannot be read', async () => {
    const table = answers({ lotw: true, eqsl: true });
    delete table.eqsl_accounts;
    install(table);
    expect(await loadConfirmationQueues()).toEqual([{ service: 'LoTW', waiting: 7 }]);
    expect(requestsSent(shell!, 'eqsl_waiting')).toEqual([]);
  });
});

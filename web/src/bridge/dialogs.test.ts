import { afterEach, describe, expect, it } from 'vitest';

import { installFakeShell, type FakeShell } from '../test-host';
import { resetBridgeForTest, saveAdif, saveCabrillo, savePackage, saveRecoveryKit, withSelectionTokens, pickRecoveryKit } from '.';

let shell: FakeShell | undefined;

afterEach(() => {
  shell?.remove();
  shell = undefined;
  resetBridgeForTest();
});

describe('save dialogs', () => {
  it('send the arguments the commands read, with the active logbook, and pass the replies on', async () => {
    const kit = { path: '/b/Home_pakiet-odzyskiwania.json', header: { fingerprint: 'ab:cd' } };
    shell = installFakeShell({
      logbooks: () => [{ id: 'lb-1', name: 'Home', active: true }],
      save_adif: () => ({ path: '/x.adi', added: 2 }),
      save_cabrillo: () => null,
      save_package: () => ({ directory: '/p' }),
      save_recovery: () => kit,
    });
    expect(await saveAdif(['a'], { day: null })).toEqual({ path: '/x.adi', added: 2 });
    expect(await saveCabrillo('TEST-CW', '2024-06-01T12:05:02Z', {})).toBeNull();
    expect(await savePackage('00000000-0000-4000-8000-000000000001')).toEqual({ directory: '/p' });
    expect((await saveRecoveryKit('correct horse battery'))?.header.fingerprint).toBe('ab:cd');
    expect(shell.calls.slice(1)).toEqual([
      { command: 'save_adif', args: { ids: ['a'], filter: { day: null }, count: null, logbook: 'lb-1' } },
      { command: 'save_cabrillo', args: { contest: 'TEST-CW', start: '2024-06-01T12:05:02Z', options: {}, logbook: 'lb-1' } },
      { command: 'save_package', args: { preview: '00000000-0000-4000-8000-000000000001', logbook: 'lb-1' } },
      { command: 'save_recovery', args: { passphrase: 'correct horse battery', logbook: 'lb-1' } },
    ]);
  });

  it('a picked kit is sent as its token, a cancelled pick leaves none', async () => {
    const answers: unknown[] = [null, { path: '/k.json', selection: 'kit-token' }];
    shell = installFakeShell({
      logbooks: () => [{ id: 'lb-1', name: 'Home', active: true }],
      pick_recovery: () => answers.shift(),
    });
    expect(await pickRecoveryKit()).toBeNull();
    expect(() => withSelectionTokens({ command: 'inspect_recovery', path: '/k.json' })).toThrow();
    expect(await pickRecoveryKit()).toBe('/k.json');
    expect(withSelectionTokens({ command: 'inspect_recovery', path: '/k.json' }).path).toBe('kit-token');
  });
});

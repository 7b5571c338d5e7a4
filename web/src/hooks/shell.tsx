// The shell's operation runners, given to every screen below it: `run`
// sends a changing request one at a time and refreshes the snapshot after;
// `quiet` sends outside that lock (the rig's tuning, the rotor's turns).
import { createContext, useContext, useMemo, type ReactNode } from 'react';

import type { Run } from '../bridge';

interface Shell {
  run: Run;
  quiet: Run;
}

const ShellContext = createContext<Shell | null>(null);

export function ShellProvider({ run, quiet = run, children }: { run: Run; quiet?: Run; children: ReactNode }) {
  const shell = useMemo(() => ({ run, quiet }), [run, quiet]);
  return <ShellContext.Provider value={shell}>{children}</ShellContext.Provider>;
}

function useShell(): Shell {
  const shell = useContext(ShellContext);
  if (!shell) throw new Error('the shell runners are used outside ShellProvider');
  return shell;
}

export const useRun = (): Run => useShell().run;
export const useQuietRun = (): Run => useShell().quiet;

// For a test's render: the component under test meets the runners it would
// meet under the shell.
export const shellWrapper =
  (run: Run, quiet: Run = run) =>
  ({ children }: { children: ReactNode }) => (
    <ShellProvider run={run} quiet={quiet}>
      {children}
    </ShellProvider>
  );

// One action of a component at a time, with its busy flag and its error
// text: the error clears as an action starts and takes the text of its
// failure; `retry` runs the last action again. `working` names the kind of
// action under way, for a component with more than one.
import { useCallback, useRef, useState } from 'react';

import { errorText } from '../bridge/errors';

// How one action departs from the plain run, for a component whose busy
// flag or error line is wider than the action itself.
export interface PerformOptions<K extends string> {
  kind?: K;
  // Runs once the action is over, gone through or not, while still busy:
  // a reload the busy flag must cover too.
  then?: () => Promise<unknown> | void;
  // A success leaves the flag up, for an action after which the component
  // goes away (a switch of logbook) and must not offer itself again.
  keepBusy?: boolean;
  // The error shown stays as the action starts, for a line that another
  // check shares; the component clears it itself.
  keepError?: boolean;
  // The failure's text goes here and `error` is left alone, for a line that
  // belongs to a parent or is worded around the text.
  report?: (text: string) => void;
  // The busy flag stays down, for an action that does not hold the
  // component: a system dialog, a folder shown, a read beside the actions.
  idle?: boolean;
}

export interface Operation<K extends string> {
  busy: boolean;
  working: K | null;
  error: string;
  setError: (text: string) => void;
  // True when the action went through; its failure is in `error`.
  perform: (action: () => Promise<unknown>, how?: K | PerformOptions<K>) => Promise<boolean>;
  retry: () => Promise<boolean>;
}

export function useOperation<K extends string = 'busy'>(): Operation<K> {
  const [working, setWorking] = useState<K | null>(null);
  const [error, setError] = useState('');
  const last = useRef<{ action: () => Promise<unknown>; how?: K | PerformOptions<K> } | null>(null);

  const perform = useCallback(async (action: () => Promise<unknown>, how?: K | PerformOptions<K>) => {
    last.current = { action, how };
    const options: PerformOptions<K> = typeof how === 'string' ? { kind: how } : (how ?? {});
    const fail = options.report ?? setError;
    if (!options.idle) setWorking(options.kind ?? ('busy' as K));
    if (!options.keepError && !options.report) setError('');
    let ok = true;
    try {
      await action();
    } catch (e) {
      ok = false;
      fail(errorText(e));
    }
    try {
      await options.then?.();
    } finally {
      if (!options.idle && (!ok || !options.keepBusy)) setWorking(null);
    }
    return ok;
  }, []);

  const retry = useCallback(() => (last.current ? perform(last.current.action, last.current.how) : Promise.resolve(false)), [perform]);

  return { busy: working !== null, working, error, setError, perform, retry };
}

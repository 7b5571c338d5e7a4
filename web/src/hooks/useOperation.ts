// One action of a component at a time, with its busy flag and its error
// text: the error clears as an action starts and takes the text of its
// failure; `retry` runs the last action again. `working` names the kind of
// action under way, for a component with more than one. `useLatestOperation`
// is the same for a read asked again before its reply is in, where only the
// newest call may answer.
import { useCallback, useEffect, useRef, useState } from 'react';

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
  // Whether the action still counts. Once it does not, its failure shows
  // nowhere, the step after it is skipped and its end leaves the busy flag
  // to whatever took its place.
  current?: () => boolean;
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

const optionsOf = <K extends string>(how?: K | PerformOptions<K>): PerformOptions<K> => (typeof how === 'string' ? { kind: how } : (how ?? {}));

export function useOperation<K extends string = 'busy'>(): Operation<K> {
  const { operation } = useOperationState<K>();
  return operation;
}

// The operation with its busy flag's setter, for the sibling below.
function useOperationState<K extends string>() {
  const [working, setWorking] = useState<K | null>(null);
  const [error, setError] = useState('');
  const last = useRef<{ action: () => Promise<unknown>; how?: K | PerformOptions<K> } | null>(null);

  const perform = useCallback(async (action: () => Promise<unknown>, how?: K | PerformOptions<K>) => {
    last.current = { action, how };
    const options = optionsOf(how);
    const counts = options.current ?? (() => true);
    const fail = options.report ?? setError;
    if (!options.idle) setWorking(options.kind ?? ('busy' as K));
    if (!options.keepError && !options.report) setError('');
    let ok = true;
    try {
      await action();
    } catch (e) {
      ok = false;
      if (counts()) fail(errorText(e));
    }
    if (!counts()) return false;
    try {
      await options.then?.();
    } finally {
      if (!options.idle && (!ok || !options.keepBusy) && counts()) setWorking(null);
    }
    return ok;
  }, []);

  const retry = useCallback(() => (last.current ? perform(last.current.action, last.current.how) : Promise.resolve(false)), [perform]);

  return { operation: { busy: working !== null, working, error, setError, perform, retry }, setWorking };
}

export interface LatestOperation<T, K extends string = 'busy'> {
  busy: boolean;
  working: K | null;
  error: string;
  setError: (text: string) => void;
  // Asks, and hands the reply to `land` unless another call was made since
  // (or `drop`, or the component went away): an earlier call's reply and
  // failure are dropped, and the busy flag stays up while the newest runs.
  // True when the reply landed.
  load: (ask: () => Promise<T>, land: (reply: T) => void, how?: K | PerformOptions<K>) => Promise<boolean>;
  // Drops the call under way without asking again: an effect's cleanup,
  // when what it asked for is no longer shown.
  drop: () => void;
}

export function useLatestOperation<T, K extends string = 'busy'>(): LatestOperation<T, K> {
  const { operation, setWorking } = useOperationState<K>();
  const { perform } = operation;
  const newest = useRef(0);
  // Whether the newest call holds the busy flag and is still running.
  const holding = useRef(false);

  const load = useCallback(
    (ask: () => Promise<T>, land: (reply: T) => void, how?: K | PerformOptions<K>) => {
      const mine = ++newest.current;
      const current = () => mine === newest.current;
      const options = optionsOf(how);
      // An idle call leaves the flag alone, so the one it replaces lowers it.
      if (options.idle && holding.current) setWorking(null);
      holding.current = !options.idle;
      return perform(
        async () => {
          const reply = await ask();
          if (current()) land(reply);
        },
        { ...options, current },
      ).then((landed) => {
        if (current()) holding.current = false;
        return landed;
      });
    },
    [perform, setWorking],
  );

  const drop = useCallback(() => {
    newest.current++;
    if (holding.current) setWorking(null);
    holding.current = false;
  }, [setWorking]);

  // A reply after the component went away lands nowhere.
  useEffect(() => () => void newest.current++, []);

  const { busy, working, error, setError } = operation;
  return { busy, working, error, setError, load, drop };
}

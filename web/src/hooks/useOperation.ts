// One action of a component at a time, with its busy flag and its error
// text: the error clears as an action starts and takes the text of its
// failure; `retry` runs the last action again. `working` names the kind of
// action under way, for a component with more than one.
import { useCallback, useRef, useState } from 'react';

import { errorText } from '../bridge/errors';

export interface Operation<K extends string> {
  busy: boolean;
  working: K | null;
  error: string;
  setError: (text: string) => void;
  // True when the action went through; its failure is in `error`.
  perform: (action: () => Promise<unknown>, kind?: K) => Promise<boolean>;
  retry: () => Promise<boolean>;
}

export function useOperation<K extends string = 'busy'>(): Operation<K> {
  const [working, setWorking] = useState<K | null>(null);
  const [error, setError] = useState('');
  const last = useRef<{ action: () => Promise<unknown>; kind?: K } | null>(null);

  const perform = useCallback(async (action: () => Promise<unknown>, kind?: K) => {
    last.current = { action, kind };
    setWorking(kind ?? ('busy' as K));
    setError('');
    try {
      await action();
      return true;
    } catch (e) {
      setError(errorText(e));
      return false;
    } finally {
      setWorking(null);
    }
  }, []);

  const retry = useCallback(() => (last.current ? perform(last.current.action, last.current.kind) : Promise.resolve(false)), [perform]);

  return { busy: working !== null, working, error, setError, perform, retry };
}

// What the radio's or the rotator's daemon has not confirmed yet: the last
// command's note, cleared by one it confirms or by the operator.
import { useCallback, useState } from 'react';

import type { SentReply } from '../generated/records';

export function useSentNote() {
  const [note, setNote] = useState('');
  const told = useCallback((reply: SentReply | null | undefined) => setNote(reply && !reply.confirmed ? (reply.message ?? '') : ''), []);
  return { note, setNote, told };
}

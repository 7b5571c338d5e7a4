// The log screen's state by concern, given once by LogScreen to the parts
// of its page: what the shell gives the screen, and the list with what
// drives it (useLogList).
import { screenContext } from '../../hooks/screenContext';
import type { LogScreenProps } from './props';
import type { LogList } from './useLogList';

export const [LogScreenProvider, useLogScreen] = screenContext<LogScreenProps>('the log screen');
export const [LogListProvider, useContactList] = screenContext<LogList>('the contact list');

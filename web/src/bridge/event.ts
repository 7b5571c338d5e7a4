// The shell's event commands: a listener is a callback id registered with
// the host, subscribed with "plugin:event|listen" and left again with
// "plugin:event|unlisten".
import { invokeCommand, shellHost, type EventMessage } from '../host';

export type Unlisten = () => void;

export async function listen<T>(event: string, handler: (message: EventMessage<T>) => void): Promise<Unlisten> {
  const host = shellHost();
  if (!host) return () => {};
  const callback = host.transformCallback((m) => handler(m as EventMessage<T>));
  let eventId: number;
  try {
    eventId = await invokeCommand<number, 'plugin:event|listen'>('plugin:event|listen', {
      event,
      target: { kind: 'Any' },
      handler: callback,
    });
  } catch (error) {
    host.unregisterCallback(callback);
    throw error;
  }
  return () => {
    host.unregisterCallback(callback);
    invokeCommand('plugin:event|unlisten', { event, eventId }).catch(() => {});
  };
}

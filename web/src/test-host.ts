// A scripted desktop shell for tests: records every command and answers
// from a table of handlers.
import type { EventMessage, ShellHost } from './host';

export type Handler = (args: Record<string, unknown>) => unknown;

export interface FakeShell {
  calls: Array<{ command: string; args: Record<string, unknown> }>;
  emit(handler: number, message: EventMessage): void;
  remove(): void;
}

export function installFakeShell(handlers: Record<string, Handler>): FakeShell {
  const callbacks = new Map<number, (m: EventMessage) => void>();
  let next = 1;
  const calls: FakeShell['calls'] = [];
  const host: ShellHost = {
    async invoke(command, args = {}) {
      calls.push({ command, args });
      const handler = handlers[command];
      if (!handler) throw `Command ${command} not found`;
      return handler(args);
    },
    transformCallback(fn) {
      const id = next++;
      callbacks.set(id, fn);
      return id;
    },
    unregisterCallback(id) {
      callbacks.delete(id);
    },
  };
  window.__KORVALE_HOST__ = host;
  return {
    calls,
    emit: (handler, message) => callbacks.get(handler)?.(message),
    remove: () => {
      delete window.__KORVALE_HOST__;
    },
  };
}

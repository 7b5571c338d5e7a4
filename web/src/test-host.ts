// A scripted desktop shell for tests: records every command and answers
// from a table of handlers.
import { act } from '@testing-library/react';
import { vi } from 'vitest';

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

// The shell's desktop_request answered from a table of handlers by request
// kind, read at each call so that a test may change it as it goes; a kind
// without a handler is refused, naming the kind.
export function byRequestKind(table: () => Record<string, Handler>): Handler {
  return (args) => {
    const request = args.request as Record<string, unknown>;
    const handler = table()[request.command as string];
    if (!handler) throw `no answer for \`${String(request.command)}\` in this test`;
    return handler(request);
  };
}

// The desktop requests of one kind that the page sent, in order.
export function requestsSent(shell: FakeShell, kind: string): Record<string, unknown>[] {
  return shell.calls
    .filter((c) => c.command === 'desktop_request' && (c.args.request as { command: string }).command === kind)
    .map((c) => c.args.request as Record<string, unknown>);
}

// Fake time moved on, and what React does meanwhile let settle.
export async function settle(ms = 0): Promise<void> {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

// A reply or record for a test that gives only the members the code under
// test reads; the rest stays out, as a fake back end would leave it.
export type Fixture<T> = T extends readonly (infer E)[] ? readonly Fixture<E>[] : T extends object ? { [K in keyof T]?: Fixture<T[K]> | null } : T;
export const fixture = <T>(value: Fixture<T>): T => value as T;

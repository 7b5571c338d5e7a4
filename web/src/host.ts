// The page's view of the desktop shell: the marker the shell sets on the
// global object and its command channel.
import type { CommandArguments, CommandName } from './generated/records';

export type { CommandName } from './generated/records';

export interface EventMessage<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

export interface ShellHost {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  transformCallback(fn: (message: EventMessage) => void, once?: boolean): number;
  unregisterCallback(id: number): void;
}

declare global {
  interface Window {
    __KORVALE_HOST__?: ShellHost;
  }
}

export function shellHost(): ShellHost | undefined {
  return typeof window === 'undefined' ? undefined : window.__KORVALE_HOST__;
}

export function isDesktopShell(): boolean {
  return shellHost() !== undefined;
}

// A command that reads arguments must be given them, in the shape its field
// table has; members the shell does not read may come along.
type ArgumentsOf<C extends CommandName> = C extends keyof CommandArguments
  ? [args: CommandArguments[C] & Record<string, unknown>]
  : [args?: Record<string, unknown>];

// With T given and the command left to its default, the arguments are not
// checked: name the command's type as well, or let both be inferred.
export function invokeCommand<T = unknown, C extends CommandName = CommandName>(command: C, ...[args = {}]: ArgumentsOf<C>): Promise<T> {
  const host = shellHost();
  if (!host) return Promise.reject(new Error(`${command}: not running in the desktop shell`));
  return host.invoke(command, args) as Promise<T>;
}

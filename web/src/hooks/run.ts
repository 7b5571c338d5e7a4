// The operation runner the shell hands to the screens: it sends one request,
// refreshes what the request may have changed and, unless told not to, shows
// the error. Screens depend on this contract, never on the shell itself.
export type Request = { command: string } & Record<string, unknown>;
export type Run = <T = unknown>(request: Request, showError?: boolean) => Promise<T>;

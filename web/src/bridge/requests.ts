// The request kinds, typed from the back end's tables: the form each kind
// takes and the reply it answers (its arm's return type), both written by
// the build into generated/records.ts for every kind.
import type { Replies, RequestForms } from '../generated/records';

export type RequestKind = keyof RequestForms;
export type RequestForm<K extends RequestKind> = RequestForms[K];
export type ReplyOf<K extends RequestKind> = Replies[K];

// A request as it is sent: the kind in `command`, its form's members beside it.
export type Request<K extends RequestKind = RequestKind> = { command: K } & RequestForms[K];
// Any one request, told apart by `command`.
export type AnyRequest = { [K in RequestKind]: Request<K> }[RequestKind];

// Sends a request through the shell's operation runner; showError false
// leaves a failure to the caller.
export type Run = <K extends RequestKind>(request: Request<K>, showError?: boolean) => Promise<ReplyOf<K>>;

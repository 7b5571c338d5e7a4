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

// What each confirmation service keeps as its review: the answer of its last
// download or comparison, stored as the front end received it.
export interface ReviewAnswers {
  lotw: ReplyOf<'lotw_receive'>;
  eqsl: ReplyOf<'eqsl_receive'>;
  qrz: ReplyOf<'qrz_compare'>;
}
export type ReviewService = keyof ReviewAnswers;
// A stored answer as read back: a store written by an earlier version may
// hold a member of another shape, so each is checked before it is used.
export type StoredAnswer<T> = { readonly [M in keyof T]?: unknown };
// The review request's reply for one service.
export type ReviewOf<S extends ReviewService> = Omit<NonNullable<ReplyOf<'review'>>, 'answer'> & { answer: StoredAnswer<ReviewAnswers[S]> };

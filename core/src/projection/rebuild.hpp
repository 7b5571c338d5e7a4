#pragma once
// The full rebuild of the projection from the stored log: every event and
// the membership tables go through the event-set verification, and the
// derived tables are written afresh from its result.
#include "projection/views.hpp"
#include "store/context.hpp"
#include "store/sqlite.hpp"
#include "store/sync_state.hpp"
#include "store/verify.hpp"

namespace korvale::projection {

using store::Connection;
using store::Context;
using store::Parallelism;
using store::ProgressFn;
using store::SignedEvent;

// Every stored event, decoded, in ascending digest order.
std::vector<SignedEvent> all_events(Connection& connection, const Parallelism& parallelism = Parallelism{});

// The purges the projection last accepted: each rebuilt the projection at
// once and dropped its events' content then.
store::CarriedOutPurges carried_out_purges(Connection& connection);

// The events this store holds only as stubs in contacts that no valid purge
// erased, as the last rebuild left them: their content went with a purge
// found invalid since (its signer revoked before it), and peers that still
// hold it are asked for it.
store::IdSet wanted_stubs(Connection& connection);

// Runs inside the caller's open transaction; the first failure is thrown
// and the caller's transaction rolls it back.
void rebuild_projection(Connection& connection, const Context& context, const ProgressFn& progress,
                        const Parallelism& parallelism = Parallelism{});

// The two halves of a rebuild. The first judges the stored log and writes
// nothing; its failure means the stored records themselves do not verify.
// The second replaces the derived tables with its result.
store::VerifiedEventSet verify_stored_log(Connection& connection, const Context& context, const ProgressFn& progress,
                                          const Parallelism& parallelism = Parallelism{});
void write_projection(Connection& connection, const store::VerifiedEventSet& result, const ProgressFn& progress,
                      const Parallelism& parallelism = Parallelism{});

// Removes the claims and proofs that name an erased contact (one with a
// valid, unrefused purge node), compared exactly.
void purged_entities(Connection& connection);

}  // namespace korvale::projection

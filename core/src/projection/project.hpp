#pragma once
// The one entry through which new events reach the projection: intake,
// envelope checks, causal ordering, then incremental admission or a full
// rebuild, then the logbook's event limit.
#include <cstddef>
#include <string>
#include <vector>

#include "projection/nodes.hpp"
#include "store/context.hpp"
#include "store/event.hpp"
#include "store/parallel.hpp"
#include "store/sqlite.hpp"
#include "store/verify.hpp"

namespace korvale::projection {

struct ProjectionOutcome {
    std::vector<store::SignedEvent> deferred;  // history missing; batch order
    std::size_t placed = 0;
};

// Inside the caller's BEGIN IMMEDIATE transaction; never commits or rolls
// back. trusted: the caller signed the events itself (no signature check).
// force: rebuild in full even without new events. The first failure is
// thrown; events whose history is missing come back as deferred.
ProjectionOutcome project_events(store::Connection& connection, const store::Context& context,
                                 std::vector<BatchEvent> events, bool trusted, bool force,
                                 const store::ProgressFn& progress,
                                 const store::Parallelism& parallelism = store::Parallelism{});

// The same for events without digests: each is written canonically and
// digested on workers first.
ProjectionOutcome project_events_chunked(store::Connection& connection, const store::Context& context,
                                         std::vector<store::SignedEvent> events, bool trusted, bool force,
                                         const store::ProgressFn& progress,
                                         const store::Parallelism& parallelism = store::Parallelism{});

// The signing keys of the devices that hold a grant in the store.
store::ReadyKeys granted_keys(store::Connection& connection);

// One event written canonically and digested; with keys, its signature
// checked against its author's key, kept as checked_key when it holds (a
// failure is left for project_events to report in its order). Needs no
// store, and one event's work is independent of any other's.
struct PreparedEvent {
    std::string digest, text, checked_key;
};
PreparedEvent prepare_event(const store::SignedEvent& event, const store::ReadyKeys* keys);
BatchEvent batch_event(store::SignedEvent event, PreparedEvent prepared);

// Each event written canonically and digested on workers; with keys, its
// signature also checked there against its author's key, and the key kept
// as checked_key when it holds (a failure is left for project_events to
// report in its order). Needs no store: it may run beside a transaction.
std::vector<BatchEvent> prepare_events(std::vector<store::SignedEvent> events, const store::ReadyKeys* keys,
                                       const store::ChunkProgress& progress,
                                       const store::Parallelism& parallelism = store::Parallelism{});

}  // namespace korvale::projection

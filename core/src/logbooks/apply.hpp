#pragma once
// Applying a bundle: the one road by which records written on other devices
// enter this logbook (sync deltas, whole-bundle sync, restore). A bundle is
// stored whole or not at all.
#include <functional>
#include <string>
#include <vector>

#include "json/json.hpp"
#include "projection/nodes.hpp"
#include "store/bundle.hpp"
#include "store/store.hpp"
#include "store/verify.hpp"

namespace korvale::logbooks {

// Section bounds, checked before anything is read or written ("bundle too
// large" above them).
inline constexpr std::size_t kBundleEventLimit = 2'000'000;

// The checks of the sections whose records belong to subsystems above the
// store (peer links, claims, proofs, rule packs). Each takes one record as
// the bundle carries it, inside the apply's transaction (so grants of the
// same bundle are already stored), throws the first check it fails and
// returns the canonical text to store; the row id is its digest. A check
// left empty refuses its whole section: stored unchecked, such records
// would be passed on to every peer as if genuine.
// A record the bundle holds as a plain value (or a shape with plain
// values), read as its typed record through its canonical text, so that
// the typed reader's rules and messages apply.
template <class Typed, class Held>
Typed typed_record(const Held& held) {
    return json::from_text<Typed>(json::to_canonical(held));
}

template <class Record>
using SectionCheck = std::function<std::string(const Record&, store::Connection&, const store::Context&)>;
struct SectionChecks {
    SectionCheck<store::SignedBody> links;
    SectionCheck<store::LocalClaim> claims;
    SectionCheck<store::ClaimEnvelope> peer_claims;
    SectionCheck<store::SignedBody> proofs;
    SectionCheck<store::SignedBody> packs;
};

// Checks every record against the context and the grants (grants first, so
// records of the same bundle may rest on them), stores what is new and
// hands the events to the projection, all in one BEGIN IMMEDIATE
// transaction; a newly stored revocation rebuilds the projection in full.
// Returns the events whose predecessor or parent is not stored yet. Claims
// and proofs of an erased contact are removed before the commit when the
// bundle brings new ones or a new purge. A checkpoint after a committed purge that fails is logged, not
// thrown. The messages are pinned by core/tests/logbooks/apply_test.cpp.
std::vector<store::SignedEvent> apply_bundle(store::Store& store, store::Bundle bundle,
                                             const store::ProgressFn& progress, const SectionChecks& checks = {});

// What apply_bundle does inside the caller's BEGIN IMMEDIATE transaction,
// which the caller commits; `checkpoint` asks for checkpoint_applied once
// it has (a purge was placed).
struct AppliedBundle {
    std::vector<store::SignedEvent> pending;
    bool checkpoint = false;
};
AppliedBundle apply_bundle_in_transaction(store::Store& store, store::Bundle bundle, const store::ProgressFn& progress,
                                          const SectionChecks& checks = {});
// The same with events prepared beforehand (projection::prepare_events,
// perhaps beside another transaction), which follow the bundle's own.
AppliedBundle apply_prepared_in_transaction(store::Store& store, store::Bundle bundle,
                                            std::vector<projection::BatchEvent> prepared,
                                            const SectionChecks& checks = {});
// The checkpoint that takes erased content out of the write-ahead log; a
// failure is logged.
void checkpoint_applied(store::Connection& connection) noexcept;

// apply_bundle of a copy; events left pending fail with "missing previous
// event; retry complete sync" (what was applied stays committed).
void import_bundle(store::Store& store, const store::Bundle& bundle, const SectionChecks& checks = {});

// The state hash two devices compare at the end of a sync.
std::string sync_state_hash(store::Store& store);

}  // namespace korvale::logbooks

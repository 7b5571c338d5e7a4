/*
 * Stores the records of a bundle and projects its events, all inside one write transaction.
 * Control runs from the size limits through loading the collection context to the record sections
 * and then the events, because later checks and the projection read what earlier steps have
 * stored. The entry points differ in who opens the transaction and in whether some events arrive
 * already prepared, and they meet in one internal function. Flags raised while storing decide
 * whether the projection is rebuilt and whether erased contacts are cleaned up. The log checkpoint
 * waits until after the commit.
 */
#include "logbooks/apply.hpp"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include <fmt/format.h>

#include "base/error.hpp"
#include "json/json.hpp"
#include "logbooks/events.hpp"
#include "logbooks/routes.hpp"
#include "projection/project.hpp"
#include "projection/rebuild.hpp"
#include "projection/state_buckets.hpp"
#include "store/authorize.hpp"
#include "store/presets.hpp"
#include "store/replicated.hpp"
#include "store/rows.hpp"
#include "store/settings.hpp"

namespace korvale::logbooks {
namespace {

using store::Bundle;
using store::Table;

// Events of the bundle and events prepared beforehand share one limit, so splitting a load between
// the two does not raise it. A section exactly at its bound passes: 64 grants are accepted and 65
// throw.
void check_section_sizes(const Bundle& b, std::size_t prepared_events) {
    const std::pair<std::size_t, std::size_t> sections[] = {{b.events.size() + prepared_events, kBundleEventLimit},
                                                            {b.grants.size(), 64},
                                                            {b.revocations.size(), 64},
                                                            {b.packs.size(), 64},
                                                            {b.links.size(), 256},
                                                            {b.presets.size(), 8192},
                                                            {b.settings.size(), 4096},
                                                            {b.routes.size(), 4096},
                                                            {b.claims.size(), 10000},
                                                            {b.peer_claims.size(), 10000},
                                                            {b.proofs.size(), 10000}};
    for (const auto& [size, bound] : sections)
        if (size > bound) throw Error("bundle too large");
}

// Whatever makes the context fail to load is reported as the device not having joined, with the
// original error attached as the cause. The real reason has to be looked for there.
store::Context joined_context(store::Connection& connection) {
    try {
        return store::load_context(connection);
    } catch (...) {
        throw Error("device has not joined a collection", current_error());
    }
}

// Records whose checks live above the store: stored only through the
// caller's check, never unchecked.
template <class Record>
bool store_checked(store::Connection& connection, Table table, const std::vector<Record>& section,
                   const SectionCheck<Record>& check, const store::Context& context, std::string_view name) {
    // An empty section returns before the check is looked at, so a caller may leave a check unset
    // as long as no bundle carries such records.
    if (section.empty()) return false;
    if (!check) throw Error(fmt::format("bundle carries {}, which this version cannot check yet", name));
    bool written = false;
    // The compound assignment calls the write for each record even once the flag is true. A
    // short-circuiting "or" would stop storing after the first new record. The text stored is what
    // the check returns, not the record as received.
    for (const Record& record : section)
        written |= store::write_digest_keyed(connection, table, check(record, connection, context)).second;
    return written;
}

// Set only when a write reports something new, so a bundle of already known revocations, claims
// and proofs does not set off the rebuild or the cleanup that depend on these flags.
struct StoredSections {
    bool new_revocation = false;
    bool new_claim_or_proof = false;
};

// Steps inside the transaction, in the order the checks of later sections
// rely on: grants first.
StoredSections store_record_sections(store::Store& store, const Bundle& bundle, const store::Context& context,
                                     const SectionChecks& checks) {
    store::Connection& connection = store.connection;
    // Each grant is written as soon as it passes, under its device id. The later checks receive
    // the same connection, so they can find grants that arrived in this very bundle.
    for (const store::SignedGrant& grant : bundle.grants) {
        store::check_record_device(grant, context);
        store::write_section_record(connection, Table::grants, grant.body.device.id.to_string(), grant);
    }
    StoredSections stored;
    for (const store::SignedRevocation& revocation : bundle.revocations) {
        // The signature is verified against the collection's authority before any field of the
        // body is used. The collection is compared separately, because a revocation with a valid
        // signature may still name another collection.
        store::verify_envelope_revocation(revocation, context.authority);
        if (revocation.body.collection != context.collection) throw Error("wrong revocation collection");
        stored.new_revocation |=
            store::write_section_record(connection, Table::revocations, revocation.body.device.to_string(), revocation);
    }
    // The result is dropped here, as for peer claims and packs below: new records of these
    // sections call for no further work in the projection.
    store_checked(connection, Table::links, bundle.links, checks.links, context, "peer links");
    // A preset arrives as a general signed body and is first read as its typed form. Check, digest
    // and stored record then all come from that one typed value, so the row id matches what is
    // stored. Settings follow the same path.
    for (const store::SignedBody& body : bundle.presets) {
        const store::SignedPreset preset = typed_record<store::SignedPreset>(body);
        store::check_received_preset(connection, preset, context.collection);
        store::write_section_record(connection, Table::presets, store::signed_preset_digest(preset), preset);
    }
    for (const store::SignedBody& body : bundle.settings) {
        const store::SignedSetting setting = typed_record<store::SignedSetting>(body);
        store::check_setting_record(connection, setting, context.collection);
        store::write_section_record(connection, Table::settings, store::signed_setting_digest(setting), setting);
    }
    // A route has its own check that takes the whole store, and it is stored under the digest of
    // its canonical text.
    for (const store::SignedRoute& route : bundle.routes) {
        check_route_record(store, route, context.collection);
        store::write_digest_keyed(connection, Table::routes, json::to_canonical(route));
    }
    stored.new_claim_or_proof |=
        store_checked(connection, Table::claims, bundle.claims, checks.claims, context, "contact claims");
    store_checked(connection, Table::peer_claims, bundle.peer_claims, checks.peer_claims, context, "peer claims");
    stored.new_claim_or_proof |=
        store_checked(connection, Table::proofs, bundle.proofs, checks.proofs, context, "match proofs");
    store_checked(connection, Table::packs, bundle.packs, checks.packs, context, "rule packs");
    return stored;
}

// The bundle's own events are prepared here, after its other sections
// are stored, and go before the prepared ones.
AppliedBundle apply_in_transaction(store::Store& store, Bundle bundle, std::vector<projection::BatchEvent> prepared,
                                   const store::ProgressFn& progress, const SectionChecks& checks) {
    // The limits come first, so an oversized bundle is refused before the context is read or a
    // signature verified.
    check_section_sizes(bundle, prepared.size());
    store::Connection& connection = store.connection;
    const store::Context context = joined_context(connection);
    const StoredSections stored = store_record_sections(store, bundle, context, checks);
    std::vector<projection::BatchEvent> events;
    if (!bundle.events.empty()) {
        // Taken before the events are moved away, since the progress callback still needs the
        // number afterwards.
        const std::size_t total = bundle.events.size();
        events = projection::prepare_events(std::move(bundle.events), nullptr, [&](std::size_t done, std::size_t) {
            // The count handed in is halved and set against the number of the bundle's own events:
            // with 100 events, a count of 50 is shown as 25 of 100 and a count of 200 as 100 of
            // 100.
            if (progress) progress("verify", done / 2, total);
        });
    }
    events.insert(events.end(), std::make_move_iterator(prepared.begin()), std::make_move_iterator(prepared.end()));
    // Looked up now because the events are moved into the projection below and cannot be inspected
    // after that. Both the bundle's own and the prepared events are searched.
    const bool purge = std::any_of(events.begin(), events.end(), [](const projection::BatchEvent& e) {
        return e.event.body.payload.kind() == model::ChangeKind::purge;
    });
    // A newly stored revocation is passed on here, because it can change the standing of events
    // projected long ago and not just of those in this batch.
    auto outcome =
        projection::project_events(connection, context, std::move(events), false, stored.new_revocation, progress);
    check_pending_dependencies(outcome.deferred);
    // A claim or proof of an erased contact goes, whether the claim or the
    // purge is what arrived.
    const bool placed_purge = purge && outcome.placed > 0;
    if (stored.new_claim_or_proof || placed_purge) projection::purged_entities(connection);
    // The second value tells whoever commits that a checkpoint is due. It cannot be run here,
    // where the transaction is still open.
    return {std::move(outcome.deferred), placed_purge};
}

}  // namespace

AppliedBundle apply_bundle_in_transaction(store::Store& store, Bundle bundle, const store::ProgressFn& progress,
                                          const SectionChecks& checks) {
    return apply_in_transaction(store, std::move(bundle), {}, progress, checks);
}

// No progress function is passed on, so this path reports nothing, even for events the bundle
// itself carries.
AppliedBundle apply_prepared_in_transaction(store::Store& store, Bundle bundle,
                                            std::vector<projection::BatchEvent> prepared, const SectionChecks& checks) {
    return apply_in_transaction(store, std::move(bundle), std::move(prepared), nullptr, checks);
}

void checkpoint_applied(store::Connection& connection) noexcept {
    // The bundle is committed: a checkpoint that fails leaves the erased
    // content only in the write-ahead log until the next one, and is no
    // reason to report the bundle as not applied.
    try {
        store::wal_checkpoint_truncate(connection);
    } catch (const Error& error) {
        std::fprintf(stderr, "korvale: checkpoint after applying a bundle failed: %s\n", error.full_text().c_str());
    }
}

// An exception anywhere before the commit leaves the transaction uncommitted, so neither records
// nor events of the bundle remain.
std::vector<store::SignedEvent> apply_bundle(store::Store& store, Bundle bundle, const store::ProgressFn& progress,
                                             const SectionChecks& checks) {
    store::Transaction transaction(store.connection, store::Transaction::Kind::immediate);
    AppliedBundle applied = apply_bundle_in_transaction(store, std::move(bundle), progress, checks);
    transaction.commit();
    // SQLite refuses a checkpoint on a connection that has a write transaction open, so this must
    // come after the commit.
    if (applied.checkpoint) checkpoint_applied(store.connection);
    // A member of a local is not moved implicitly on return, so without the explicit move the
    // whole list of pending events would be copied.
    return std::move(applied.pending);
}

// The bundle is taken by const reference and copied into the by-value parameter of apply_bundle,
// which consumes it, so the caller's bundle stays intact.
void import_bundle(store::Store& store, const Bundle& bundle, const SectionChecks& checks) {
    if (!apply_bundle(store, bundle, nullptr, checks).empty())
        throw Error("missing previous event; retry complete sync");
}

// Needs a joined collection: without one it fails with the same error as applying a bundle does.
std::string sync_state_hash(store::Store& store) {
    return projection::compute_state_hash(store.connection, joined_context(store.connection));
}

}  // namespace korvale::logbooks

/*
 * Events are admitted in list order: each is checked against its device's chain and, unless it is
 * a confirm, against its contact's parents, then written to events and nodes. A broken rule
 * throws, while an invalid ancestor only makes the new node invalid, so such an event is still
 * stored. The loop collects touched contacts, changes and dirty buckets, and the views are
 * refreshed once after it from what was collected.
 */
#include "projection/append.hpp"

#include "base/error.hpp"
#include "base/text.hpp"
#include "model/change.hpp"
#include "projection/confirmations.hpp"
#include "projection/state_buckets.hpp"
#include "projection/views.hpp"

namespace korvale::projection {
namespace {


// Whether the event may extend its device's chain; the chain's validity.
bool check_chain(const NodeCache& cache, NodeReader& c, const store::Event& e) {
    // A first event has nothing to inherit from, so it starts its chain as valid.
    if (e.sequence == 1) {
        if (e.previous_event_hash) throw Error("first event has predecessor");
        return true;
    }
    if (!e.previous_event_hash) throw Error("missing previous hash");
    const auto previous = lookup_node(cache, c, *e.previous_event_hash);
    if (!previous) throw Error("missing previous event; retry complete sync");
    // The predecessor must be the same device's and exactly one lower: after sequence 4 only 5
    // passes, and 6 throws.
    if (previous->device_id != e.device_id || previous->sequence + 1 != e.sequence) throw Error("invalid author chain");
    return previous->valid;
}

// The contact-graph rules of a non-confirm event; its validity so far
// combined with its parents'.
bool check_graph(const NodeCache& cache, NodeReader& c, const store::Event& e, bool valid) {
    // One deleted parent among several is enough: with a put and a delete as parents, a put throws
    // and a restore passes.
    bool delete_parent = false;
    for (const std::string& digest : e.parents) {
        const auto parent = lookup_node(cache, c, digest);
        if (!parent) throw Error("missing QSO parent; retry complete sync");
        if (parent->entity_id != e.entity_id) throw Error("parent belongs to different QSO");
        if (parent->kind == "purge") throw Error("an erased QSO cannot change again");
        if (parent->kind == "delete") delete_parent = true;
        // One invalid parent makes the event invalid, but the loop goes on, since a later parent
        // may still break a rule that throws.
        valid = valid && parent->valid;
    }
    const model::ChangeKind kind = e.payload.kind();
    // An event without parents can only be a put of type qso_created; a delete or restore needs
    // something to act on.
    if (!e.parents.empty()) {
        if (kind == model::ChangeKind::put && delete_parent) throw Error("tombstone requires explicit restore");
        if (kind == model::ChangeKind::restore && !delete_parent) throw Error("restore without delete parent");
    } else if (kind != model::ChangeKind::put || e.event_type != store::EventType::qso_created) {
        throw Error("invalid or duplicate QSO creation");
    }
    return valid;
}

}  // namespace

void append_event(store::Connection& c, std::vector<BatchEvent> events, const store::ProgressFn& progress,
                  const store::Parallelism& parallelism) {
    const std::size_t total = events.size();
    // On an empty table this gives 0, so the first node gets ord 1; after a highest ord of 41 the
    // batch continues at 42.
    std::int64_t ord = [&] {
        store::Statement s(c, "SELECT COALESCE(MAX(ord), 0) FROM nodes");
        s.step();
        return s.integer(0);
    }();
    store::Statement insert_event(c, "INSERT INTO events(id,json) VALUES (?,?)");
    store::Statement purged(c,
                            "SELECT 1 FROM nodes WHERE entity_id=? AND kind='purge' AND valid=1 AND refused=0 LIMIT 1");
    NodeWriter nodes(c);
    NodeReader reader(c);

    NodeCache cache;
    cache.reserve(total);
    std::vector<Uuid> touched;
    model::UuidSet touched_set;
    touched_set.reserve(total);
    // The values point at payloads inside events, so that vector must not grow or be reordered
    // before the views are refreshed.
    ChangesByDigest changes;  // into events
    changes.reserve(total);
    std::set<Uuid> confirm_touched;
    DirtyBuckets dirty;

    for (std::size_t i = 0; i < total; ++i) {
        if (i % kProgressEvery == 0 && progress) progress("save", i, total);
        BatchEvent& batch = events[i];
        store::Event& e = batch.event.body;
        const model::ChangeKind kind = e.payload.kind();
        bool valid = check_chain(cache, reader, e);
        // A confirm skips the parent rules and keeps its chain's validity alone.
        if (kind != model::ChangeKind::confirm) valid = check_graph(cache, reader, e, valid);

        NodeRow node;
        node.digest = batch.digest;
        node.device_id = e.device_id;
        node.sequence = e.sequence;
        node.previous = e.previous_event_hash;
        node.entity_id = e.entity_id;
        node.event_id = e.event_id;
        node.parents = e.parents;
        node.kind = model::change_kind_name(kind);
        node.creation = e.event_type == store::EventType::qso_created;
        node.valid = valid;

        ++ord;
        if (!text::is_valid_utf8(batch.text)) throw Error("event text is not valid UTF-8");
        insert_event.reset();
        insert_event.bind(1, std::string_view(batch.digest));
        insert_event.bind(2, std::string_view(batch.text));
        insert_event.step();
        dirty.add(kEventsTable, batch.digest);
        try {
            nodes.insert(node, ord);
        } catch (const Error& error) {
            throw map_unique_violation(error);
        }

        if (kind == model::ChangeKind::confirm) {
            // An invalid confirm, or one for a contact with a valid, unrefused purge, keeps its
            // event and node but leaves no confirmation record and touches no view.
            if (node.valid) {
                const std::string entity = e.entity_id.to_string();
                purged.reset();
                purged.bind(1, std::string_view(entity));
                if (!purged.step()) {
                    insert_confirmation(c, batch.digest, e.entity_id, e.timestamp, e.device_id,
                                        std::get<model::ConfirmChange>(e.payload.value).confirmation);
                    confirm_touched.insert(e.entity_id);
                }
            }
        } else {
            // The set filters repeats while the list keeps first-seen order: contacts A, B, A give
            // A, B.
            if (touched_set.insert(e.entity_id).second) touched.push_back(e.entity_id);
            changes.emplace(batch.digest, &e.payload);
        }
        // Cached last because the node is moved from here; later events in the batch look up their
        // predecessor and parents through this cache.
        cache.emplace(batch.digest, std::move(node));
    }

    const bool removed =
        refresh_contact_views(c, ViewPhase{cache, touched, touched_set, changes, confirm_touched}, dirty, parallelism);
    // The refresh is handed dirty as well, so marking waits until it has returned.
    dirty.mark(c);
    if (progress) progress("save", total, total);
    if (removed) renew_views_version(c);
}

}  // namespace korvale::projection

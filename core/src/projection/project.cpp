/*
 * Admits a batch of signed events into the projection. Events the store already holds in full are
 * dropped, the rest pass the envelope check, and CausalOrder picks those whose history is
 * complete; the others go back to the caller as deferred. What was placed is either appended to
 * the existing tables or stored in events and followed by a full rebuild, depending on force and
 * needs_rebuild. The prepare functions do the work that needs no connection (canonical text,
 * digest, early signature check), so it can run on workers before project_events touches the
 * store.
 */
#include "projection/project.hpp"

#include <algorithm>
#include <exception>
#include <map>
#include <set>
#include <unordered_set>

#include "base/error.hpp"
#include "base/hash.hpp"
#include "base/text.hpp"
#include "crypto/signature.hpp"
#include "json/json.hpp"
#include "projection/append.hpp"
#include "projection/ordered_jobs.hpp"
#include "projection/rebuild.hpp"
#include "store/bundle.hpp"
#include "store/replicated.hpp"

namespace korvale::projection {
namespace {

using Refs = std::vector<const std::string*>;

// The previous event, then the parents, in order.
Refs references(const std::optional<std::string>& previous, const std::vector<std::string>& parents) {
    // The pointers lead into the arguments, so the event or erased entry behind them has to
    // outlive the list. A digest that is both previous event and parent appears twice; run()
    // counts and releases both edges, so the totals still match.
    Refs out;
    if (previous) out.push_back(&*previous);
    for (const std::string& p : parents) out.push_back(&p);
    return out;
}

// An event that a fresh purge lists as erased and that is neither fresh nor known to have a node.
// It takes part in the ordering so that events referencing it can be placed, but it is not part of
// the result. The pointer leads into the batch, which must stay in place while the order is
// computed.
struct StubEntry {
    const model::ErasedEvent* erased;
    std::size_t owner;  // position of the purge that listed it first
};

// Orders the fresh events so that each follows what it references; the
// positions of the events that can be placed, in placed order.
class CausalOrder {
public:
    // The references of the fresh events are looked up first, because the stub loop consults
    // known_ to skip erased events that already have a node.
    CausalOrder(NodeReader& nodes, const std::vector<BatchEvent>& fresh) : nodes_(nodes), fresh_(fresh) {
        for (std::size_t i = 0; i < fresh.size(); ++i) index_.emplace(fresh[i].digest, i);
        for (const BatchEvent& e : fresh_) record(references(e.event.body.previous_event_hash, e.event.body.parents));
        for (std::size_t i = 0; i < fresh.size(); ++i) {
            const auto* purge = std::get_if<model::PurgeChange>(&fresh[i].event.body.payload.value);
            if (!purge) continue;
            for (const model::ErasedEvent& erased : purge->erased) {
                if (index_.contains(erased.digest)) continue;
                if (auto k = known_.find(erased.digest); k != known_.end() && k->second) continue;
                // emplace keeps the first entry: when the purges at positions 1 and 4 list the
                // same digest, the owner is 1.
                stubs_.emplace(erased.digest, StubEntry{&erased, i});
            }
        }
        // A stub can rest on another stub. That digest is then recorded as having no node, which
        // run() does not consult while the other stub is active, since it looks among the stubs
        // first.
        for (const auto& [digest, stub] : stubs_)
            record(references(stub.erased->previous_event_hash, stub.erased->parents));
    }

    // A stub counts as history only if the purge that brought it is placed too, so each round
    // drops the stubs of purges left unplaced and orders again from scratch. Say event 0
    // references a stub owned by purge 2, and purge 2 lacks a parent: the first run places 0, then
    // 2 is excluded, its stub disappears and the second run leaves 0 out. The loop ends because
    // excluded grows in every further round and holds nothing but fresh positions.
    std::vector<std::size_t> placed() {
        std::set<std::size_t> excluded;
        for (;;) {
            std::vector<std::size_t> order;
            std::vector<bool> visited;
            run(excluded, order, visited);
            std::set<std::size_t> blocked;
            for (const auto& [digest, stub] : stubs_)
                if (!visited[stub.owner] && !excluded.contains(stub.owner)) blocked.insert(stub.owner);
            if (blocked.empty()) return order;
            excluded.insert(blocked.begin(), blocked.end());
        }
    }

private:
    // Each distinct digest costs one node read. Fresh digests are skipped, since index_ answers
    // for them.
    void record(const Refs& refs) {
        for (const std::string* digest : refs) {
            if (index_.contains(*digest) || known_.contains(*digest)) continue;
            known_.emplace(*digest, nodes_.read(*digest).has_value());
        }
    }

    // One topological pass over a graph in which positions 0 to n-1 are the fresh events and those
    // from n upwards the active stubs in digest order. An event with a missing reference is never
    // visited, so its descendants keep an indegree above zero and stay out as well, as do the
    // members of a cycle. That is how whole chains end up deferred.
    void run(const std::set<std::size_t>& excluded, std::vector<std::size_t>& order, std::vector<bool>& visited) {
        const std::size_t n = fresh_.size();
        std::vector<const StubEntry*> active;  // stubs_ is ordered by digest
        std::map<std::string_view, std::size_t> stub_index;
        for (const auto& [digest, stub] : stubs_) {
            if (excluded.contains(stub.owner)) continue;
            stub_index.emplace(digest, n + active.size());
            active.push_back(&stub);
        }
        const std::size_t total = n + active.size();
        std::vector<std::size_t> indegree(total, 0);
        std::vector<std::vector<std::size_t>> children(total);
        std::vector<bool> missing(total, false);
        for (std::size_t p = 0; p < total; ++p) {
            const Refs refs =
                p < n ? references(fresh_[p].event.body.previous_event_hash, fresh_[p].event.body.parents)
                      : references(active[p - n]->erased->previous_event_hash, active[p - n]->erased->parents);
            for (const std::string* digest : refs) {
                std::optional<std::size_t> q;
                if (auto f = index_.find(*digest); f != index_.end())
                    q = f->second;
                else if (auto s = stub_index.find(*digest); s != stub_index.end())
                    q = s->second;
                if (q) {
                    // A self-reference would hold the indegree above zero for good, so it adds no
                    // edge.
                    if (*q == p) continue;
                    ++indegree[p];
                    children[*q].push_back(p);
                } else if (auto k = known_.find(*digest); k == known_.end() || !k->second) {
                    missing[p] = true;
                }
            }
        }
        visited.assign(total, false);
        std::vector<std::size_t> stack;  // the smallest on top (at the back)
        // Counting down puts the lowest position at the back, where it is popped first. Children
        // that become ready go on top of the waiting roots: with roots 0 and 1 and event 2 a child
        // of 0, the order is 0, 2, 1.
        for (std::size_t p = total; p-- > 0;)
            if (indegree[p] == 0 && !missing[p]) stack.push_back(p);
        while (!stack.empty()) {
            const std::size_t p = stack.back();
            stack.pop_back();
            visited[p] = true;
            // Stubs are visited to release their children, but they have no event to place.
            if (p < n) order.push_back(p);
            std::vector<std::size_t> ready;
            for (std::size_t child : children[p])
                if (--indegree[child] == 0 && !missing[child]) ready.push_back(child);
            // Descending order again leaves the smallest child at the back, so the same batch and
            // store give the same order.
            std::sort(ready.begin(), ready.end(), std::greater<>());
            stack.insert(stack.end(), ready.begin(), ready.end());
        }
    }

    NodeReader& nodes_;
    const std::vector<BatchEvent>& fresh_;
    std::map<std::string, std::size_t, std::less<>> index_;
    std::map<std::string, bool, std::less<>> known_;  // referenced, not fresh: whether a node exists
    std::map<std::string, StubEntry, std::less<>> stubs_;
};

// The envelope check of every fresh event; the first failure in batch order.
void check_envelopes(const std::vector<BatchEvent>& fresh, const store::ReadyKeys& devices,
                     const store::Context& context, bool trusted, std::size_t incoming,
                     const store::ProgressFn& progress, const store::Parallelism& parallelism) {
    run_in_item_order<bool>(
        fresh,
        [&](const BatchEvent& e) {
            // A signature checked during preparation counts only if the key used then equals the
            // one granted in the store now. If the grant is gone or carries another key, the full
            // check is asked for here.
            const auto author = devices.find(e.event.body.device_id);
            const bool checked =
                !e.checked_key.empty() && author != devices.end() && author->second.key == e.checked_key;
            store::check_event_envelope(e.event, devices, context, !trusted && !checked);
            return true;
        },
        [&](std::size_t done, std::size_t) {
            // Preparation fills the first half of the range and this check the second: with 10
            // incoming events and 4 checked, 5 + 2 = 7. Dropped duplicates make fresh shorter, so
            // the count can end below incoming.
            if (progress) progress("verify", incoming / 2 + done / 2, incoming);
        },
        parallelism);
}

// Decides whether appending is enough. A purge, an event from a revoked device, or an event with
// parents whose entity already has a purge or stub node sends the whole log through verification
// again.
bool needs_rebuild(store::Connection& c, const std::vector<BatchEvent>& placed, const std::set<Uuid>& revoked) {
    store::Statement erased(c, "SELECT 1 FROM nodes WHERE entity_id=? AND (kind='purge' OR stub=1) LIMIT 1");
    for (const BatchEvent& e : placed) {
        const store::Event& body = e.event.body;
        if (body.payload.kind() == model::ChangeKind::purge || revoked.contains(body.device_id)) return true;
        if (body.parents.empty()) continue;
        const std::string entity = body.entity_id.to_string();
        // The statement is prepared once for the whole loop, so it is reset before each new
        // binding.
        erased.reset();
        erased.bind(1, std::string_view(entity));
        if (erased.step()) return true;
    }
    return false;
}

}  // namespace

store::ReadyKeys granted_keys(store::Connection& c) {
    store::DeviceKeys devices;
    // If several grants name the same device, emplace keeps the first one loaded.
    for (const auto& grant : store::load_table_json(
             c, store::Table::grants, [](std::string_view t) { return json::from_text<store::SignedGrant>(t); }))
        devices.emplace(grant.body.device.id, grant.body.device.signing_key);
    return store::ready_keys(devices);
}

// Nothing is written before the envelope check has passed for every fresh event, including those
// that end up deferred, so one bad envelope fails the batch whatever its history. A failure after
// that leaves partial writes for the caller's transaction to undo.
ProjectionOutcome project_events(store::Connection& c, const store::Context& context, std::vector<BatchEvent> events,
                                 bool trusted, bool force, const store::ProgressFn& progress,
                                 const store::Parallelism& parallelism) {
    const std::size_t incoming = events.size();
    NodeReader nodes(c);
    std::vector<bool> keep(events.size(), false);
    std::size_t kept = 0;
    {
        std::unordered_set<std::string_view> seen;  // into events, moved only below
        seen.reserve(events.size());
        for (std::size_t i = 0; i < events.size(); ++i) {
            // Of several events with the same digest, the first stays.
            if (!seen.insert(events[i].digest).second) continue;
            const auto node = nodes.read(events[i].digest);
            if (node && !node->stub) continue;
            // A stub node means the store lacks the content that has now arrived. The rebuild
            // replaces that node, as it writes all of them afresh.
            if (node) force = true;
            keep[i] = true;
            ++kept;
        }
    }
    std::vector<BatchEvent> fresh;
    fresh.reserve(kept);
    for (std::size_t i = 0; i < events.size(); ++i)
        if (keep[i]) fresh.push_back(std::move(events[i]));
    // With force the pass goes on without any fresh event, and the rebuild then works on the
    // stored log alone.
    if (fresh.empty() && !force) return {};

    std::set<Uuid> revoked;
    for (const auto& revocation : store::load_table_json(c, store::Table::revocations, [](std::string_view t) {
             return json::from_text<store::SignedRevocation>(t);
         }))
        revoked.insert(revocation.body.device);
    check_envelopes(fresh, granted_keys(c), context, trusted, incoming, progress, parallelism);

    // The temporary CausalOrder points into fresh, so events may be moved out of it only once this
    // statement has ended.
    const std::vector<std::size_t> order = CausalOrder(nodes, fresh).placed();
    std::vector<bool> is_placed(fresh.size(), false);
    std::vector<BatchEvent> placed;
    placed.reserve(order.size());
    for (std::size_t p : order) {
        is_placed[p] = true;
        placed.push_back(std::move(fresh[p]));
    }
    ProjectionOutcome outcome;
    // Counted here because placed is moved away when it is appended.
    outcome.placed = placed.size();
    for (std::size_t i = 0; i < fresh.size(); ++i)
        if (!is_placed[i]) outcome.deferred.push_back(std::move(fresh[i].event));

    if (force || needs_rebuild(c, placed, revoked)) {
        // The rebuild reads its events from this table, so the placed ones have to be in it first.
        // A row already stored under the same id is left as it is.
        store::Statement insert(c, "INSERT OR IGNORE INTO events(id,json) VALUES (?,?)");
        for (const BatchEvent& e : placed) {
            if (!text::is_valid_utf8(e.text)) throw Error("event text is not valid UTF-8");
            insert.reset();
            insert.bind(1, std::string_view(e.digest));
            insert.bind(2, std::string_view(e.text));
            insert.step();
        }
        rebuild_projection(c, context, progress, parallelism);
    } else {
        append_event(c, std::move(placed), progress, parallelism);
    }
    // Placed after both branches, so the check sees the store as the batch leaves it.
    store::check_collection_event_limit(c);
    return outcome;
}

PreparedEvent prepare_event(const store::SignedEvent& e, const store::ReadyKeys* keys) {
    PreparedEvent p;
    // One canonical writing of the body serves the signature and the
    // stored text.
    std::string message;
    store::write_signed_message(message, e.body);
    // Stays null without keys or for a device not among them. The event then keeps an empty
    // checked_key, which check_envelopes does not count as checked.
    const store::ReadyKey* author = nullptr;
    if (keys)
        if (const auto it = keys->find(e.body.device_id); it != keys->end()) author = &it->second;
    if (author && author->ready) {
        // Only Error is swallowed; other exceptions leave the function and fail the pass.
        try {
            crypto::check_signed_message(author->ready->check_texts(e.signer, e.signature), message);
            p.checked_key = author->key;
        } catch (const Error&) {
        }
    }
    // The digest is taken over the framed text, the same text that is stored with the digest as
    // its id, so neither may change without the other.
    p.text = store::frame_signed_message(message, e);
    p.digest = sha256_hex(p.text);
    return p;
}

BatchEvent batch_event(store::SignedEvent event, PreparedEvent prepared) {
    return BatchEvent{std::move(event), std::move(prepared.digest), std::move(prepared.text),
                      std::move(prepared.checked_key)};
}

std::vector<BatchEvent> prepare_events(std::vector<store::SignedEvent> events, const store::ReadyKeys* keys,
                                       const store::ChunkProgress& progress, const store::Parallelism& parallelism) {
    // Workers read keys through the pointer, so it has to stay alive and unchanged until this call
    // returns. Results come back in the order of events, which lets the loop below pair them by
    // index.
    auto prepared = run_in_item_order<PreparedEvent>(
        events, [keys](const store::SignedEvent& e) { return prepare_event(e, keys); }, progress, parallelism);
    std::vector<BatchEvent> batch;
    batch.reserve(events.size());
    for (std::size_t i = 0; i < events.size(); ++i)
        batch.push_back(batch_event(std::move(events[i]), std::move(prepared[i])));
    return batch;
}

ProjectionOutcome project_events_chunked(store::Connection& c, const store::Context& context,
                                         std::vector<store::SignedEvent> events, bool trusted, bool force,
                                         const store::ProgressFn& progress, const store::Parallelism& parallelism) {
    const std::size_t total = events.size();
    // No keys are passed, so every checked_key stays empty and the signature check is left to
    // check_envelopes, unless trusted is set. With 10 events the progress climbs to 5 here, where
    // check_envelopes takes over.
    std::vector<BatchEvent> batch = prepare_events(
        std::move(events), nullptr,
        [&](std::size_t done, std::size_t) {
            if (progress) progress("verify", done / 2, total);
        },
        parallelism);
    return project_events(c, context, std::move(batch), trusted, force, progress, parallelism);
}

}  // namespace korvale::projection

#include "store/verify.hpp"

#include <algorithm>
#include <unordered_map>
#include <variant>

#include "base/error.hpp"
#include "base/hash.hpp"
#include "base/time.hpp"
#include "model/qso.hpp"
#include "store/authorize.hpp"

namespace korvale::store {
namespace {

using model::ChangeKind;
using model::ErasedEvent;
using model::ErasedKind;

// With a canonical body the signature is checked against it.
void check_envelope(const SignedEvent& signed_event, const DeviceKeys& devices, const Context& context,
                    std::optional<std::string_view> canonical_body);

constexpr std::size_t kMaxEvents = 2'000'000;
constexpr std::uint64_t kMaxSequence = 2'000'000;
constexpr std::size_t kMaxParents = 64;
constexpr std::size_t kMaxPurge = 1024;

bool is_hex_digest(std::string_view s) {
    if (s.size() != 64) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

void check_purge_list(const Event& event, const std::vector<ErasedEvent>& erased) {
    bool ok = !erased.empty() && erased.size() <= kMaxPurge;
    for (const auto& e : erased) {
        if (!ok) break;
        ok = e.entity_id == event.entity_id && !e.device_id.is_nil() && e.sequence >= 1 &&
             e.sequence <= kMaxSequence && e.parents.size() <= kMaxParents && is_hex_digest(e.digest);
    }
    if (!ok) throw Error("invalid purge");
}

// One node of the graph: an event of the set, or an erased record standing
// in for an event whose content is gone. Points at its source, never copies.
struct Node {
    const SignedEvent* event = nullptr;
    const ErasedEvent* erased = nullptr;
    std::size_t index = 0;  // position in digest order, set once the graph is complete

    const Uuid& device() const { return event ? event->body.device_id : erased->device_id; }
    std::uint64_t sequence() const { return event ? event->body.sequence : erased->sequence; }
    const Uuid& entity() const { return event ? event->body.entity_id : erased->entity_id; }
    const Uuid& event_id() const { return event ? event->body.event_id : erased->event_id; }
    const std::optional<std::string>& previous() const {
        return event ? event->body.previous_event_hash : erased->previous_event_hash;
    }
    const std::vector<std::string>& parents() const {
        return event ? event->body.parents : erased->parents;
    }
    ChangeKind change_kind() const {
        return event ? event->body.payload.kind() : model::change_kind_of(erased->kind);
    }
    std::string_view kind() const { return model::change_kind_name(change_kind()); }
    bool is(ChangeKind k) const { return change_kind() == k; }
    bool is_purge_event() const { return event && event->body.payload.kind() == ChangeKind::purge; }
};

using NodeMap = std::map<std::string, Node>;
using Position = std::pair<Uuid, std::uint64_t>;

struct PerEvent {
    std::string digest;
    std::optional<Error> error;
};

void check_limits(const Bundle& set) {
    if (set.events.size() > kMaxEvents || set.grants.size() > 64 || set.packs.size() > 64 ||
        set.links.size() > 256 || set.claims.size() > 10000 || set.peer_claims.size() > 10000 ||
        set.proofs.size() > 10000)
        throw Error("prototype collection limit exceeded");
}

DeviceKeys admit_grants(const Bundle& set, const Context& context) {
    DeviceKeys devices;
    std::set<std::pair<std::string, std::string>> key_pairs;
    for (const auto& grant : set.grants) {
        check_record_device(grant, context);
        const crypto::Device& d = grant.body.device;
        if (!key_pairs.emplace(d.signing_key, d.transport_key).second)
            throw Error("duplicate device keys");
        if (!devices.emplace(d.id, d.signing_key).second) throw Error("duplicate device UUID");
    }
    return devices;
}

std::map<Uuid, const crypto::Revocation*> admit_revocations(const Bundle& set, const Context& context,
                                                    const DeviceKeys& devices) {
    std::map<Uuid, const crypto::Revocation*> out;
    for (const auto& signed_rev : set.revocations) {
        verify_envelope_revocation(signed_rev, context.authority);
        const crypto::Revocation& r = signed_rev.body;
        if (r.collection != context.collection || !devices.contains(r.device))
            throw Error("invalid revocation");
        if ((r.through_sequence == 0) != !r.through_hash.has_value())
            throw Error("invalid revocation frontier");
        if (!out.emplace(r.device, &r).second) throw Error("duplicate revocation");
    }
    return out;
}

class Verifier {
public:
    Verifier(const Context& context, const Bundle& set) : context_(context), set_(set) {}

    VerifiedEventSet run(const ProgressFn& progress, const Parallelism& parallelism) {
        check_limits(set_);
        devices_ = admit_grants(set_, context_);
        revocations_ = admit_revocations(set_, context_, devices_);
        check_events(progress, parallelism);
        take_events();
        judge_purges();
        admit_erased();
        check_frontiers();
        check_node_rules();
        order_causally();
        mark_erasures();
        VerifiedEventSet out;
        out.views = build_views();
        out.nodes = node_rows();
        out.confirmations = confirmation_rows();
        out.erased_digests = std::move(erased_digests_);
        return out;
    }

private:
    void check_events(const ProgressFn& progress, const Parallelism& parallelism) {
        auto job = [this](const SignedEvent& e) {
            PerEvent r;
            try {
                // One canonical writing of the body serves signature and digest.
                const std::string body = json::to_canonical(e.body);
                check_envelope(e, devices_, context_, body);
                r.digest = sha256_hex(signed_event_canonical(e, body));
            } catch (...) {
                r.error = current_error();
            }
            return r;
        };
        ChunkProgress report;
        if (progress) report = [&](std::size_t done, std::size_t total) { progress("verify", done, total); };
        per_event_ = parallel_chunks<SignedEvent, PerEvent>(set_.events, job, report, parallelism);
    }

    void take_events() {
        for (std::size_t i = 0; i < set_.events.size(); ++i) {
            const PerEvent& r = per_event_[i];
            if (r.error) throw *r.error;
            const Event& b = set_.events[i].body;
            if (!event_ids_.insert(b.event_id).second) throw Error("event UUID equivocation");
            if (!positions_.emplace(b.device_id, b.sequence).second) throw Error("replica sequence fork");
            nodes_.emplace(r.digest, Node{&set_.events[i], nullptr});
        }
    }

    void judge_purges() {
        for (std::size_t i = 0; i < set_.events.size(); ++i) {
            const auto* purge = std::get_if<model::PurgeChange>(&set_.events[i].body.payload.value);
            if (!purge) continue;
            const std::string& purge_digest = per_event_[i].digest;
            bool consistent = true;
            for (const ErasedEvent& e : purge->erased) {
                if (auto n = nodes_.find(e.digest); n != nodes_.end()) {
                    auto form = erased_event_of(*n->second.event, e.digest);
                    consistent = form && *form == e;
                } else if (auto a = admitted_.find(e.digest); a != admitted_.end()) {
                    consistent = *a->second == e;
                } else {
                    consistent = !positions_.contains({e.device_id, e.sequence}) &&
                                 !event_ids_.contains(e.event_id);
                }
                if (!consistent) break;
            }
            if (!consistent) {
                refused_.insert(purge_digest);
                continue;
            }
            for (const ErasedEvent& e : purge->erased) {
                if (nodes_.contains(e.digest) || admitted_.contains(e.digest)) continue;
                positions_.emplace(e.device_id, e.sequence);
                event_ids_.insert(e.event_id);
                admitted_.emplace(e.digest, &e);
            }
        }
    }

    void admit_erased() {
        for (const auto& [digest, e] : admitted_) {
            if (!devices_.contains(e->device_id)) throw Error("erased event author not authorized");
            nodes_.emplace(digest, Node{nullptr, e});
        }
    }

    void check_frontiers() {
        for (const auto& [device, r] : revocations_) {
            if (!r->through_hash) continue;
            auto n = nodes_.find(*r->through_hash);
            if (n == nodes_.end()) continue;
            if (n->second.device() != device || n->second.sequence() != r->through_sequence)
                throw Error("revocation frontier mismatch");
        }
    }

    bool is_deletion(const Node& n) const { return n.is(ChangeKind::delete_); }

    void check_node_rules() {
        std::set<Uuid> creations;
        for (const auto& [digest, node] : nodes_) {
            const auto& previous = node.previous();
            if (node.sequence() == 1) {
                if (previous) throw Error("first event has predecessor");
            } else {
                if (!previous) throw Error("missing previous hash");
                auto p = nodes_.find(*previous);
                if (p == nodes_.end()) throw Error("missing previous event; retry complete sync");
                if (p->second.device() != node.device() || p->second.sequence() + 1 != node.sequence())
                    throw Error("invalid author chain");
            }
            if (node.is(ChangeKind::confirm)) continue;
            const auto& parents = node.parents();
            if (parents.empty()) {
                bool creation = node.event ? node.is(ChangeKind::put) &&
                                                 node.event->body.event_type == EventType::qso_created
                                           : node.erased->kind == ErasedKind::put;
                if (!creation || !creations.insert(node.entity()).second)
                    throw Error("invalid or duplicate QSO creation");
                continue;
            }
            bool some_deletion = false;
            bool all_deletions = true;
            for (const auto& parent : parents) {
                auto p = nodes_.find(parent);
                if (p == nodes_.end()) throw Error("missing QSO parent; retry complete sync");
                if (p->second.entity() != node.entity()) throw Error("parent belongs to different QSO");
                if (p->second.is_purge_event()) throw Error("an erased QSO cannot change again");
                bool deletion = is_deletion(p->second);
                some_deletion = some_deletion || deletion;
                all_deletions = all_deletions && deletion;
            }
            if (some_deletion && node.is(ChangeKind::put)) throw Error("tombstone requires explicit restore");
            if (!some_deletion && node.is(ChangeKind::restore)) throw Error("restore without delete parent");
            if (node.is_purge_event()) {
                const auto& erased = std::get<model::PurgeChange>(node.event->body.payload.value).erased;
                bool covered = all_deletions && !erased.empty();
                for (const auto& parent : parents) {
                    if (!covered) break;
                    covered = std::any_of(erased.begin(), erased.end(),
                                          [&](const ErasedEvent& e) { return e.digest == parent; });
                }
                if (!covered) throw Error("only a QSO in the trash can be erased");
            }
        }
    }

    bool revocation_allows(const std::string& digest, const Node& node) const {
        auto r = revocations_.find(node.device());
        if (r == revocations_.end()) return true;
        const crypto::Revocation& rev = *r->second;
        if (!rev.through_hash || !nodes_.contains(*rev.through_hash)) return false;
        if (node.sequence() > rev.through_sequence) return false;
        return node.sequence() != rev.through_sequence || digest == *rev.through_hash;
    }

    void order_causally() {
        // Nodes are numbered in digest order; the graph walk works on numbers.
        const std::size_t n = nodes_.size();
        std::vector<NodeMap::value_type*> by_index;
        by_index.reserve(n);
        std::unordered_map<std::string_view, std::size_t> index;
        index.reserve(n);
        for (auto& entry : nodes_) {
            entry.second.index = by_index.size();
            index.emplace(entry.first, by_index.size());
            by_index.push_back(&entry);
        }
        constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);
        auto find = [&](const std::string& digest) {
            auto it = index.find(digest);
            return it == index.end() ? kAbsent : it->second;
        };
        std::vector<std::size_t> counts(n, 0);
        std::vector<std::vector<std::size_t>> dependents(n);
        for (std::size_t i = 0; i < n; ++i) {
            const Node& node = by_index[i]->second;
            auto depend_on = [&](const std::string& digest) {
                ++counts[i];
                // A dependency outside the set is never placed: its
                // dependents stay unplaced and the walk reports a cycle.
                if (auto d = find(digest); d != kAbsent) dependents[d].push_back(i);
            };
            if (const auto& p = node.previous()) depend_on(*p);
            for (const auto& parent : node.parents()) depend_on(parent);
        }
        std::vector<std::size_t> stack;
        for (std::size_t i = 0; i < n; ++i)
            if (counts[i] == 0) stack.push_back(i);
        valid_.assign(n, 0);
        order_.reserve(n);
        while (!stack.empty()) {
            const std::size_t top = stack.back();
            stack.pop_back();
            const auto& [digest, node] = *by_index[top];
            order_.push_back(by_index[top]);
            bool ok = revocation_allows(digest, node);
            if (ok && node.previous()) ok = valid_[find(*node.previous())] != 0;
            for (const auto& parent : node.parents()) ok = ok && valid_[find(parent)] != 0;
            valid_[top] = ok ? 1 : 0;
            for (std::size_t dependent : dependents[top])
                if (--counts[dependent] == 0) stack.push_back(dependent);
        }
        if (order_.size() != n) throw Error("causal cycle");
    }

    bool valid(const Node& node) const { return valid_[node.index] != 0; }

    void mark_erasures() {
        for (const auto& [digest, node] : nodes_) {
            if (!node.is_purge_event() || !valid(node) || refused_.contains(digest)) continue;
            erased_contacts_.insert(node.entity());
            for (const auto& e : std::get<model::PurgeChange>(node.event->body.payload.value).erased) {
                auto n = nodes_.find(e.digest);
                if (n != nodes_.end() && n->second.event) erased_digests_.insert(e.digest);
            }
        }
    }

    std::vector<model::QsoView> build_views() const {
        std::map<Uuid, std::map<std::string_view, const Node*>> heads;
        for (const auto& [digest, node] : nodes_)
            if (valid(node) && !node.is(ChangeKind::confirm)) heads[node.entity()].emplace(digest, &node);
        for (const auto& [digest, node] : nodes_) {
            if (!valid(node)) continue;
            auto h = heads.find(node.entity());
            if (h == heads.end()) continue;
            for (const auto& parent : node.parents()) h->second.erase(parent);
        }
        std::vector<model::QsoView> views;
        for (const auto& [entity, file] : heads) {
            model::QsoView view;
            view.id = entity;
            for (const auto& [digest, node] : file) {
                if (!node->event) continue;
                const auto& change = node->event->body.payload;
                model::Variant v{std::string(digest), node->device(), change};
                if (change.kind() == ChangeKind::purge) {
                    if (!refused_.contains(std::string(digest))) continue;
                    v.change = model::delete_change();
                }
                view.deleted = view.deleted || v.change.kind() == ChangeKind::delete_;
                view.variants.push_back(std::move(v));
            }
            if (view.variants.empty()) continue;
            view.conflict = view.variants.size() != 1;
            views.push_back(std::move(view));
        }
        return views;
    }

    std::vector<NodeRow> node_rows() const {
        std::vector<NodeRow> rows;
        rows.reserve(order_.size());
        for (const auto* entry : order_) {
            const auto& [digest, node] = *entry;
            NodeRow row{digest,         node.device(),  node.sequence(), node.previous(),
                        node.entity(),  node.event_id(), node.parents(), node.kind()};
            row.creation = node.event ? node.event->body.event_type == EventType::qso_created
                                      : node.erased->kind == ErasedKind::put && node.erased->parents.empty();
            row.stub = node.erased != nullptr;
            row.valid = valid(node);
            row.refused = refused_.contains(digest);
            rows.push_back(std::move(row));
        }
        return rows;
    }

    std::vector<ConfirmationRow> confirmation_rows() const {
        std::vector<ConfirmationRow> rows;
        for (const auto& [digest, node] : nodes_) {
            if (!node.event || !valid(node)) continue;
            const auto* confirm = std::get_if<model::ConfirmChange>(&node.event->body.payload.value);
            if (!confirm || erased_digests_.contains(digest) || erased_contacts_.contains(node.entity()))
                continue;
            const Event& b = node.event->body;
            rows.push_back({digest, b.entity_id, b.timestamp, b.device_id, confirm->confirmation});
        }
        return rows;
    }

    const Context& context_;
    const Bundle& set_;
    DeviceKeys devices_;
    std::map<Uuid, const crypto::Revocation*> revocations_;
    std::vector<PerEvent> per_event_;
    std::set<Uuid> event_ids_;
    std::set<Position> positions_;
    NodeMap nodes_;
    std::map<std::string, const ErasedEvent*> admitted_;
    std::set<std::string> refused_;
    std::vector<const NodeMap::value_type*> order_;
    std::vector<char> valid_;  // by node index
    std::set<std::string> erased_digests_;
    std::set<Uuid> erased_contacts_;
};

}  // namespace

void check_event_envelope(const SignedEvent& signed_event, const DeviceKeys& devices,
                          const Context& context, bool check_signature) {
    if (!check_signature) return check_envelope(signed_event, devices, context, std::nullopt);
    check_envelope(signed_event, devices, context, json::to_canonical(signed_event.body));
}

namespace {

void check_envelope(const SignedEvent& signed_event, const DeviceKeys& devices, const Context& context,
                    std::optional<std::string_view> canonical_body) {
    const Event& e = signed_event.body;
    if (e.format != kEventFormat || e.collection_id != context.collection || e.event_id.is_nil() ||
        e.entity_id.is_nil())
        throw Error("invalid event envelope");
    auto time = parse_rfc3339(e.timestamp);
    if (!time) throw Error("invalid event timestamp", Error(time.error()));
    if (time->offset_seconds != 0 || e.timestamp.back() != 'Z')
        throw Error("event timestamp must be UTC and end in Z");
    if (e.sequence < 1 || e.sequence > kMaxSequence || e.parents.size() > kMaxParents)
        throw Error("invalid event limits");
    auto device = devices.find(e.device_id);
    if (device == devices.end()) throw Error("event author not authorized");
    if (canonical_body) verify_envelope_event(signed_event, device->second, *canonical_body);
    switch (e.payload.kind()) {
        case ChangeKind::put:
        case ChangeKind::restore:
            if (auto r = model::validate_qso(*e.payload.contact()); !r) throw r.error();
            break;
        case ChangeKind::delete_: break;
        case ChangeKind::confirm:
            if (auto r = model::check_confirmation(std::get<model::ConfirmChange>(e.payload.value).confirmation);
                !r)
                throw r.error();
            break;
        case ChangeKind::purge:
            check_purge_list(e, std::get<model::PurgeChange>(e.payload.value).erased);
            break;
    }
    if (!event_type_matches(e.event_type, e.payload.kind(), e.parents.size()))
        throw Error("event type does not match payload");
    for (std::size_t i = 1; i < e.parents.size(); ++i)
        if (!(e.parents[i - 1] < e.parents[i])) throw Error("parents must be sorted and unique");
}

}  // namespace

VerifiedEventSet verify_event_set(const Context& context, const Bundle& set, const ProgressFn& progress,
                                  const Parallelism& parallelism) {
    return Verifier(context, set).run(progress, parallelism);
}

}  // namespace korvale::store

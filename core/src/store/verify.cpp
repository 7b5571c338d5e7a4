#include "store/verify.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <numeric>
#include <span>
#include <variant>

#include <sodium.h>

#include "base/encoding.hpp"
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

constexpr std::size_t kMaxEvents = 2'000'000;
constexpr std::size_t kMaxParents = 64;
constexpr std::size_t kMaxPurge = 1024;
constexpr std::size_t kSignatureChunksPerThread = 32;

bool is_hex_digest(std::string_view s) {
    if (s.size() != 64) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

// The first loop checks each record by itself, the second part compares the records with each
// other. Since no list repeats a position, event id or digest, judge_purges need not compare a
// purge with itself.
void check_purge_list(const Event& event, const std::vector<ErasedEvent>& erased) {
    bool ok = !erased.empty() && erased.size() <= kMaxPurge;
    for (const auto& e : erased) {
        if (!ok) break;
        ok = e.entity_id == event.entity_id && !e.device_id.is_nil() && e.sequence >= 1 &&
             e.sequence <= kMaxEventSequence && e.parents.size() <= kMaxParents && is_hex_digest(e.digest);
    }
    if (!ok) throw Error("invalid purge");
    // Two records of one list at one position, or with one event id or
    // digest, would both be admitted and stand as two nodes for one event.
    auto repeats = [&](auto key_of) {
        // Sorting a copy of the keys brings equal ones together, so one pass over neighbours finds
        // a repeat without comparing each pair. The digest keys are views into erased, which
        // outlives them.
        std::vector<decltype(key_of(erased.front()))> keys;
        keys.reserve(erased.size());
        for (const auto& e : erased) keys.push_back(key_of(e));
        std::sort(keys.begin(), keys.end());
        return std::adjacent_find(keys.begin(), keys.end()) != keys.end();
    };
    if (repeats([](const ErasedEvent& e) { return std::pair<Uuid, std::uint64_t>(e.device_id, e.sequence); }) ||
        repeats([](const ErasedEvent& e) { return e.event_id; }) ||
        repeats([](const ErasedEvent& e) { return std::string_view(e.digest); }))
        throw Error("purge erases one event twice");
}

// Envelope, timestamp and limits: the checks before the author's.
void check_header(const Event& e, const Context& context) {
    if (e.format != kEventFormat || e.collection_id != context.collection || e.event_id.is_nil() ||
        e.entity_id.is_nil())
        throw Error("invalid event envelope");
    auto time = parse_rfc3339(e.timestamp);
    if (!time) throw Error("invalid event timestamp", Error(time.error()));
    // A time ending in +00:00 has offset 0 too, so the last character is checked as well.
    if (time->offset_seconds != 0 || e.timestamp.back() != 'Z') throw Error("event timestamp must be UTC and end in Z");
    if (e.sequence < 1 || e.sequence > kMaxEventSequence || e.parents.size() > kMaxParents)
        throw Error("invalid event limits");
}

// Payload, event type and parents: the checks after the signature.
void check_content(const Event& e) {
    // Runs before the event type is compared, so a bad payload is reported as such even when its
    // type is wrong too.
    switch (e.payload.kind()) {
        case ChangeKind::put:
        case ChangeKind::restore:
            if (auto r = model::validate_qso(*e.payload.contact()); !r) throw r.error();
            break;
        // A deletion carries no content to check.
        case ChangeKind::delete_: break;
        case ChangeKind::confirm:
            if (auto r = model::check_confirmation(std::get<model::ConfirmChange>(e.payload.value).confirmation); !r)
                throw r.error();
            break;
        case ChangeKind::purge: check_purge_list(e, std::get<model::PurgeChange>(e.payload.value).erased); break;
    }
    if (!event_type_matches(e.event_type, e.payload.kind(), e.parents.size()))
        throw Error("event type does not match payload");
    // Strictly ascending order gives a set of parents one spelling: [a, b] passes, [b, a] and [a,
    // a] do not. Lists of none or one pass without a comparison.
    for (std::size_t i = 1; i < e.parents.size(); ++i)
        if (!(e.parents[i - 1] < e.parents[i])) throw Error("parents must be sorted and unique");
}

}  // namespace

// The caller must pass the canonical text of e.body; this function takes the signer and signature
// from e but does not compare canonical_body with the event.
void check_event_signature(const SignedEvent& e, const crypto::VerifyingKey& key, std::string_view canonical_body) {
    crypto::check_signature(key.check_texts(e.signer, e.signature), crypto::tag::event, canonical_body);
}

namespace {

using Position = std::pair<Uuid, std::uint64_t>;

// The hash tables of this pass are keyed by texts and ids that signed input
// chooses (event ids, parents, erased records), so their hash is keyed
// afresh by each call and colliding keys cannot be prepared.
class KeyedHash {
public:
    KeyedHash() { random_bytes(key_); }
    std::size_t operator()(std::string_view s) const { return hash(s.data(), s.size()); }
    std::size_t operator()(const Uuid& u) const { return hash(u.bytes.data(), u.bytes.size()); }
    std::size_t operator()(const Position& p) const {
        // The two fields are packed into 24 bytes, so that no padding of the pair can enter the
        // hash. The number keeps the machine's byte order, which is enough because hashes never
        // leave the process.
        unsigned char buffer[24];
        std::memcpy(buffer, p.first.bytes.data(), 16);
        std::memcpy(buffer + 16, &p.second, 8);
        return hash(buffer, sizeof buffer);
    }

private:
    std::size_t hash(const void* data, std::size_t size) const {
        std::uint64_t h = 0;
        crypto_shorthash(reinterpret_cast<unsigned char*>(&h), static_cast<const unsigned char*>(data), size,
                         key_.data());
        return static_cast<std::size_t>(h);
    }
    // The table functions must all use one instance: the same key hashed under another instance
    // lands elsewhere.
    std::array<std::uint8_t, crypto_shorthash_KEYBYTES> key_{};
};

// A hash table for the passes over the whole set: open addressing with
// linear probing, no node allocated per key, nothing ever erased. Each slot
// keeps 32 bits of its key's hash, so that probing compares keys only on
// equal bits; callers that hashed a key already (on a worker) pass its hash.
template <class Key, class Value = char>
class FlatMap {
public:
    // Only the address of the hash is kept, so the hash must outlive the table and stay where it
    // is.
    explicit FlatMap(const KeyedHash& hash) : hash_(&hash) {}

    // Keeps at least half of the slots free. With 8 keys in 16 slots, room for a ninth asks for
    // 18, so the table grows to 32. The free slots are what ends the loop in probe for a key that
    // is not there, and a power of two lets the mask replace a division.
    void reserve(std::size_t n) {
        if (2 * n <= slots_.size()) return;
        std::size_t capacity = 16;
        while (capacity < 2 * n) capacity *= 2;
        std::vector<Slot> old(capacity);
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        // The hash is gone; the key is hashed again to find its new place.
        for (auto& slot : old) {
            if (slot.tag == 0) continue;
            std::size_t i = (*hash_)(slot.key) & mask;
            while (slots_[i].tag != 0) i = (i + 1) & mask;
            // The tag moves along unchanged, since it depends on the key's hash and not on the
            // table's size.
            slots_[i] = slot;
        }
    }
    // Adds key unless present; tells whether it did.
    bool emplace(const Key& key, Value value = {}) { return emplace_hashed(key, (*hash_)(key), value); }
    // The hash must come from the table's own KeyedHash, otherwise later lookups miss the key. A
    // key already present keeps its first value.
    bool emplace_hashed(const Key& key, std::size_t hash, Value value = {}) {
        // Room is made before probing, because growing would leave the slot reference dangling.
        reserve(size_ + 1);
        Slot& slot = probe(key, hash);
        if (slot.tag != 0) return false;
        slot = Slot{key, value, tag_of(hash)};
        ++size_;
        return true;
    }
    const Value* find(const Key& key) const { return find_hashed(key, (*hash_)(key)); }
    const Value* find_hashed(const Key& key, std::size_t hash) const {
        // With no slots the mask in probe would wrap round and index outside the vector.
        if (slots_.empty()) return nullptr;
        // The cast only lets the const lookup share probe, which writes nothing. The pointer
        // returned holds until the table next grows or is cleared.
        const Slot& slot = const_cast<FlatMap*>(this)->probe(key, hash);
        return slot.tag != 0 ? &slot.value : nullptr;
    }
    bool contains(const Key& key) const { return find(key) != nullptr; }
    void clear() {
        slots_.clear();
        size_ = 0;
    }

private:
    struct Slot {
        Key key{};
        Value value{};
        std::uint32_t tag = 0;  // 0: free
    };
    // The high bits, which the slot index does not use; never 0.
    static std::uint32_t tag_of(std::size_t hash) {
        // Setting the top bit keeps a used slot's tag apart from 0; the other 31 bits come from
        // the hash.
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(hash) >> 32) | 0x80000000u;
    }
    // The slot holding key, else the free slot where it belongs.
    Slot& probe(const Key& key, std::size_t hash) {
        const std::size_t mask = slots_.size() - 1;
        const std::uint32_t tag = tag_of(hash);
        for (std::size_t i = hash & mask;; i = (i + 1) & mask)
            if (slots_[i].tag == 0 || (slots_[i].tag == tag && slots_[i].key == key)) return slots_[i];
    }
    std::vector<Slot> slots_;
    std::size_t size_ = 0;
    const KeyedHash* hash_;
};

// One node of the graph: an event of the set, or an erased record standing
// in for an event whose content is gone. Points at its source and keeps
// beside it what the passes over all nodes read, so that they need not
// visit the source.
struct Node {
    // A view into Verifier::per_event_ for an event, into the purge's own record for an erased
    // one. Neither may move while nodes exist.
    std::string_view digest;
    const SignedEvent* event = nullptr;
    const ErasedEvent* erased = nullptr;
    Uuid device_id;
    Uuid entity_id;
    std::uint64_t seq = 0;
    ChangeKind kind_of = ChangeKind::put;
    std::size_t digest_hash = 0;  // the keyed hash of the digest

    // Leaves digest and digest_hash empty, because an event does not carry its own digest;
    // take_events fills both in from the worker's result.
    static Node of(const SignedEvent& e) {
        const Event& b = e.body;
        return Node{{}, &e, nullptr, b.device_id, b.entity_id, b.sequence, b.payload.kind(), 0};
    }
    // The record names its digest, so only digest_hash is left for admit_erased to fill in.
    static Node of(const ErasedEvent& e) {
        return Node{e.digest, nullptr, &e, e.device_id, e.entity_id, e.sequence, model::change_kind_of(e.kind), 0};
    }

    const Uuid& device() const { return device_id; }
    std::uint64_t sequence() const { return seq; }
    const Uuid& entity() const { return entity_id; }
    const Uuid& event_id() const { return event ? event->body.event_id : erased->event_id; }
    // Exactly one of event and erased is set, so the accessors that go to the source need to test
    // only event.
    const std::optional<std::string>& previous() const {
        return event ? event->body.previous_event_hash : erased->previous_event_hash;
    }
    const std::vector<std::string>& parents() const { return event ? event->body.parents : erased->parents; }
    ChangeKind change_kind() const { return kind_of; }
    std::string_view kind() const { return model::change_kind_name(change_kind()); }
    bool is(ChangeKind k) const { return change_kind() == k; }
    // An erased record never counts here, even where its kind says purge: only an event still has
    // the list of what it erased.
    bool is_purge_event() const { return event && kind_of == ChangeKind::purge; }
};

using NodeId = std::uint32_t;
// The two highest numbers are set apart as marks, so a link must be compared with them before it
// indexes nodes_.
constexpr NodeId kNone = static_cast<NodeId>(-1);    // no previous hash
constexpr NodeId kAbsent = static_cast<NodeId>(-2);  // names no node of the set

// A node's dependencies by number: its previous node, then its parents.
struct Links {
    NodeId previous = kNone;
    std::uint32_t parents_begin = 0, parents_end = 0;  // into Verifier::parent_ids_
};

// What the check of one event leaves for the passes over the set, hashes
// of its keys included: they are made on the workers.
struct PerEvent {
    // Stored in place rather than as a string, so that the views in nodes_, index_ and refused_
    // point into the per_event_ vector itself.
    std::array<char, 64> digest{};  // lower-case hex
    std::size_t digest_hash = 0, id_hash = 0, position_hash = 0;
    // Null when the event passed; then the digest and hashes above are filled in.
    std::unique_ptr<Error> error;

    std::string_view digest_text() const { return std::string_view(digest.data(), digest.size()); }
};

std::array<char, 64> sha256_text(std::string_view text) {
    const Digest d = sha256(text);
    std::array<char, 64> out{};
    hex_encode_to(ByteView(d), out.data());
    return out;
}

// Runs before any signature is checked, so that an oversized set is refused cheaply. Revocations
// have no limit here, but admit_revocations takes at most one for each granted device, which
// bounds them by the 64 grants.
void check_limits(const Bundle& set) {
    if (set.events.size() > kMaxEvents || set.grants.size() > 64 || set.packs.size() > 64 || set.links.size() > 256 ||
        set.claims.size() > 10000 || set.peer_claims.size() > 10000 || set.proofs.size() > 10000)
        throw Error("prototype collection limit exceeded");
}

// device id -> its verifying key, for the devices that hold a grant.
using DeviceVerifiers = std::map<Uuid, crypto::VerifyingKey>;

// Builds the table of authors that check_events looks up. Building each VerifyingKey once here
// spares the workers from reading the key text again for each event.
DeviceVerifiers admit_grants(const Bundle& set, const Context& context) {
    DeviceVerifiers devices;
    std::set<std::pair<std::string, std::string>> key_pairs;
    for (const auto& grant : set.grants) {
        check_record_device(grant, context);
        const crypto::Device& d = grant.body.device;
        if (!key_pairs.emplace(d.signing_key, d.transport_key).second) throw Error("duplicate device keys");
        if (devices.contains(d.id)) throw Error("duplicate device UUID");
        devices.emplace(d.id, crypto::VerifyingKey(d.signing_key));
    }
    return devices;
}

// The map points into set.revocations, so the bundle must outlive it. The grants come first
// because a revocation must name a device that holds one.
std::map<Uuid, const crypto::Revocation*> admit_revocations(const Bundle& set, const Context& context,
                                                            const DeviceVerifiers& devices) {
    std::map<Uuid, const crypto::Revocation*> out;
    for (const auto& signed_rev : set.revocations) {
        verify_envelope_revocation(signed_rev, context.authority);
        const crypto::Revocation& r = signed_rev.body;
        if (r.collection != context.collection || !devices.contains(r.device)) throw Error("invalid revocation");
        // Sequence 0 and an absent hash go together and mean that nothing of the device is kept.
        // Sequence 5 without a hash gives false != true and is refused, as is sequence 0 with one.
        if ((r.through_sequence == 0) != !r.through_hash.has_value()) throw Error("invalid revocation frontier");
        if (!out.emplace(r.device, &r).second) throw Error("duplicate revocation");
    }
    return out;
}

// One verification of one bundle. The object keeps references to its arguments and views into its
// own members, so it is neither to be copied nor run a second time; each pass in run leaves
// members that later ones read.
class Verifier {
public:
    Verifier(const Context& context, const Bundle& set, const CarriedOutPurges& carried_out)
        : context_(context), set_(set), carried_out_(carried_out) {}

    VerifiedEventSet run(const ProgressFn& progress, const Parallelism& parallelism) {
        check_limits(set_);
        devices_ = admit_grants(set_, context_);
        revocations_ = admit_revocations(set_, context_, devices_);
        check_events(progress, parallelism);
        take_events();
        // The events are numbered here so that judge_purges can look them up by digest.
        // admit_erased numbers the nodes again if it adds some, so links are resolved only after
        // it.
        number_nodes();
        judge_purges();
        admit_erased();
        resolve_links(parallelism);
        check_frontiers();
        check_node_rules();
        // Sets valid_, which the passes below read. Before this call no node has a verdict.
        order_causally();
        mark_erasures();
        VerifiedEventSet out;
        out.views = build_views(parallelism);
        out.nodes = node_rows(parallelism);
        out.confirmations = confirmation_rows();
        // Moved last, since build_views and confirmation_rows still read the set.
        out.erased_digests = std::move(erased_digests_);
        return out;
    }

private:
    // Checks each event by itself on the workers. The job reads devices_, context_ and hash_ and
    // writes only its own result, so it needs no lock; what compares events with each other is
    // left to take_events.
    void check_events(const ProgressFn& progress, const Parallelism& parallelism) {
        auto job = [this](const SignedEvent& e) {
            PerEvent r;
            try {
                // The cheap checks and the author lookup come before the signature, and the
                // content is examined only once the signature holds.
                check_header(e.body, context_);
                auto device = devices_.find(e.body.device_id);
                if (device == devices_.end()) throw Error("event author not authorized");
                // One canonical writing of the body, straight into the signed
                // message, serves signature and digest.
                std::string message;
                write_signed_message(message, e.body);
                crypto::check_signed_message(device->second.check_texts(e.signer, e.signature), message);
                check_content(e.body);
                r.digest = sha256_text(frame_signed_message(message, e));
                r.digest_hash = hash_(r.digest_text());
                r.id_hash = hash_(e.body.event_id);
                r.position_hash = hash_(Position{e.body.device_id, e.body.sequence});
            } catch (...) {
                r.error = std::make_unique<Error>(current_error());
            }
            return r;
        };
        ChunkProgress report;
        if (progress) report = [&](std::size_t done, std::size_t total) { progress("verify", done, total); };
        // Each event costs a signature check: small chunks keep the workers
        // finishing together.
        Parallelism fine = parallelism;
        fine.chunks_per_thread = kSignatureChunksPerThread;
        // The results stand in the order of the events: take_events and judge_purges use
        // per_event_[i] for set_.events[i].
        per_event_ = parallel_chunks<SignedEvent, PerEvent>(set_.events, job, report, fine);
    }

    // Answers for the latest numbering only. Until admit_erased has run, it finds events alone and
    // no erased records.
    NodeId find(std::string_view digest) const {
        const NodeId* n = index_.find(digest);
        return n ? *n : kAbsent;
    }
    bool is_node(std::string_view digest) const { return index_.contains(digest); }

    // Runs on one thread because it compares events with each other. It fills event_ids_ and
    // positions_, against which judge_purges later tests erased records.
    void take_events() {
        const std::size_t n = set_.events.size();
        event_ids_.reserve(n);
        positions_.reserve(n);
        nodes_.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            const PerEvent& r = per_event_[i];
            if (r.error) throw *r.error;
            const Event& b = set_.events[i].body;
            // The same event listed twice ends here as well, since its id repeats.
            if (!event_ids_.emplace_hashed(b.event_id, r.id_hash)) throw Error("event UUID equivocation");
            // Two different events of one device with the same sequence number mean that its chain
            // has split, and the whole set is refused.
            if (!positions_.emplace_hashed({b.device_id, b.sequence}, r.position_hash))
                throw Error("replica sequence fork");
            nodes_.push_back(Node::of(set_.events[i]));
            nodes_.back().digest = r.digest_text();
            nodes_.back().digest_hash = r.digest_hash;
        }
    }

    // Decides for each purge whether its records agree with the events held and with the records
    // of purges accepted before it. A purge that disagrees is refused but stays in the graph as a
    // node. Validity is not known yet and plays no part here.
    void judge_purges() {
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < set_.events.size(); ++i)
            if (std::holds_alternative<model::PurgeChange>(set_.events[i].body.payload.value)) order.push_back(i);
        // Purges already carried out go first, because the first purge to describe an erased event
        // wins and a later one that contradicts it is refused. The stable partition keeps set
        // order within both groups.
        if (!carried_out_.empty())
            std::stable_partition(order.begin(), order.end(),
                                  [&](std::size_t i) { return carried_out_.contains(per_event_[i].digest_text()); });
        for (const std::size_t i : order) {
            const auto* purge = &std::get<model::PurgeChange>(set_.events[i].body.payload.value);
            bool consistent = true;
            for (const ErasedEvent& e : purge->erased) {
                // The first of three cases: the event is still held in full, so the record must
                // equal the one derived from it. At this point each node is an event, so the
                // pointer is set.
                if (NodeId n = find(e.digest); n != kAbsent) {
                    auto form = erased_event_of(*nodes_[n].event, e.digest);
                    consistent = form && *form == e;
                } else if (auto a = admitted_.find(e.digest); a != admitted_.end()) {
                    consistent = *a->second == e;
                } else {
                    // The digest is new, so its position and event id must be free. If device A's
                    // sequence 7 is held under another digest, a record that claims A's sequence 7
                    // makes the purge refused.
                    consistent = !positions_.contains({e.device_id, e.sequence}) && !event_ids_.contains(e.event_id);
                }
                if (!consistent) break;
            }
            if (!consistent) {
                // No record has been admitted yet when a purge is refused, so a purge counts as a
                // whole or not at all.
                refused_.insert(per_event_[i].digest_text());
                continue;
            }
            for (const ErasedEvent& e : purge->erased) {
                // An event held in full remains its own node, and a record that two purges share
                // is admitted once.
                if (is_node(e.digest) || admitted_.contains(e.digest)) continue;
                // The position and id are now taken, so that a later purge cannot claim them for
                // another digest.
                positions_.emplace({e.device_id, e.sequence});
                event_ids_.emplace(e.event_id);
                admitted_.emplace(e.digest, &e);
            }
        }
    }

    // Turns the admitted records into nodes, so that chains and parent links which pass through
    // erased events still resolve.
    void admit_erased() {
        // Without records the numbering from the first number_nodes call stands.
        if (admitted_.empty()) return;
        const auto events = static_cast<std::ptrdiff_t>(nodes_.size());
        // The map yields digests in ascending order, so the appended nodes are already sorted, as
        // the merge below requires of both halves.
        for (const auto& [digest, e] : admitted_) {
            // Erased records bypass check_events, so their author is looked up here.
            if (!devices_.contains(e->device_id)) throw Error("erased event author not authorized");
            nodes_.push_back(Node::of(*e));
            nodes_.back().digest_hash = hash_(digest);
        }
        std::inplace_merge(nodes_.begin(), nodes_.begin() + events, nodes_.end(), by_digest);
        // The merge shifts numbers: with events a and c numbered 0 and 1, a record b takes 1 and c
        // becomes 2, so the index is built again.
        number_nodes();
    }

    static bool by_digest(const Node& x, const Node& y) { return x.digest < y.digest; }

    // Nodes are numbered in digest order.
    void number_nodes() {
        // The rebuild reads the events in digest order already.
        if (!std::is_sorted(nodes_.begin(), nodes_.end(), by_digest)) sort_by_digest();
        // Numbers from an earlier call no longer hold, and emplace_hashed would keep them for
        // digests already present.
        index_.clear();
        index_.reserve(nodes_.size());
        for (std::size_t i = 0; i < nodes_.size(); ++i)
            index_.emplace_hashed(nodes_[i].digest, nodes_[i].digest_hash, static_cast<NodeId>(i));
    }

    // Sorts on the digests' first eight bytes held beside each node, which
    // spares most comparisons a visit to the digest text.
    void sort_by_digest() {
        auto prefix = [](std::string_view d) {
            std::uint64_t key = 0;
            for (std::size_t i = 0; i < 8; ++i)
                key = (key << 8) | (i < d.size() ? static_cast<unsigned char>(d[i]) : 0);
            return key;
        };
        std::vector<std::pair<std::uint64_t, NodeId>> keys(nodes_.size());
        for (std::size_t i = 0; i < nodes_.size(); ++i) keys[i] = {prefix(nodes_[i].digest), static_cast<NodeId>(i)};
        std::sort(keys.begin(), keys.end(), [&](const auto& x, const auto& y) {
            // Equal prefixes decide nothing, so the full digests are compared then. nodes_ must
            // not move during the sort, as the keys refer to it by position.
            if (x.first != y.first) return x.first < y.first;
            return nodes_[x.second].digest < nodes_[y.second].digest;
        });
        // Position k takes the node at keys[k].second: moved in place, one
        // cycle of the permutation at a time, with no second list.
        constexpr NodeId placed = static_cast<NodeId>(-1);
        for (std::size_t k = 0; k < keys.size(); ++k) {
            if (keys[k].second == placed) continue;
            // The first node of a cycle is set aside because its place is overwritten first. For
            // nodes c, a, b the sources are 1, 2, 0: a moves to 0, b to 1, and the held c closes
            // the cycle at 2.
            const Node held = nodes_[k];
            for (std::size_t at = k;;) {
                const NodeId from = keys[at].second;
                // Marked as each place is filled, so that the outer loop skips the rest of a cycle
                // it has already followed.
                keys[at].second = placed;
                if (from == k) {
                    nodes_[at] = held;
                    break;
                }
                nodes_[at] = nodes_[from];
                at = from;
            }
        }
    }

    // Every previous hash and parent, resolved to its node's number once.
    void resolve_links(const Parallelism& parallelism) {
        const std::size_t n = nodes_.size();
        links_.resize(n);
        // A running total gives each node its own range in one shared list. Parent counts 2, 0 and
        // 1 give the ranges 0 to 2, 2 to 2 and 2 to 3, with the end excluded.
        std::uint32_t total = 0;
        for (std::size_t i = 0; i < n; ++i) {
            links_[i].parents_begin = total;
            total += static_cast<std::uint32_t>(nodes_[i].parents().size());
            links_[i].parents_end = total;
        }
        // Sized before the workers start: they write through pointers into the list, which must
        // not be reallocated under them.
        parent_ids_.resize(total);
        std::vector<NodeId> numbers(n);
        std::iota(numbers.begin(), numbers.end(), NodeId{0});
        // Each job writes only its own node's links.
        parallel_chunks<NodeId, char>(
            numbers,
            [this](NodeId i) {
                const Node& node = nodes_[i];
                Links& l = links_[i];
                // A node without a previous hash keeps kNone, while a hash that names nothing in
                // the set becomes kAbsent. check_node_rules treats the two differently.
                if (const auto& p = node.previous()) l.previous = find(*p);
                NodeId* out = parent_ids_.data() + l.parents_begin;
                for (const auto& parent : node.parents()) *out++ = find(parent);
                return char{};
            },
            nullptr, parallelism);
    }

    // The numbers stand in the order of the node's own parents list, and may include kAbsent until
    // order_causally has succeeded.
    std::span<const NodeId> parents_of(std::size_t i) const {
        return std::span<const NodeId>(parent_ids_)
            .subspan(links_[i].parents_begin, links_[i].parents_end - links_[i].parents_begin);
    }

    // A revocation whose last accepted event is in the set must name that device and sequence
    // correctly. A frontier outside the set is no error here; revocation_allows then accepts
    // nothing from the device.
    void check_frontiers() {
        for (const auto& [device, r] : revocations_) {
            if (!r->through_hash) continue;
            NodeId n = find(*r->through_hash);
            if (n == kAbsent) continue;
            if (nodes_[n].device() != device || nodes_[n].sequence() != r->through_sequence)
                throw Error("revocation frontier mismatch");
        }
    }

    bool is_deletion(const Node& n) const { return n.is(ChangeKind::delete_); }

    // Checks each node against its direct links, whether it is an event or an erased record. A
    // breach throws and ends the verification, unlike a revoked author or a refused purge, which
    // only affects how nodes are judged.
    void check_node_rules() {
        FlatMap<Uuid> creations(hash_);
        for (std::size_t i = 0; i < nodes_.size(); ++i) {
            const Node& node = nodes_[i];
            if (node.sequence() == 1) {
                if (node.previous()) throw Error("first event has predecessor");
            } else {
                if (!node.previous()) throw Error("missing previous hash");
                const NodeId p = links_[i].previous;
                if (p == kAbsent) throw Error("missing previous event; retry complete sync");
                // Each node must follow the same device's node with the sequence just below. As
                // positions are unique, this makes every device's nodes one chain from 1 without
                // gaps.
                if (nodes_[p].device() != node.device() || nodes_[p].sequence() + 1 != node.sequence())
                    throw Error("invalid author chain");
            }
            // A confirmation keeps its place in the author's chain but does not change the
            // contact, so the rules on creation and parents do not apply.
            if (node.is(ChangeKind::confirm)) continue;
            const auto parents = parents_of(i);
            if (parents.empty()) {
                // An erased record has no event type, so a put without parents is taken as the
                // creation.
                bool creation = node.event
                                    ? node.is(ChangeKind::put) && node.event->body.event_type == EventType::qso_created
                                    : node.erased->kind == ErasedKind::put;
                // The entity is entered only when the node is a creation; a second creation of the
                // same contact finds it there and throws.
                if (!creation || !creations.emplace(node.entity())) throw Error("invalid or duplicate QSO creation");
                continue;
            }
            // One deletion among the parents is enough to demand a restore, whereas a purge needs
            // all of them to be deletions.
            bool some_deletion = false;
            bool all_deletions = true;
            for (const NodeId p : parents) {
                if (p == kAbsent) throw Error("missing QSO parent; retry complete sync");
                const Node& parent = nodes_[p];
                if (parent.entity() != node.entity()) throw Error("parent belongs to different QSO");
                // Holds for a purge event whether or not it was refused or turns out invalid.
                if (parent.is_purge_event()) throw Error("an erased QSO cannot change again");
                bool deletion = is_deletion(parent);
                some_deletion = some_deletion || deletion;
                all_deletions = all_deletions && deletion;
            }
            if (some_deletion && node.is(ChangeKind::put)) throw Error("tombstone requires explicit restore");
            if (!some_deletion && node.is(ChangeKind::restore)) throw Error("restore without delete parent");
            // Each parent of a purge must be a deletion and be named in its own list, so that the
            // deletions it builds on are erased with the rest.
            if (node.is_purge_event()) {
                const auto& erased = std::get<model::PurgeChange>(node.event->body.payload.value).erased;
                bool covered = all_deletions && !erased.empty();
                for (const auto& parent : node.parents()) {
                    if (!covered) break;
                    covered = std::any_of(erased.begin(), erased.end(),
                                          [&](const ErasedEvent& e) { return e.digest == parent; });
                }
                if (!covered) throw Error("only a QSO in the trash can be erased");
            }
        }
    }

    // Judges a node by its author's revocation alone; order_causally adds the verdicts of its
    // dependencies. With a frontier at sequence 5, sequence 4 passes, 5 passes only with the
    // frontier's digest, and 6 fails.
    bool revocation_allows(const Node& node) const {
        auto r = revocations_.find(node.device());
        if (r == revocations_.end()) return true;
        const crypto::Revocation& rev = *r->second;
        // Without a frontier, or with one that is not in the set, none of the device's nodes is
        // accepted.
        if (!rev.through_hash || !is_node(*rev.through_hash)) return false;
        if (node.sequence() > rev.through_sequence) return false;
        return node.sequence() != rev.through_sequence || node.digest == *rev.through_hash;
    }

    // Places a node once everything it depends on has been placed, and settles its validity at
    // that moment. counts holds the dependencies still open, and dependents lists the nodes to
    // notify, packed in one array with first as its offsets.
    void order_causally() {
        const std::size_t n = nodes_.size();
        // Dependents of each node, one entry per occurrence, in digest order.
        std::vector<std::uint32_t> counts(n, 0);
        std::vector<std::uint32_t> first(n + 1, 0);
        // A previous node that is also a parent is visited twice. It is counted twice and listed
        // twice, so the count still falls to 0.
        auto each_dependency = [&](std::size_t i, auto&& f) {
            if (links_[i].previous != kNone) f(links_[i].previous);
            for (const NodeId p : parents_of(i)) f(p);
        };
        for (std::size_t i = 0; i < n; ++i)
            each_dependency(i, [&](NodeId d) {
                ++counts[i];
                // A dependency outside the set is never placed: its
                // dependents stay unplaced and the walk reports a cycle.
                if (d != kAbsent) ++first[d + 1];
            });
        // Counts become offsets. If nodes 0, 1 and 2 have 2, 0 and 1 dependents, first goes from
        // 0, 2, 0, 1 to 0, 2, 2, 3, and the dependents of node 2 are entry 2 alone.
        for (std::size_t i = 0; i < n; ++i) first[i + 1] += first[i];
        std::vector<NodeId> dependents(first[n]);
        {
            // A copy serves as write positions, since the walk below still needs first unchanged.
            std::vector<std::uint32_t> fill(first.begin(), first.end() - 1);
            for (std::size_t i = 0; i < n; ++i)
                each_dependency(i, [&](NodeId d) {
                    if (d != kAbsent) dependents[fill[d]++] = static_cast<NodeId>(i);
                });
        }
        // Seeded and popped by number, so one set of nodes always gives the same order, whatever
        // order the bundle lists its events in.
        std::vector<NodeId> stack;
        for (std::size_t i = 0; i < n; ++i)
            if (counts[i] == 0) stack.push_back(static_cast<NodeId>(i));
        valid_.assign(n, 0);
        order_.reserve(n);
        while (!stack.empty()) {
            const NodeId top = stack.back();
            stack.pop_back();
            order_.push_back(top);
            bool ok = revocation_allows(nodes_[top]);
            // The dependencies were placed earlier, so their verdicts are final. One invalid node
            // therefore makes everything that builds on it invalid, on other devices too.
            each_dependency(top, [&](NodeId d) { ok = ok && valid_[d] != 0; });
            valid_[top] = ok ? 1 : 0;
            for (std::uint32_t k = first[top]; k < first[top + 1]; ++k)
                if (--counts[dependents[k]] == 0) stack.push_back(dependents[k]);
        }
        // Nodes on a cycle never reach a count of 0 and so are missing from the order.
        if (order_.size() != n) throw Error("causal cycle");
    }

    bool valid(std::size_t i) const { return valid_[i] != 0; }

    // Collects what valid, accepted purges erase: the contacts, and the digests of events whose
    // content is still held.
    void mark_erasures() {
        for (std::size_t i = 0; i < nodes_.size(); ++i) {
            const Node& node = nodes_[i];
            if (!node.is_purge_event() || !valid(i) || refused_.contains(node.digest)) continue;
            erased_contacts_.insert(node.entity());
            for (const auto& e : std::get<model::PurgeChange>(node.event->body.payload.value).erased) {
                NodeId n = find(e.digest);
                // A record that already stands in for its event has no content left to erase, so
                // it is not reported.
                if (n != kAbsent && nodes_[n].event) erased_digests_.insert(e.digest);
            }
        }
    }

    std::vector<model::QsoView> build_views(const Parallelism& parallelism) const {
        // A contact's heads: its valid nodes, confirmations aside, that no
        // valid node of the same contact names as a parent.
        std::vector<char> head(nodes_.size(), 0);
        // Starts with every candidate as a head; the next loop strikes out those that a later node
        // has replaced. Invalid nodes strike out nothing, so a revoked change leaves the one
        // before it visible.
        for (std::size_t i = 0; i < nodes_.size(); ++i) head[i] = valid(i) && !nodes_[i].is(ChangeKind::confirm);
        for (std::size_t i = 0; i < nodes_.size(); ++i) {
            if (!valid(i)) continue;
            for (const NodeId p : parents_of(i))
                if (nodes_[p].entity() == nodes_[i].entity()) head[p] = 0;
        }
        // By contact, then digest (the numbering).
        std::vector<std::pair<Uuid, NodeId>> by_contact;
        for (std::size_t i = 0; i < nodes_.size(); ++i)
            if (head[i]) by_contact.emplace_back(nodes_[i].entity(), static_cast<NodeId>(i));
        std::sort(by_contact.begin(), by_contact.end());
        std::vector<NodeId> heads;
        heads.reserve(by_contact.size());
        std::vector<std::span<const NodeId>> contacts;
        for (std::size_t b = 0, e = 0; b < by_contact.size(); b = e) {
            for (e = b; e < by_contact.size() && by_contact[e].first == by_contact[b].first; ++e)
                heads.push_back(by_contact[e].second);
        }
        // Spans are taken only after heads is full, so that its storage no longer changes. Entries
        // for contacts A, A, B give one span of two heads and one of one.
        for (std::size_t b = 0, e = 0; b < heads.size(); b = e) {
            for (e = b + 1; e < heads.size() && by_contact[e].first == by_contact[b].first; ++e) {
            }
            contacts.push_back(std::span<const NodeId>(heads).subspan(b, e - b));
        }
        // A view shows what stays after the erasures: in a contact that a
        // valid purge erased, neither its refused purges nor the events whose
        // content goes now. Elsewhere a refused purge shows as a deletion, and
        // so does an erased record of a deletion, as its event does on peers
        // that still hold it; other erased records show nothing.
        auto make_view = [this](std::span<const NodeId> file) {
            model::QsoView view;
            view.id = nodes_[file.front()].entity();
            const bool erased = erased_contacts_.contains(view.id);
            auto deletion = [&](const Node& node) {
                view.variants.push_back(
                    model::Variant{std::string(node.digest), node.device(), model::delete_change()});
                view.deleted = true;
            };
            for (const NodeId i : file) {
                const Node& node = nodes_[i];
                // Passes over heads without content, or whose content goes now; only a deletion in
                // a contact that is not erased leaves a trace.
                if (!node.event || (erased && erased_digests_.contains(std::string(node.digest)))) {
                    if (!erased && node.is(ChangeKind::delete_)) deletion(node);
                    continue;
                }
                const auto& change = node.event->body.payload;
                if (change.kind() == ChangeKind::purge) {
                    // A purge that was accepted shows nothing itself, as its contact is gone; a
                    // refused one falls through to show as a deletion.
                    if (erased || !refused_.contains(node.digest)) continue;
                    deletion(node);
                } else {
                    view.variants.push_back(model::Variant{std::string(node.digest), node.device(), change});
                    view.deleted = view.deleted || change.kind() == ChangeKind::delete_;
                }
            }
            // Several heads mean changes made without knowledge of each other. No variants would
            // count as a conflict too, but such views are dropped below.
            view.conflict = view.variants.size() != 1;
            return view;
        };
        auto made = parallel_chunks<std::span<const NodeId>, model::QsoView>(contacts, make_view, nullptr, parallelism);
        std::vector<model::QsoView> views;
        views.reserve(made.size());
        // A contact whose only head is its accepted purge yields no variants and so disappears
        // from the result.
        for (auto& view : made)
            if (!view.variants.empty()) views.push_back(std::move(view));
        return views;
    }

    // Rows follow order_, so each one comes after the rows it depends on. Invalid and refused
    // nodes are included and marked, not left out.
    std::vector<NodeRow> node_rows(const Parallelism& parallelism) const {
        auto row_of = [this](NodeId i) {
            const Node& node = nodes_[i];
            NodeRow row{std::string(node.digest), node.device(),  node.sequence(), node.previous(), node.entity(),
                        node.event_id(),          node.parents(), node.kind()};
            // The same test for a creation as in check_node_rules, written for both kinds of
            // source.
            row.creation = node.event ? node.event->body.event_type == EventType::qso_created
                                      : node.erased->kind == ErasedKind::put && node.erased->parents.empty();
            row.stub = node.erased != nullptr;
            row.valid = valid(i);
            row.refused = refused_.contains(node.digest);
            return row;
        };
        return parallel_chunks<NodeId, NodeRow>(order_, row_of, nullptr, parallelism);
    }

    // Rows come in digest order. A confirmation is left out when it is invalid, has lost its
    // content, or belongs to an erased contact.
    std::vector<ConfirmationRow> confirmation_rows() const {
        std::vector<ConfirmationRow> rows;
        for (std::size_t i = 0; i < nodes_.size(); ++i) {
            const Node& node = nodes_[i];
            if (!node.event || !valid(i)) continue;
            const auto* confirm = std::get_if<model::ConfirmChange>(&node.event->body.payload.value);
            if (!confirm || erased_contacts_.contains(node.entity()) ||
                erased_digests_.contains(std::string(node.digest)))
                continue;
            const Event& b = node.event->body;
            rows.push_back({std::string(node.digest), b.entity_id, b.timestamp, b.device_id, confirm->confirmation});
        }
        return rows;
    }

    const Context& context_;
    const Bundle& set_;
    const CarriedOutPurges& carried_out_;
    DeviceVerifiers devices_;
    std::map<Uuid, const crypto::Revocation*> revocations_;
    // Must keep its size and place once take_events has run, because digests elsewhere are views
    // into it.
    std::vector<PerEvent> per_event_;
    // Declared before the tables below, which take its address when they are constructed.
    KeyedHash hash_;
    FlatMap<Uuid> event_ids_{hash_};
    FlatMap<Position> positions_{hash_};
    std::vector<Node> nodes_;                         // digest order once numbered
    FlatMap<std::string_view, NodeId> index_{hash_};  // digest -> node
    std::vector<Links> links_;
    std::vector<NodeId> parent_ids_;
    // Keys and values point into the purge events of set_. The ordered map is what lets
    // admit_erased append nodes already sorted.
    std::map<std::string_view, const ErasedEvent*> admitted_;
    std::set<std::string_view, std::less<>> refused_;
    std::vector<NodeId> order_;
    std::vector<char> valid_;  // by node number
    std::set<std::string> erased_digests_;
    std::set<Uuid> erased_contacts_;
};

}  // namespace

// Prepares keys once for callers that check many events. A key that cannot be read does not fail
// the call; its entry stays without a ready verifier, and other devices are unaffected.
ReadyKeys ready_keys(const DeviceKeys& devices) {
    ReadyKeys out;
    for (const auto& [device, key] : devices) {
        ReadyKey& verifier = out[device];
        verifier.key = key;
        try {
            verifier.ready.emplace(key);
        } catch (const Error&) {
            verifier.ready.reset();
        }
    }
    return out;
}

// Checks one event in the same order as check_events: header, author, signature, content. Forks,
// missing parents and revocations need the whole set and are not looked at.
void check_event_envelope(const SignedEvent& signed_event, const ReadyKeys& devices, const Context& context,
                          bool check_signature) {
    const Event& e = signed_event.body;
    check_header(e, context);
    auto device = devices.find(e.device_id);
    if (device == devices.end()) throw Error("event author not authorized");
    // Without the signature check the canonical text is not written either, which saves most of
    // the work; the author must still be a known device.
    if (check_signature) {
        const ReadyKey& verifier = device->second;
        const std::string canonical = json::to_canonical(e);
        // Where no verifier is ready, it is built again from the key text, so an unreadable key
        // raises its error only for an event by that device.
        if (verifier.ready)
            check_event_signature(signed_event, *verifier.ready, canonical);
        else
            check_event_signature(signed_event, crypto::VerifyingKey(verifier.key), canonical);
    }
    check_content(e);
}

void check_event_envelope(const SignedEvent& signed_event, const DeviceKeys& devices, const Context& context,
                          bool check_signature) {
    // Prepares only the author's key instead of all of them. For an unknown author the map stays
    // empty, and the overload above reports it after the header checks.
    ReadyKeys author;
    if (auto device = devices.find(signed_event.body.device_id); device != devices.end())
        author = ready_keys(DeviceKeys{*device});
    check_event_envelope(signed_event, author, context, check_signature);
}

VerifiedEventSet verify_event_set(const Context& context, const Bundle& set, const ProgressFn& progress,
                                  const Parallelism& parallelism, const CarriedOutPurges& carried_out) {
    // A new Verifier for each call gives fresh tables and a fresh hash key, so calls share no
    // state.
    return Verifier(context, set, carried_out).run(progress, parallelism);
}

}  // namespace korvale::store

#pragma once
// Judging a whole event set at once: every grant, revocation and event of a
// logbook, checked alone and against each other, and what the projection
// keeps beside the events (node graph, views, confirmations, erased digests).
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/ids.hpp"
#include "crypto/signature.hpp"
#include "model/confirmation.hpp"
#include "model/view.hpp"
#include "store/bundle.hpp"
#include "store/context.hpp"
#include "store/event.hpp"
#include "store/parallel.hpp"

namespace korvale::store {

// Progress as (stage, done, total); stages "sign", "verify", "save".
using ProgressFn = std::function<void(std::string_view, std::size_t, std::size_t)>;

// device id -> its signing key, for the devices that hold a grant.
using DeviceKeys = std::map<Uuid, std::string>;

struct NodeRow {
    std::string digest;
    Uuid device_id;
    std::uint64_t sequence = 0;
    std::optional<std::string> previous;
    Uuid entity_id;
    Uuid event_id;
    std::vector<std::string> parents;
    std::string_view kind;  // put, delete, restore, purge, confirm
    bool creation = false;
    bool stub = false;
    bool valid = false;
    bool refused = false;
    bool operator==(const NodeRow&) const = default;
};

struct ConfirmationRow {
    std::string digest;
    Uuid qso;
    std::string timestamp;
    Uuid device;
    model::Confirmation confirmation;
    bool operator==(const ConfirmationRow&) const = default;
};

struct VerifiedEventSet {
    std::vector<model::QsoView> views;           // ascending contact id
    std::vector<NodeRow> nodes;                  // causal order
    std::vector<ConfirmationRow> confirmations;  // digest order
    std::set<std::string> erased_digests;
    bool operator==(const VerifiedEventSet&) const = default;
};

// A device's key made ready for signature checks once, for many events; a
// key that cannot be made ready is kept as text, so that its failure is
// met at the first event it signed.
struct ReadyKey {
    std::string key;
    std::optional<crypto::VerifyingKey> ready;
};
using ReadyKeys = std::map<Uuid, ReadyKey>;
ReadyKeys ready_keys(const DeviceKeys& devices);

// The signature alone of one event whose body is written canonically in
// canonical_body, under its author's key.
void check_event_signature(const SignedEvent& event, const crypto::VerifyingKey& key, std::string_view canonical_body);

// The check of one signed event on its own. Throws the first failure.
void check_event_envelope(const SignedEvent& event, const DeviceKeys& devices, const Context& context,
                          bool check_signature);
void check_event_envelope(const SignedEvent& event, const ReadyKeys& devices, const Context& context,
                          bool check_signature);

// The digests of the purges this store has carried out (their events'
// content is gone here). Each is judged before any other purge, whatever the
// digests, so that a rival purge signed afterwards cannot displace it and
// leave the store unable to rebuild.
using CarriedOutPurges = std::set<std::string, std::less<>>;

// Throws the first failure of the set.
VerifiedEventSet verify_event_set(const Context& context, const Bundle& set, const ProgressFn& progress,
                                  const Parallelism& parallelism = Parallelism{},
                                  const CarriedOutPurges& carried_out = {});

}  // namespace korvale::store

/*
 * Plays both the authority and its devices, so that grants, revocations and event chains can be
 * signed without a database. add_device comes first and returns the index by which the other
 * methods name the device. Events then go through draft, which fills in the next link of the chain
 * without advancing it, and sign, which advances it; append does both. Grants of added devices and
 * signed events collect in set, while grant_for and revocation only return what they sign.
 */
#pragma once
// Signed logbook content made in memory: an authority, granted devices and
// their chained events, for the verification tests and benchmarks.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/hash.hpp"
#include "base/ids.hpp"
#include "crypto/envelope.hpp"
#include "crypto/keys.hpp"
#include "model/change.hpp"
#include "store/bundle.hpp"
#include "store/context.hpp"
#include "store/event.hpp"

namespace korvale::store::testing {

// n picks the values by remainder: 0 gives DL1XYZ on 20m in CW, 4 gives DL5XYZ on 20m in SSB. The
// pattern repeats after 18.
inline model::Qso sample_qso(int n = 0) {
    model::Qso q;
    q.station_callsign = "SP5ABC";
    q.call = "DL" + std::to_string(1 + n % 9) + "XYZ";
    q.operator_ = "SP5ABC";
    q.start_utc = "2024-05-01T10:00:00Z";
    q.band = n % 2 ? "40m" : "20m";
    q.mode = n % 3 ? "SSB" : "CW";
    return q;
}

// One event as it went into the set, with its digest.
struct Made {
    SignedEvent event;
    std::string digest;
};

// sequence and last describe the latest signed event; 0 and no value mean that the chain has not
// begun.
struct Member {
    crypto::Device device;
    std::string signing_secret;
    std::uint64_t sequence = 0;
    std::optional<std::string> last;  // digest of the device's latest event
};

class Logbook {
public:
    Logbook() : authority_secret_(crypto::generate_secret_hex()) {
        context_.collection = new_uuid_v4();
        context_.authority = crypto::public_key_hex_from_secret(authority_secret_);
    }

    const Context& context() const { return context_; }
    const std::string& authority_secret() const { return authority_secret_; }

    // A new device with its grant in the set; returns its index.
    std::size_t add_device(std::string name = "rig") {
        Member m;
        m.signing_secret = crypto::generate_secret_hex();
        // The secret behind the transport key is not kept. A test that needs it puts in a key of
        // its own and has the grant signed again.
        m.device = crypto::Device{new_uuid_v4(), std::move(name), crypto::public_key_hex_from_secret(m.signing_secret),
                                  crypto::public_key_hex_from_secret(crypto::generate_secret_hex())};
        // Grant, member and signing key are pushed together, so one index fits set.grants,
        // members_ and keys_.
        set.grants.push_back(grant_for(m.device));
        members_.push_back(std::move(m));
        keys_.emplace_back(crypto::signing_key_from_secret(members_.back().signing_secret));
        return members_.size() - 1;
    }

    SignedGrant grant_for(const crypto::Device& device) const {
        return crypto::sign_envelope(crypto::Grant{context_.collection, device}, authority_secret_, crypto::tag::grant);
    }

    SignedRevocation revocation(std::size_t member, std::uint64_t through_sequence,
                                std::optional<std::string> through_hash) const {
        return crypto::sign_envelope(crypto::Revocation{context_.collection, members_[member].device.id,
                                                        through_sequence, std::move(through_hash)},
                                     authority_secret_, crypto::tag::revocation);
    }

    // The reference holds only until the next add_device, which may move the vector's elements.
    Member& member(std::size_t i) { return members_[i]; }

    // The next event of the device's chain, unsigned, for tests to bend.
    Event draft(std::size_t member, EventType type, const Uuid& entity, model::Change change,
                std::vector<std::string> parents = {}) {
        Member& m = members_[member];
        Event e;
        e.format = "korvale.event/1";
        e.event_id = new_uuid_v4();
        e.collection_id = context_.collection;
        e.device_id = m.device.id;
        // Two drafts made before either is signed carry the same sequence and previous hash, so
        // signing both forks the chain.
        e.sequence = m.sequence + 1;
        e.timestamp = "2024-05-01T10:00:00Z";
        e.entity_id = entity;
        e.event_type = type;
        e.payload = std::move(change);
        e.previous_event_hash = m.last;
        e.parents = std::move(parents);
        return e;
    }

    // Signs an event as the device, advances its chain and adds it to the set.
    Made sign(std::size_t member, Event e) {
        auto [signed_event, text] = sign_envelope_event(std::move(e), keys_[member]);
        std::string digest = sha256_hex(text);
        Made made{std::move(signed_event), std::move(digest)};
        Member& m = members_[member];
        // The sequence comes from the signed body, not from a count: a draft changed from 3 to 7
        // makes the next draft 8.
        m.sequence = made.event.body.sequence;
        m.last = made.digest;
        set.events.push_back(made.event);
        return made;
    }

    Made append(std::size_t member, EventType type, const Uuid& entity, model::Change change,
                std::vector<std::string> parents = {}) {
        return sign(member, draft(member, type, entity, std::move(change), std::move(parents)));
    }

    Bundle set;

private:
    Context context_;
    std::string authority_secret_;
    std::vector<Member> members_;
    std::vector<crypto::SigningKey> keys_;
};

}  // namespace korvale::store::testing

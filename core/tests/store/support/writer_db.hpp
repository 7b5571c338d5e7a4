#pragma once
// A logbook store of one granted device with its keys in (in-memory) secure
// storage: what the writers of signed records need. Further devices can be
// granted, and their signed records made, for the tests of received records.
#include <string>

#include <gtest/gtest.h>

#include "base/time.hpp"
#include "crypto/identity.hpp"
#include "crypto/keys.hpp"
#include "store/authorize.hpp"
#include "store/meta_keys.hpp"
#include "store/replicated.hpp"
#include "store/rows.hpp"
#include "store/store.hpp"
#include "store/support/fresh_db.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/logbook.hpp"

namespace korvale::store::testing {

inline UtcTime at(std::string_view rfc3339) { return parse_rfc3339(rfc3339).value().utc; }

class WriterDatabase : public FreshDatabase {
protected:
    void SetUp() override {
        FreshDatabase::SetUp();
        store_.identity_store = identities_.store;
        store_.connection = std::move(c_);
        self_ = logbook_.add_device("shack");
        const Member& m = logbook_.member(self_);
        transport_secret_ = crypto::generate_secret_hex();
        crypto::Device device = m.device;
        device.transport_key = crypto::x25519_public_key_hex(crypto::decode_secret_hex(transport_secret_));
        logbook_.set.grants[self_] = logbook_.grant_for(device);
        const Uuid secret_id = new_uuid_v4();
        crypto::create_identity_entry(*identities_.store, secret_id,
                                      crypto::IdentitySecrets{SecretBytes::from_text(m.signing_secret),
                                                              SecretBytes::from_text(transport_secret_), std::nullopt});
        put_meta(connection(), meta_key::identity, crypto::PublicIdentity{device, secret_id, false});
        put_meta(connection(), meta_key::context, logbook_.context());
        grant(self_);
    }

    // Stores the grant of a device of the logbook.
    void grant(std::size_t member) {
        const SignedGrant& g = logbook_.set.grants[member];
        write_section_record(connection(), Table::grants, g.body.device.id.to_string(), g);
    }
    void revoke(std::size_t member) {
        const auto r = logbook_.revocation(member, 0, std::nullopt);
        write_section_record(connection(), Table::revocations, r.body.device.to_string(), r);
    }

    Connection& connection() { return store_.connection; }
    const Uuid& self_id() { return logbook_.member(self_).device.id; }

    Logbook logbook_;
    std::size_t self_ = 0;
    std::string transport_secret_;
    MemoryIdentities identities_;
    Store store_;
    FixedClock clock_{at("2026-03-05T14:07:09.120456Z")};
};

}  // namespace korvale::store::testing

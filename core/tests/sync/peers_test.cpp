// Known peers and peer sync records of a founded logbook, and the targets
// a sync dials.
#include "sync/peers.hpp"

#include <gtest/gtest.h>

#include <string>

#include "crypto/envelope.hpp"
#include "crypto/keys.hpp"
#include "logbooks/apply.hpp"
#include "logbooks/membership.hpp"
#include "logbooks/support/open_logbook.hpp"
#include "network/relay_url.hpp"
#include "projection/chain_heads.hpp"
#include "store/replicated.hpp"
#include "support/error_of.hpp"

namespace korvale::sync {
namespace {

using testing_support::error_of;

// Keeps the signing secret beside the device because the device carries only public keys, and
// announce_route needs the secret to sign as that member.
struct Member {
    crypto::Device device;
    std::string signing_secret;
};

class KnownPeers : public logbooks::testing::OpenLogbook {
protected:
    // The signing secret is made first, since the device's signing key is derived from it. The
    // secret behind the last key is dropped at once, so a member from here can sign records but
    // could not prove that key in a session.
    Member enroll(std::string name) {
        Member m{{}, crypto::generate_secret_hex()};
        m.device = crypto::Device{new_uuid_v4(), std::move(name), crypto::public_key_hex_from_secret(m.signing_secret),
                                  crypto::public_key_hex_from_secret(crypto::generate_secret_hex())};
        logbooks::enroll_peer(s(), m.device, std::nullopt);
        return m;
    }
    // A route record the member signed, as a sync brings it.
    std::string announce_route(const Member& m, char key) {
        model::EndpointAddress a;
        // Repeats one character into a 64-character secret key, so '3' and '4' give different
        // endpoint ids and therefore different route addresses. Callers pass a different character
        // for each member.
        a.id = model::endpoint_id(model::endpoint_secret_key(std::string(64, key)));
        a.addrs = {model::RelayAddress{"https://relay.example/"}};
        const std::string address = model::format_route_address(a);
        store::Bundle b;
        b.routes.push_back(crypto::sign_envelope(crypto::RouteRecord{store::require_context(s()).collection,
                                                                     m.device.id, "2026-03-05T14:07:09.120Z", address},
                                                 m.signing_secret, crypto::tag::route));
        logbooks::import_bundle(s(), b);
        return address;
    }
    std::string own_id() { return store::load_identity(s().connection).device.id.to_string(); }
};

TEST_F(KnownPeers, RecordPeerChecksGrantAndAddress) {
    const Member rig = enroll("rig");
    // Exactly at the limit: 1024 characters pass and the 1025 of `limit + "a"` do not. The last
    // two cases end in control characters, a newline and U+0085, the latter lying outside ASCII.
    const std::string limit(kPeerAddressLimit, 'a');
    struct Case {
        std::string address;
        const char* error;
    } cases[] = {
        {"192.168.1.20:7357", "no error"},
        {limit, "no error"},
        {limit + "a", "peer address must be printable and at most 1024 characters"},
        {"", "peer address must be printable and at most 1024 characters"},
        {"10.0.0.1:1\n", "peer address must be printable and at most 1024 characters"},
        {"10.0.0.1:1\u0085", "peer address must be printable and at most 1024 characters"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(error_of([&] { record_peer(s(), store::Peer{rig.device.id, c.address}); }), c.error) << c.address;
    // The address is acceptable here, so the refusal can come only from the UUID, which was never
    // enrolled.
    EXPECT_EQ(error_of([&] {
                  record_peer(s(), store::Peer{new_uuid_v4(), "10.0.0.1:1"});
              }),
              "unknown peer UUID; synchronize grants first");
    // Revoked only now, because the loop above needs the same device to be accepted.
    logbooks::revoke_device(s(), rig.device.id);
    EXPECT_EQ(error_of([&] { record_peer(s(), store::Peer{rig.device.id, "10.0.0.1:1"}); }), "device revoked");
}

// Known address first, then the route address unless it repeats it; this
// device, revoked members and members with nowhere to reach are left out.
TEST_F(KnownPeers, TargetsInDialOrder) {
    // quiet gets neither a route nor a recorded address.
    const Member rig = enroll("rig"), home = enroll("home"), quiet = enroll("quiet"), gone = enroll("gone");
    const std::string rig_route = announce_route(rig, '3');
    const std::string home_route = announce_route(home, '4');
    announce_route(gone, '5');
    record_peer(s(), store::Peer{rig.device.id, "10.0.0.1:7357"});
    record_peer(s(), store::Peer{rig.device.id, "10.0.0.2:7357"});  // replaces the first
    // The recorded address equals home's announced route, so the expected target lists it once.
    record_peer(s(), store::Peer{home.device.id, home_route});
    record_peer(s(), store::Peer{gone.device.id, "10.0.0.9:7357"});
    // gone has both a route and a recorded address by now, so only the revocation can keep it out.
    // It has to come after record_peer, which refuses a revoked device.
    logbooks::revoke_device(s(), gone.device.id);
    (void)quiet;

    std::vector<SyncTarget> expected = {{rig.device.id, {"10.0.0.2:7357", rig_route}}, {home.device.id, {home_route}}};
    // The ids are random, so the expected order is known only at run time. The vector comparison
    // depends on order, which makes ascending UUID text part of what is checked.
    std::sort(expected.begin(), expected.end(),
              [](const SyncTarget& a, const SyncTarget& b) { return a.device.to_string() < b.device.to_string(); });
    EXPECT_EQ(list_peers_with_routes(s()), expected);
}

TEST_F(KnownPeers, PeerSyncRecordsTheAgreedHashAndOwnVector) {
    const Member rig = enroll("rig");
    const FixedClock clock(UtcTime{1'700'000'000, 0});
    record_peer_sync(s(), rig.device.id, "first", clock);
    // Same peer and same clock, with only the hash changed: the one row left must hold "second",
    // so a later record replaces the earlier one.
    record_peer_sync(s(), rig.device.id, "second", clock);
    const auto rows = store::load_table_json(s().connection, store::Table::peer_sync, store::read_peer_sync_str);
    // Stops the test on a wrong count, as `rows[0]` below would be out of range on an empty table.
    ASSERT_EQ(rows.size(), 1u);
    // The time comes from the fixed clock. The vector is recomputed from this store, which matches
    // because nothing was written to the logbook between recording and checking.
    EXPECT_EQ(rows[0], (store::PeerSync{rig.device.id, "second", 1'700'000'000,
                                        projection::local_knowledge_vector(s().connection)}));
}

}  // namespace
}  // namespace korvale::sync

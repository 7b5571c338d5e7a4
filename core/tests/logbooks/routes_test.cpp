/*
 * Exercises how a device publishes the address others reach it by, and how incoming addresses are
 * checked and chosen. The fixture founds a logbook and keeps its context, its identity and the
 * authority secret, so a test can sign a route as the device or as the authority. Some tests go
 * through write_route with a fixed clock; others put signed rows straight into the routes table to
 * set up times, devices or numbers of versions that write_route would not give. The table keeps
 * versions side by side, and current_routes picks one for each device when it reads.
 */
#include "logbooks/routes.hpp"

#include <gtest/gtest.h>

#include "crypto/envelope.hpp"
#include "crypto/identity.hpp"
#include "crypto/keys.hpp"
#include "logbooks/store.hpp"
#include "model/route_address.hpp"
#include "store/authorize.hpp"
#include "store/meta_keys.hpp"
#include "store/replicated.hpp"
#include "store/rows.hpp"
#include "store/support/errors.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/temp_folder.hpp"

namespace korvale::logbooks {
namespace {

using model::DirectAddress;
using model::EndpointAddress;
using model::RelayAddress;
using store::Table;
using store::testing::error_of;

// The id comes from one fixed secret, so two results differ only by their transport addresses, and
// equal lists give equal text.
std::string endpoint(std::vector<model::TransportAddress> addrs) {
    EndpointAddress a;
    a.id = model::endpoint_id(model::endpoint_secret_key(std::string(64, '3')));
    a.addrs = std::move(addrs);
    return model::format_route_address(a);
}
DirectAddress lan() {
    DirectAddress d;
    d.address = {192, 168, 1, 2};
    d.port = 7357;
    return d;
}

// Counts stored versions, not devices: one device that changed its relay once has two rows.
std::int64_t route_rows(store::Store& s) { return store::count_table_rows(s.connection, store::CountedTable::routes); }

class Routes : public ::testing::Test {
protected:
    void SetUp() override {
        authority_ = crypto::generate_secret_hex();
        store_ = create_store(dir_ / "db", "shack", NewCollection{new_uuid_v4(), SecretBytes::from_text(authority_)},
                              storage_.store)
                     .first;
        context_ = store::require_context(store_);
        identity_ = store::load_identity(store_.connection);
    }
    std::string signing_secret() {
        return std::string(crypto::load_identity_secrets(*storage_.store, identity_.secret_id).signing_secret.text());
    }
    // Signs with whatever secret it is given and checks nothing, which lets a test make a route
    // that has a sound signature from the wrong signer.
    SignedRoute signed_route(crypto::RouteRecord body, const std::string& secret) {
        return crypto::sign_envelope(std::move(body), secret, crypto::tag::route);
    }
    crypto::RouteRecord body(std::string address = endpoint({RelayAddress{"https://relay.example/"}})) {
        return {context_.collection, identity_.device.id, "2024-05-01T10:00:00.000Z", std::move(address)};
    }

    store::testing::TempFolder dir_;
    store::testing::MemoryIdentities storage_;
    std::string authority_;
    store::Store store_;
    store::Context context_;
    crypto::PublicIdentity identity_;
    // 1714557600 seconds is 2024-05-01 10:00:00 UTC, and 250'000'000 nanoseconds add a quarter of
    // a second, so a route written now carries 2024-05-01T10:00:00.250Z.
    FixedClock clock_{UtcTime{1'714'557'600, 250'000'000}};
};

TEST_F(Routes, RecordsTheRelaysOnlyAndOnlyWhenTheyChange) {
    // With the direct address dropped no relay remains, so there is nothing to record and the
    // result is false.
    EXPECT_FALSE(write_route(store_, endpoint({lan()}), clock_));
    EXPECT_EQ(route_rows(store_), 0);

    const std::string full = endpoint({RelayAddress{"https://relay.example/"}, lan()});
    EXPECT_TRUE(write_route(store_, full, clock_));
    const auto routes = current_routes(store_);
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_EQ(routes.at(identity_.device.id), endpoint({RelayAddress{"https://relay.example/"}}));
    const auto stored = store::load_table_json(store_.connection, Table::routes,
                                               [](std::string_view t) { return json::from_text<SignedRoute>(t); });
    EXPECT_EQ(stored.at(0).body.updated_at, "2024-05-01T10:00:00.250Z");
    check_route_record(store_, stored.at(0), context_.collection);

    clock_.advance_seconds(60);
    // A minute later the same relay still counts as unchanged, with or without the direct address:
    // the comparison is on the relays, not on the time or the text passed in.
    EXPECT_FALSE(write_route(store_, full, clock_));
    EXPECT_FALSE(write_route(store_, endpoint({RelayAddress{"https://relay.example/"}}), clock_));
    EXPECT_EQ(route_rows(store_), 1);
    EXPECT_TRUE(write_route(store_, endpoint({RelayAddress{"https://other.example/"}}), clock_));
    EXPECT_EQ(current_routes(store_).at(identity_.device.id), endpoint({RelayAddress{"https://other.example/"}}));
    // A single base64url character carries 6 bits, less than one byte, so it cannot be decoded.
    EXPECT_EQ(error_of([&] { write_route(store_, "p2p:A", clock_); }), "p2p address is not valid base64url");
}

TEST_F(Routes, EqualTimesGoToTheGreaterDigest) {
    const std::string secret = signing_secret();
    const auto a = signed_route(body(endpoint({RelayAddress{"https://a.example/"}})), secret);
    const auto b = signed_route(body(endpoint({RelayAddress{"https://b.example/"}})), secret);
    // Both rows share the device and the updated_at of body() and differ only by relay. The keys
    // and ids are random, so either digest may be the greater one, and the expected winner is
    // worked out below.
    for (const auto& r : {a, b}) store::write_digest_keyed(store_.connection, Table::routes, json::to_canonical(r));
    const auto& winner = json::digest_of(a) > json::digest_of(b) ? a : b;
    EXPECT_EQ(current_routes(store_).at(identity_.device.id), winner.body.address);
    // A later time wins whatever its digest.
    auto later = body(endpoint({RelayAddress{"https://c.example/"}}));
    // One millisecond after the time that a and b share.
    later.updated_at = "2024-05-01T10:00:00.001Z";
    store::write_digest_keyed(store_.connection, Table::routes, json::to_canonical(signed_route(later, secret)));
    EXPECT_EQ(current_routes(store_).at(identity_.device.id), later.address);
}

TEST_F(Routes, NothingDialsARevokedDevice) {
    const crypto::Device other{new_uuid_v4(), "portable",
                               crypto::public_key_hex_from_secret(crypto::generate_secret_hex()),
                               crypto::public_key_hex_from_secret(crypto::generate_secret_hex())};
    const std::string secret = signing_secret();
    auto theirs = body(endpoint({RelayAddress{"https://theirs.example/"}}));
    theirs.device = other.id;
    theirs.updated_at = "2024-05-01T11:00:00.000Z";
    // Rows written directly do not pass through check_route_record, so this one can carry the
    // local device's signature and needs no grant for the other device.
    store::write_digest_keyed(store_.connection, Table::routes, json::to_canonical(signed_route(theirs, secret)));
    store::write_digest_keyed(store_.connection, Table::routes, json::to_canonical(signed_route(body(), secret)));
    EXPECT_EQ(current_routes(store_).size(), 2u);

    const auto revocation = crypto::sign_envelope(crypto::Revocation{context_.collection, other.id, 0, std::nullopt},
                                                  authority_, crypto::tag::revocation);
    store::write_section_record(store_.connection, Table::revocations, other.id.to_string(), revocation);
    const auto routes = current_routes(store_);
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_TRUE(routes.contains(identity_.device.id));
    // The revocation hides the route at reading time; both rows are still stored.
    EXPECT_EQ(route_rows(store_), 2);
}

TEST_F(Routes, IncomingRouteChecks) {
    const std::string secret = signing_secret();
    // Each variant below departs from a good route in one point and is signed with the device's
    // own secret, so the error belongs to that point alone.
    auto other_collection = body();
    other_collection.collection = new_uuid_v4();
    auto stranger = body();
    stranger.device = new_uuid_v4();
    auto bad_time = body();
    bad_time.updated_at = "yesterday";
    auto with_offset = body();
    // The same instant as 10:00:00Z, written with an offset of two hours; this form is accepted.
    with_offset.updated_at = "2024-05-01T12:00:00+02:00";
    auto with_direct = body(endpoint({RelayAddress{"https://relay.example/"}, lan()}));
    auto tampered = signed_route(body(), secret);
    // Changed after signing. The new time is valid in itself, so only the signature check can
    // refuse the record.
    tampered.body.updated_at = "2024-05-01T10:00:00.001Z";
    struct Case {
        std::string what;
        SignedRoute route;
        std::string error;
    } cases[] = {
        {"good", signed_route(body(), secret), "no error"},
        {"direct address", signed_route(with_direct, secret), "route address may name relays only"},
        {"timestamp", signed_route(bad_time, secret), "invalid route timestamp"},
        {"timestamp with an offset", signed_route(with_offset, secret), "no error"},
        {"collection", signed_route(other_collection, secret), "route belongs to another collection"},
        {"no grant", signed_route(stranger, secret), "route from a device this collection does not know"},
        {"authority's key", signed_route(body(), authority_), "route not signed by the device it describes"},
        {"tampered", tampered, "signature error: Verification equation was not satisfied"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(error_of([&] { check_route_record(store_, c.route, context_.collection); }), c.error) << c.what;
}

TEST_F(Routes, VersionCap) {
    const std::string text = json::to_canonical(signed_route(body(), signing_secret()));
    // The recursive query counts from 1 to 4096 and pads each number to 64 digits, which gives
    // 4096 distinct ids over one and the same JSON text. That text can stand between single quotes
    // because it contains none itself.
    store_.connection.execute_batch(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4096) "
        "INSERT INTO routes(id, json) SELECT printf('%064d', i), '" +
        text + "' FROM n");
    ASSERT_EQ(route_rows(store_), 4096);
    // The relay differs from the stored one, so the call cannot end early as unchanged and has to
    // reach the limit.
    EXPECT_EQ(error_of([&] { write_route(store_, endpoint({RelayAddress{"https://new.example/"}}), clock_); }),
              "too many route versions in this collection");
}

TEST_F(Routes, WriterChecksRunFirst) {
    // This removes the device's own grant too. The address passed next is a good one, so the
    // missing grant is what stops the write.
    store_.connection.execute_batch("DELETE FROM grants");
    EXPECT_EQ(error_of([&] { write_route(store_, endpoint({RelayAddress{"https://a.example/"}}), clock_); }),
              "no device grant");
}

TEST_F(Routes, RelaySetting) {
    // Reads the stored JSON text itself, hence the quotation marks inside the expected strings.
    // Setting nullopt takes the row away, so the lambda then returns an empty optional.
    auto relay = [&] { return store::load_json_text_by_id(store_.connection, Table::meta, store::meta_key::relay); };
    set_relay_setting(store_, "https://relay.example/");
    EXPECT_EQ(relay(), "\"https://relay.example/\"");
    set_relay_setting(store_, std::nullopt);
    EXPECT_FALSE(relay());
    set_relay_setting(store_, "http://r.example:8080/");
    EXPECT_EQ(relay(), "\"http://r.example:8080/\"");
}

}  // namespace
}  // namespace korvale::logbooks

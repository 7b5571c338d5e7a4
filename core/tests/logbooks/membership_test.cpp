/*
 * Takes two stores, an administrator's and a joiner's, through enrolling, joining, revoking and
 * hiding devices. enroll_peer on the administrator's store returns signed grants, and
 * join_collection on the joiner's store takes them together with the collection's context. From
 * then on the joiner's events count for the administrator up to the frontier that revoke_device
 * records. The tests carry grants and events from one store to the other by hand, and after a
 * refusal they often check that nothing was written.
 */
#include "logbooks/membership.hpp"

#include <gtest/gtest.h>

#include "base/hash.hpp"
#include "base/messages.hpp"
#include "crypto/envelope.hpp"
#include "crypto/keys.hpp"
#include "logbooks/store.hpp"
#include "logbooks/write.hpp"
#include "projection/project.hpp"
#include "projection/rebuild.hpp"
#include "store/authorize.hpp"
#include "store/meta_keys.hpp"
#include "store/replicated.hpp"
#include "store/rows.hpp"
#include "store/support/count.hpp"
#include "store/support/errors.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/logbook.hpp"
#include "store/support/temp_folder.hpp"

namespace korvale::logbooks {
namespace {

using store::Table;
using store::testing::count;
using store::testing::error_of;
namespace meta_key = store::meta_key;

// The public keys are well formed, but their secrets are dropped at once. Such a device can be
// enrolled, yet nothing can be signed in its name.
crypto::Device new_device(std::string name = "rig") {
    return crypto::Device{new_uuid_v4(), std::move(name),
                          crypto::public_key_hex_from_secret(crypto::generate_secret_hex()),
                          crypto::public_key_hex_from_secret(crypto::generate_secret_hex())};
}

// admin_ starts with a new collection and its own grant, while joiner_ starts outside any
// collection. Tests that need a second member call join_admin first.
class Membership : public ::testing::Test {
protected:
    void SetUp() override {
        admin_ = create_store(dir_ / "admin", "shack",
                              NewCollection{new_uuid_v4(), SecretBytes::from_text(crypto::generate_secret_hex())},
                              storage_.store)
                     .first;
        // Without a NewCollection the store has a device identity but no context, so it has to
        // join before it can write to a collection.
        joiner_ = create_store(dir_ / "joiner", "portable", std::nullopt, storage_.store).first;
        // The context pairs the collection's id with the public key that grants and revocations
        // are checked against. It is what the joiner must be given along with the grants.
        context_ = store::require_context(admin_);
        set_message_language(1);
    }
    crypto::Device device_of(store::Store& s) { return store::load_identity(s.connection).device; }
    // Writes the invitation row directly, which lets a test choose any expiry or mark. Only the
    // token's SHA-256 is stored, so rows are later looked up with sha256_hex(token). A null
    // used_by means the invitation is unused.
    void add_invite(std::string_view token, std::int64_t expires, std::optional<std::string> used_by = {}) {
        store::Statement st(admin_.connection, "INSERT INTO invites(token_hash, expires, used_by) VALUES (?, ?, ?)");
        st.bind(1, std::string_view(sha256_hex(token)));
        st.bind(2, expires);
        if (used_by)
            st.bind(3, std::string_view(*used_by));
        else
            st.bind(3, nullptr);
        st.step();
    }
    // Enrolls the joiner without an invitation and joins it with the resulting grants, which are
    // also returned.
    std::vector<SignedGrant> join_admin() {
        auto grants = enroll_peer(admin_, device_of(joiner_), std::nullopt);
        join_collection(joiner_, context_, grants);
        return grants;
    }

    store::testing::TempFolder dir_;
    store::testing::MemoryIdentities storage_;
    // Declared after dir_ and storage_, so the stores are destroyed before the folder and the
    // identity storage they use.
    store::Store admin_, joiner_;
    store::Context context_;
};

TEST_F(Membership, EnrolByCodeThenJoin) {
    const auto joiner = device_of(joiner_);
    const auto grants = enroll_peer(admin_, joiner, std::nullopt);
    // The administrator's own grant and the joiner's. The set has to hold more than the new
    // device's grant, so that the joiner knows the other member as well.
    ASSERT_EQ(grants.size(), 2u);
    // Ids are random, so either device may come first; the order does not tell who was enrolled
    // first.
    EXPECT_LT(grants[0].body.device.id, grants[1].body.device.id);  // id order
    // Enrolling with nullopt neither needs an invitation nor creates one.
    EXPECT_EQ(count(admin_, "SELECT count(*) FROM invites"), 0);
    join_collection(joiner_, context_, grants);
    EXPECT_EQ(store::require_context(joiner_), context_);
    EXPECT_EQ(store::own_device_grant(joiner_).body.device, joiner);
    EXPECT_EQ(count(joiner_, "SELECT count(*) FROM grants"), 2);
    // Joining the same collection again is fine.
    join_collection(joiner_, context_, grants);
}

// The name the admitting device gave the log is this device's name for it
// until the log's name setting arrives; one it could not have written is
// left out, and a later join without a name keeps the one held.
TEST_F(Membership, JoiningKeepsTheLogNameTheAdmittingDeviceGave) {
    const auto grants = enroll_peer(admin_, device_of(joiner_), std::nullopt);
    const auto held = [&] { return store::load_meta<std::string>(joiner_.connection, meta_key::logbook_name); };
    // Whatever the store holds after its creation, a name or none; the refused names below must
    // leave exactly that.
    const std::optional<std::string> before = held();
    // A blank name, one of 65 characters and one that is not valid UTF-8. Each is ignored and the
    // join itself still succeeds.
    for (const std::string& refused : {std::string(" \t "), std::string(65, 'x'), std::string("\xff")}) {
        join_collection(joiner_, context_, grants, refused);
        EXPECT_EQ(held(), before) << refused;
    }
    // The blanks around the name are trimmed before it is kept: 7 + 56 = 63 characters remain.
    join_collection(joiner_, context_, grants, "  Zawody " + std::string(56, 'z') + "  ");
    EXPECT_EQ(held(), "Zawody " + std::string(56, 'z'));
    // The limit of 64 counts characters and not bytes. 5 + 59 = 64 characters fit, although three
    // of the letters take two bytes each in UTF-8.
    join_collection(joiner_, context_, grants, std::string("Łódź ") + std::string(59, 'l'));
    EXPECT_EQ(held(), std::string("Łódź ") + std::string(59, 'l'));  // 64 characters, 66 bytes
    join_collection(joiner_, context_, grants);
    EXPECT_EQ(held(), std::string("Łódź ") + std::string(59, 'l'));
}

TEST_F(Membership, InvitationExpiryAndUse) {
    const std::string token(64, 'a');
    add_invite(token, 1000);
    // Expiry is compared in whole seconds: 1000.999 still counts as 1000, so an invitation that
    // expires at 1000 holds until the clock shows 1001.
    FixedClock clock(UtcTime{1000, 999'000'000});
    const auto first = device_of(joiner_);
    const auto grants = enroll_peer(admin_, first, token, clock);  // expires equal to now: still good
    const std::string id = first.id.to_string();
    // The mark is the device's UUID, which is what lets the same device come back with the same
    // token below.
    EXPECT_EQ(invite_row(admin_, sha256_hex(token)).used_by, id);
    // The same device again: same grants, mark unchanged.
    EXPECT_EQ(enroll_peer(admin_, first, token, clock), grants);
    EXPECT_EQ(invite_row(admin_, sha256_hex(token)).used_by, id);
    // Another device is refused and nothing is written.
    EXPECT_EQ(error_of([&] { enroll_peer(admin_, new_device(), token, clock); }),
              "invitation already used by another device");
    // Still the administrator and the first device; the refused one got no grant.
    EXPECT_EQ(count(admin_, "SELECT count(*) FROM grants"), 2);

    const std::string late(64, 'b');
    add_invite(late, 1000);
    clock.set(UtcTime{1001, 0});
    EXPECT_EQ(error_of([&] { enroll_peer(admin_, new_device(), late, clock); }), "invitation expired");
    EXPECT_EQ(error_of([&] { enroll_peer(admin_, new_device(), std::string(64, 'c'), clock); }), "invalid invitation");
    // A refusal for expiry does not use the invitation up.
    EXPECT_EQ(invite_row(admin_, sha256_hex(late)).used_by, std::nullopt);
    // invite_row takes the token's hash and throws its own message when no row matches;
    // enroll_peer reports an unknown token as an invalid invitation.
    EXPECT_EQ(error_of([&] { invite_row(admin_, "nope"); }), "invitation not found");
}

// Older stores marked a used ticket with the digest of the device record.
// Every such row is rewritten to the device's UUID the first time a ticket
// is judged, and the device it names keeps its ticket while others stay
// refused; a digest no grant explains still refuses everyone.
TEST_F(Membership, InvitationsMarkedWithADigestAreRewrittenOnce) {
    const auto first = device_of(joiner_);
    const auto other = new_device();
    // Both devices are enrolled first, because a digest can be traced back to a UUID only through
    // a grant that holds the same device record.
    enroll_peer(admin_, first, std::nullopt);
    enroll_peer(admin_, other, std::nullopt);
    const std::string judged(64, 'a'), untouched(64, 'b'), unexplained(64, 'c'), fresh(64, 'd');
    // The expiries lie far ahead, so that the marks alone decide the outcome.
    add_invite(judged, 4'000'000'000, json::digest_of(first));
    add_invite(untouched, 4'000'000'000, json::digest_of(other));
    add_invite(unexplained, 4'000'000'000, json::digest_of(new_device()));
    add_invite(fresh, 4'000'000'000);

    // The attempt is refused, yet the rewritten marks must stay: the next two checks find UUIDs
    // both in the row that was judged and in one that no call has touched.
    EXPECT_EQ(error_of([&] { enroll_peer(admin_, other, judged); }), "invitation already used by another device");
    EXPECT_EQ(invite_row(admin_, sha256_hex(judged)).used_by, first.id.to_string());
    EXPECT_EQ(invite_row(admin_, sha256_hex(untouched)).used_by, other.id.to_string());
    enroll_peer(admin_, first, judged);
    enroll_peer(admin_, other, untouched);
    EXPECT_EQ(error_of([&] { enroll_peer(admin_, first, untouched); }), "invitation already used by another device");
    // No grant matches this digest, so neither enrolled device can claim the invitation.
    for (const auto& device : {first, other})
        EXPECT_EQ(error_of([&] { enroll_peer(admin_, device, unexplained); }),
                  "invitation already used by another device");
    // A UUID's text has 36 characters and a digest has more, so only the unexplained row is
    // counted. The fresh row's mark is still NULL, for which the comparison is not true.
    EXPECT_EQ(count(admin_, "SELECT count(*) FROM invites WHERE length(used_by)<>36"), 1);
    enroll_peer(admin_, first, fresh);
    EXPECT_EQ(invite_row(admin_, sha256_hex(fresh)).used_by, first.id.to_string());
}

TEST_F(Membership, EnrolRefusals) {
    auto nil = new_device();
    // A value-initialised Uuid is the nil one, which may not stand for a device.
    nil.id = Uuid{};
    auto unnamed = new_device("");
    auto long_name = new_device(std::string(65, 'x'));
    auto bad_key = new_device();
    bad_key.transport_key = "ZZ";
    // A name of 64 characters passes and one of 65 does not. The cases share one store, so the
    // accepted device stays enrolled.
    struct Case {
        crypto::Device device;
        std::string error;
    } cases[] = {
        {nil, "invalid device"},
        {unnamed, "invalid device"},
        {long_name, "invalid device"},
        {new_device(std::string(64, 'x')), "no error"},
        {bad_key, "public key must be lowercase hex of 32 bytes"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(error_of([&] { enroll_peer(admin_, c.device, std::nullopt); }), c.error) << c.device.name;
    // A member that is not the administrator cannot enroll.
    join_admin();
    // The joiner is a full member with a context by now, so the refusal rests on its not being the
    // administrator.
    EXPECT_EQ(error_of([&] { enroll_peer(joiner_, new_device(), std::nullopt); }), "this device cannot enroll peers");
}

TEST_F(Membership, SixtyFifthDeviceLeavesNothingBehind) {
    // The administrator's own grant is the first, and the loop adds 63 more to reach the limit of
    // 64.
    for (int i = 1; i < 64; ++i) enroll_peer(admin_, new_device(), std::nullopt);
    const std::string token(64, 'd');
    add_invite(token, 4'000'000'000);
    EXPECT_EQ(error_of([&] { enroll_peer(admin_, new_device(), token); }), "collection limit exceeded for grants");
    EXPECT_EQ(count(admin_, "SELECT count(*) FROM grants"), 64);
    // The invitation itself was good. It must stay unused when the grant fails, or the device
    // would have spent it for nothing.
    EXPECT_EQ(invite_row(admin_, sha256_hex(token)).used_by, std::nullopt);
}

TEST_F(Membership, JoinRefusals) {
    const auto joiner = device_of(joiner_);
    const auto grants = enroll_peer(admin_, joiner, std::nullopt);
    auto renamed = joiner;
    renamed.name = "other";
    const auto other = new_device();
    SignedGrant other_grant;
    // The returned set also holds other devices' grants, so the wanted one is found by its id.
    for (const auto& g : enroll_peer(admin_, other, std::nullopt))
        if (g.body.device.id == other.id) other_grant = g;
    // The number of grants is judged before their content: 65 copies of one grant give the size
    // error and not one about repeats.
    std::vector<SignedGrant> sixty_five(65, grants[0]);
    struct Case {
        std::string what;
        std::vector<SignedGrant> grants;
        store::Context context;
        std::string error;
    } cases[] = {
        {"none", {}, context_, "invalid grant set size"},
        {"65", sixty_five, context_, "invalid grant set size"},
        {"without own", {other_grant}, context_, "missing own grant"},
        {"other authority",
         grants,
         {context_.collection, crypto::public_key_hex_from_secret(crypto::generate_secret_hex())},
         "unexpected signing key"},
    };
    // The last case pairs genuine grants with another authority's key, so they are refused as
    // signed by the wrong key.
    for (const auto& c : cases)
        EXPECT_EQ(error_of([&] { join_collection(joiner_, c.context, c.grants); }), c.error) << c.what;
    // A grant for this device under another name is not its grant.
    auto forged = grants;
    // The id and the keys still match and only the name differs. The own grant must equal the
    // whole device record, not just its id.
    for (auto& g : forged)
        if (g.body.device.id == joiner.id) g.body.device = renamed;
    EXPECT_EQ(error_of([&] { join_collection(joiner_, context_, forged); }), "missing own grant");
    // None of the refused joins has left a context behind, which is why the proper join below can
    // still succeed.
    EXPECT_FALSE(store::load_json_text_by_id(joiner_.connection, Table::meta, meta_key::context));

    join_collection(joiner_, context_, grants);
    // The authority is the same and only the collection's id differs, which is enough to refuse a
    // store that has already joined.
    store::Context elsewhere{new_uuid_v4(), context_.authority};
    EXPECT_EQ(error_of([&] { join_collection(joiner_, elsewhere, grants); }), "already belongs to another collection");
}

// A context row that exists but does not read is not silently replaced.
TEST_F(Membership, UnreadableContextRefusesTheJoin) {
    const auto grants = enroll_peer(admin_, device_of(joiner_), std::nullopt);
    // The row is valid JSON but not a readable context. Treating it as missing would let the join
    // overwrite whatever collection the device belonged to.
    store::put_meta_json(joiner_.connection, meta_key::context, R"({"collection":"x"})");
    EXPECT_EQ(error_of([&] { join_collection(joiner_, context_, grants); }),
              "this device's collection context is unreadable");
    EXPECT_EQ(*store::load_json_text_by_id(joiner_.connection, Table::meta, meta_key::context),
              R"({"collection":"x"})");
}

TEST_F(Membership, RevokeRecordsTheFrontier) {
    join_admin();
    const auto joiner = device_of(joiner_);
    const auto quiet = new_device("quiet");
    enroll_peer(admin_, quiet, std::nullopt);
    // A peer row for the joiner, so that its removal by the revocation can be seen.
    admin_.connection.execute_batch("INSERT INTO peers(id, json) VALUES ('" + joiner.id.to_string() + "', '{}')");
    // The joiner's latest node, as the projection would have recorded it.
    const std::string digest(64, 'e');
    // Sequences 2 and 3 of the joiner, with no events behind them. The later node has the smaller
    // digest, e against f, so choosing by digest instead of by sequence would give the wrong
    // frontier.
    admin_.connection.execute_batch(
        "INSERT INTO nodes(digest, device_id, sequence, previous, entity_id, event_id, parents, kind, creation, "
        "stub, valid, refused, ord) VALUES ('" +
        std::string(64, 'f') + "', '" + joiner.id.to_string() +
        "', 2, NULL, 'x1', 'y', '[]', 'qso.created', 1, 0, 1, 0, 1), ('" + digest + "', '" + joiner.id.to_string() +
        "', 3, NULL, 'x2', 'z', '[]', 'qso.updated', 0, 0, 1, 0, 2)");

    const auto revocation = revoke_device(admin_, joiner.id);
    EXPECT_EQ(revocation.body.through_sequence, 3u);
    EXPECT_EQ(revocation.body.through_hash, digest);
    EXPECT_EQ(revocation.body.collection, context_.collection);
    // Throws, and so fails the test, unless the revocation is validly signed for this authority.
    store::verify_envelope_revocation(revocation, context_.authority);
    EXPECT_EQ(count(admin_, "SELECT count(*) FROM peers"), 0);

    // A device with no recorded node gets sequence 0 and no hash, so nothing it writes lies within
    // the frontier.
    const auto none = revoke_device(admin_, quiet.id);
    EXPECT_EQ(none.body.through_sequence, 0u);
    EXPECT_EQ(none.body.through_hash, std::nullopt);
    // A revoked device can never be enrolled again; its grant stays.
    EXPECT_EQ(error_of([&] { enroll_peer(admin_, quiet, std::nullopt); }), "device revoked");
    // The administrator's, the joiner's and the quiet device's grants: revoking adds a revocation
    // and deletes no grant.
    EXPECT_EQ(count(admin_, "SELECT count(*) FROM grants"), 3);
}

// The joiner's events reach the administrator's logbook; the revocation
// takes the last of them as its frontier, and what the joiner writes after
// it is not taken into the contacts.
TEST_F(Membership, RevocationFrontierJudgesLaterEvents) {
    join_admin();
    // Projects the joiner's events into the administrator's store. The immediate transaction takes
    // SQLite's write lock at its start, and the commit makes the events visible to the checks that
    // follow.
    auto deliver = [&](std::vector<store::SignedEvent> events) {
        store::Transaction tx(admin_.connection, store::Transaction::Kind::immediate);
        projection::project_events_chunked(admin_.connection, context_, std::move(events), false, false, nullptr);
        tx.commit();
    };
    const Uuid first = new_uuid_v4(), second = new_uuid_v4();
    write_qso_change(joiner_, first, model::put_change(store::testing::sample_qso(1)), {});
    const auto last = write_qso_change(joiner_, second, model::put_change(store::testing::sample_qso(2)), {});
    deliver(projection::all_events(joiner_.connection));

    // The joiner's first two events are its two contacts, so the frontier is sequence 2 with the
    // digest of the second. Both were delivered before the revocation; undelivered events could
    // not have been counted.
    const auto revocation = revoke_device(admin_, device_of(joiner_).id);
    EXPECT_EQ(revocation.body.through_sequence, 2u);
    EXPECT_EQ(revocation.body.through_hash, json::digest_of(last));
    EXPECT_EQ(load_qso_view(admin_, first).id, first);
    EXPECT_EQ(load_qso_view(admin_, second).id, second);

    // The joiner has not heard of its revocation and writes on.
    const Uuid third = new_uuid_v4();
    const auto late = write_qso_change(joiner_, third, model::put_change(store::testing::sample_qso(3)), {});
    // The joiner's own numbering goes on from 2 to 3, one past the frontier.
    EXPECT_EQ(late.body.sequence, 3u);
    deliver({late});
    // Delivering the late event raises no error; the contact just does not appear, and the earlier
    // ones stay.
    EXPECT_EQ(error_of([&] { load_qso_view(admin_, third); }), "QSO not found");
    EXPECT_EQ(load_qso_view(admin_, second).id, second);
}

TEST_F(Membership, RevokeRefusals) {
    join_admin();
    EXPECT_EQ(error_of([&] { revoke_device(admin_, device_of(admin_).id); }), "cannot revoke current administrator");
    // The joiner is not the administrator, yet it gets this message for its own id: revoking
    // oneself is ruled out before the administrator's role is checked.
    EXPECT_EQ(error_of([&] { revoke_device(joiner_, device_of(joiner_).id); }), "cannot revoke current administrator");
    EXPECT_EQ(error_of([&] { revoke_device(joiner_, device_of(admin_).id); }),
              "only collection administrator can revoke");
    // A fresh UUID has no grant in this collection, so there is nothing to revoke.
    EXPECT_EQ(error_of([&] { revoke_device(admin_, new_uuid_v4()); }), "unknown device");
    EXPECT_EQ(count(admin_, "SELECT count(*) FROM revocations"), 0);
}

TEST_F(Membership, HideAndUnhideRevokedDevices) {
    join_admin();
    const Uuid joiner = device_of(joiner_).id;
    // Hiding and unhiding are both refused while the device is not revoked, with the same message
    // in each language.
    for (std::uint8_t flag : {1, 0}) {
        set_message_language(flag);
        const std::string expected =
            flag ? "only a revoked device can be hidden" : "tylko odwołane urządzenie można ukryć";
        EXPECT_EQ(error_of([&] { hide_revoked_device(admin_, joiner, true); }), expected);
        EXPECT_EQ(error_of([&] { hide_revoked_device(admin_, joiner, false); }), expected);
    }
    EXPECT_TRUE(load_hidden_devices(admin_).empty());
    revoke_device(admin_, joiner);
    hide_revoked_device(admin_, joiner, true);
    // Repeating the call changes nothing: the set and the stored JSON array still hold the id
    // once.
    hide_revoked_device(admin_, joiner, true);
    EXPECT_EQ(load_hidden_devices(admin_), std::set<Uuid>{joiner});
    EXPECT_EQ(*store::load_json_text_by_id(admin_.connection, Table::meta, meta_key::hidden_devices),
              "[\"" + joiner.to_string() + "\"]");
    hide_revoked_device(admin_, joiner, false);
    // Unhiding a device that is no longer hidden is accepted too.
    hide_revoked_device(admin_, joiner, false);
    EXPECT_TRUE(load_hidden_devices(admin_).empty());
}

}  // namespace
}  // namespace korvale::logbooks

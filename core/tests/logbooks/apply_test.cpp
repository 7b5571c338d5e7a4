/*
 * Applies signed bundles to a store through apply_bundle and import_bundle and checks what is
 * stored, refused, rolled back or handed back. A Logbook signs the records, the fixture opens an
 * empty store for the same collection, and the tests read the result as row counts, error texts
 * and projected contacts. Grants are the ground the rest stands on: presets, settings and routes
 * are refused unless their device has one. The round trips at the end build a source store through
 * the ordinary writers, export it, and compare the target by state hash, exported bundle and table
 * ids.
 */
#include "logbooks/apply.hpp"

#include <sqlite3.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "crypto/identity.hpp"
#include "logbooks/erase.hpp"
#include "logbooks/routes.hpp"
#include "logbooks/store.hpp"
#include "logbooks/support/empty_store.hpp"
#include "logbooks/write.hpp"
#include "model/fixtures.hpp"
#include "model/route_address.hpp"
#include "projection/views.hpp"
#include "store/authorize.hpp"
#include "store/export.hpp"
#include "store/meta_keys.hpp"
#include "store/presets.hpp"
#include "store/replicated.hpp"
#include "store/rows.hpp"
#include "store/schema.hpp"
#include "store/settings.hpp"
#include "store/support/errors.hpp"
#include "store/support/fixture_db.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/logbook.hpp"
#include "store/support/temp_folder.hpp"

namespace korvale::logbooks {
namespace {

using store::Bundle;
using store::EventType;
using store::SignedBody;
using store::testing::full_error_of;
using store::testing::sample_qso;

// The order here is the order of the counts in all_rows, so {2, 0, 0, 1, 1, 1} reads as two
// grants, no revocations, no events, and one preset, setting and route. Changing it means changing
// those expected vectors too.
constexpr std::string_view kTables[] = {"grants", "revocations", "events", "presets", "settings", "routes"};

template <class T>
SignedBody held(const crypto::Signed<T>& envelope) {
    // Going through JSON text turns a typed envelope into a SignedBody, whose body is a plain JSON
    // value. The presets and settings of a bundle are carried in that form, while grants,
    // revocations and routes are put in typed.
    return json::from_text<SignedBody>(json::to_compact(envelope));
}

model::Operating station() {
    model::Operating o;
    o.station_callsign = "SP5ABC";
    o.band = "20m";
    o.mode = "SSB";
    return o;
}

// The key is fixed, so calling this again gives the same text. Tests rely on that when they
// compare a stored route with a fresh call.
std::string relay_route_address() {
    model::EndpointAddress a;
    a.id = model::endpoint_id(model::endpoint_secret_key(std::string(64, '3')));
    a.addrs = {model::RelayAddress{"https://relay.example/"}};
    return model::format_route_address(a);
}

using logbooks::testing::empty_store;

// book_ plays the devices and the authority that sign, and store_ is the receiver that knows the
// same collection but starts with no grants. Nothing signed by book_ reaches the store until a
// test puts it in a bundle.
class Apply : public ::testing::Test {
protected:
    // device_ and other_ are indexes that member() takes. device_ is added first, so the grant of
    // other_ is the last one in the set.
    void SetUp() override {
        device_ = book_.add_device("portable");
        other_ = book_.add_device("home");
        store_.emplace(empty_store(dir_ / "target", book_.context(), storage_.store));
    }

    store::Store& s() { return *store_; }

    std::int64_t rows(std::string_view table) {
        // A table name cannot be bound as a parameter in SQL, so it is joined into the statement.
        // Pass fixed names such as those in kTables.
        store::Statement st(s().connection, "SELECT count(*) FROM " + std::string(table));
        st.step();
        return st.integer(0);
    }
    std::vector<std::int64_t> all_rows() {
        std::vector<std::int64_t> out;
        for (auto table : kTables) out.push_back(rows(table));
        return out;
    }

    // The starting point for most bundles: valid by itself, with the grant of every device added
    // so far. Until a test adds more devices these are two, and a pop_back on them makes other_
    // unknown to the store.
    Bundle grants_only() {
        Bundle b;
        b.grants = book_.set.grants;
        return b;
    }

    // member is the device the record names as its writer, signer the one whose key signs it. They
    // differ when a test wants a validly signed preset that claims another device, and collection
    // is given when it must name a foreign one.
    store::SignedPreset preset(std::size_t member, std::size_t signer, std::optional<Uuid> collection = {}) {
        model::PresetRecord r = model::testing::sample_preset();
        r.collection = collection.value_or(book_.context().collection);
        r.device = book_.member(member).device.id;
        r.operating = station();
        return store::sign_envelope_preset(std::move(r), book_.member(signer).signing_secret);
    }
    store::SignedSetting setting(std::size_t member) {
        // The time and the name are constants, so a test knows what to expect: the stored logbook
        // name reads back as "Club".
        model::SettingRecord r{book_.context().collection, std::string(store::kLogbookNameKey),
                               book_.member(member).device.id, "2026-03-05T14:07:09.120Z", "Club"};
        return store::sign_envelope_setting(std::move(r), book_.member(member).signing_secret);
    }
    store::SignedRoute route(std::size_t member) {
        crypto::RouteRecord r{book_.context().collection, book_.member(member).device.id, "2026-03-05T14:07:09.120Z",
                              relay_route_address()};
        return crypto::sign_envelope(std::move(r), book_.member(member).signing_secret, crypto::tag::route);
    }

    // Reads the first variant, so it suits contacts whose history has not forked. With no variant
    // at all, at(0) throws. A change that carries no contact gives the empty string.
    std::string current_call(const Uuid& id) {
        const model::QsoView view = load_qso_view(s(), id);
        const model::Qso* qso = view.variants.at(0).change.contact();
        return qso ? qso->call : std::string();
    }

    store::testing::TempFolder dir_;
    store::testing::MemoryIdentities storage_;
    store::testing::Logbook book_;
    std::size_t device_ = 0;
    std::size_t other_ = 0;
    // Declared last and so destroyed first: the store goes before the folder it was opened in and
    // before the identities it was given.
    std::optional<store::Store> store_;
};

TEST_F(Apply, SectionBoundsAreCheckedBeforeAnythingIsOpened) {
    struct Case {
        const char* section;
        std::function<void(Bundle&)> fill;
    };
    // Every count here is one that must be refused. For grants the bound is held from both sides,
    // with 65 refused here and 64 stored at the end of the test.
    const Case cases[] = {
        {"grants", [](Bundle& b) { b.grants.resize(65); }},
        {"revocations", [](Bundle& b) { b.revocations.resize(65); }},
        {"packs", [](Bundle& b) { b.packs.resize(65); }},
        {"links", [](Bundle& b) { b.links.resize(257); }},
        {"presets", [](Bundle& b) { b.presets.resize(8193); }},
        {"settings", [](Bundle& b) { b.settings.resize(4097); }},
        {"routes", [](Bundle& b) { b.routes.resize(4097); }},
        {"claims", [](Bundle& b) { b.claims.resize(10001); }},
        {"peer_claims", [](Bundle& b) { b.peer_claims.resize(10001); }},
        {"proofs", [](Bundle& b) { b.proofs.resize(10001); }},
    };
    for (const Case& c : cases) {
        // The other sections are overfilled beside two valid grants, which would be stored if the
        // size were looked at late. The added entries are default-made and would fail their own
        // checks, so the expected message also shows that the size is judged first.
        Bundle b = grants_only();
        c.fill(b);
        EXPECT_EQ(full_error_of([&] { apply_bundle(s(), b, nullptr); }), "bundle too large") << c.section;
    }
    EXPECT_EQ(rows("grants"), 0);

    // At the bound the size step passes: 64 valid grants are stored.
    Bundle full;
    // add_device puts the new grant into book_.set.grants and returns its index, which is used at
    // once to copy that grant. The two devices from SetUp are not in this bundle, so 64 rows are
    // expected and not 66.
    for (int i = 0; i < 64; ++i) full.grants.push_back(book_.set.grants[book_.add_device()]);
    EXPECT_TRUE(apply_bundle(s(), full, nullptr).empty());
    EXPECT_EQ(rows("grants"), 64);
}

TEST_F(Apply, EmptyBundleAndMissingContext) {
    EXPECT_TRUE(apply_bundle(s(), Bundle{}, nullptr).empty());
    EXPECT_EQ(all_rows(), std::vector<std::int64_t>(std::size(kTables), 0));
    EXPECT_FALSE(s().connection.in_transaction());

    // The store was opened with a context, and taking the row out of its metadata is enough to
    // make both calls fail. The context is therefore read from the database when they run.
    store::delete_meta(s().connection, store::meta_key::context);
    EXPECT_EQ(full_error_of([&] { apply_bundle(s(), grants_only(), nullptr); }),
              "device has not joined a collection: missing metadata");
    EXPECT_EQ(full_error_of([&] { sync_state_hash(s()); }), "device has not joined a collection: missing metadata");
    EXPECT_EQ(rows("grants"), 0);
}

// Each failing check names its record and rolls back the whole bundle,
// grants stored before the failing record included.
TEST_F(Apply, AFailingCheckRollsBackTheWholeBundle) {
    // A second logbook with its own authority and collection, the source of everything foreign
    // below.
    store::testing::Logbook stranger;
    const Uuid contact = new_uuid_v4();
    // A good event goes into each bundle beside the good grants, so the zero counts at the end
    // cover records that would have been accepted by themselves.
    const auto event = book_.append(device_, EventType::qso_created, contact, model::put_change(sample_qso()));

    // Copied from a granted device, so the empty name is all that is wrong with it.
    crypto::Device unnamed = book_.member(other_).device;
    unnamed.name.clear();
    crypto::Device renamed = book_.member(device_).device;
    renamed.name = "renamed";
    // The two grants split what could go wrong: this one names the right collection under a
    // stranger's key, the next one the wrong collection under the right key. Each can then fail
    // for one reason, and the message tells which.
    const auto foreign_grant = crypto::sign_envelope(crypto::Grant{book_.context().collection, renamed},
                                                     stranger.authority_secret(), crypto::tag::grant);
    const auto elsewhere = crypto::sign_envelope(crypto::Grant{stranger.context().collection, renamed},
                                                 book_.authority_secret(), crypto::tag::grant);
    // Signed by this logbook's own authority for a device it granted, which leaves the collection
    // as the point of refusal.
    const auto foreign_revocation =
        crypto::sign_envelope(crypto::Revocation{stranger.context().collection, book_.member(other_).device.id, 0, {}},
                              book_.authority_secret(), crypto::tag::revocation);

    struct Case {
        const char* name;
        std::function<void(Bundle&)> bend;
        const char* error;
    };
    // Each bend spoils a bundle that would otherwise apply. The second grant for a granted device
    // keeps the id and changes the name, so it meets the original grant under the same id with a
    // different content.
    const Case cases[] = {
        {"grant of another collection", [&](Bundle& b) { b.grants.push_back(elsewhere); }, "wrong collection"},
        {"grant not signed by the authority", [&](Bundle& b) { b.grants.push_back(foreign_grant); },
         "unexpected signing key"},
        {"grant with an empty device name", [&](Bundle& b) { b.grants.push_back(book_.grant_for(unnamed)); },
         "invalid device"},
        {"second grant for a granted device", [&](Bundle& b) { b.grants.push_back(book_.grant_for(renamed)); },
         "immutable object collision in grants"},
        {"revocation of another collection", [&](Bundle& b) { b.revocations.push_back(foreign_revocation); },
         "wrong revocation collection"},
        {"preset of another collection",
         [&](Bundle& b) { b.presets.push_back(held(preset(device_, device_, stranger.context().collection))); },
         "preset belongs to another collection"},
        {"preset of an unknown device",
         [&](Bundle& b) {
             // Takes away the grant of other_, so the preset that follows is properly signed by a
             // device the store cannot look up.
             b.grants.pop_back();
             b.presets.push_back(held(preset(other_, other_)));
         },
         "preset from a device this collection does not know"},
        {"preset signed by another granted device",
         [&](Bundle& b) { b.presets.push_back(held(preset(device_, other_))); },
         "preset not signed by the device that claims to have written it"},
        {"preset body that is no preset",
         [&](Bundle& b) {
             // The signer and signature stay while the body is replaced. The expected message
             // comes from the reader, so the body is read as a PresetRecord before a signature
             // mismatch is reported.
             SignedBody bad = held(preset(device_, device_));
             bad.body = json::Value("x");
             b.presets.push_back(bad);
         },
         "invalid type: string \"x\", expected struct PresetRecord"},
        {"setting of an unknown device",
         [&](Bundle& b) {
             b.grants.pop_back();
             b.settings.push_back(held(setting(other_)));
         },
         "setting from a device this collection does not know"},
        {"route of an unknown device",
         [&](Bundle& b) {
             b.grants.pop_back();
             b.routes.push_back(route(other_));
         },
         "route from a device this collection does not know"},
    };
    for (const Case& c : cases) {
        Bundle b = grants_only();
        b.events.push_back(event.event);
        c.bend(b);
        // Reader errors carry their position after the message.
        const std::string error = full_error_of([&] { apply_bundle(s(), b, nullptr); });
        // The comparison covers the length of the expected text. An empty or shorter error still
        // compares unequal, so a bundle that was wrongly accepted fails here.
        EXPECT_EQ(error.substr(0, std::string_view(c.error).size()), c.error) << c.name;
        // The cases share one store, so each must leave it empty for the next to start from the
        // same state.
        EXPECT_EQ(all_rows(), std::vector<std::int64_t>(std::size(kTables), 0)) << c.name;
        EXPECT_FALSE(s().connection.in_transaction()) << c.name;
    }
}

// Presets, settings and routes may rest on a grant that arrives with them.
TEST_F(Apply, RecordsRestOnGrantsOfTheSameBundle) {
    Bundle b = grants_only();
    b.presets.push_back(held(preset(other_, other_)));
    b.settings.push_back(held(setting(other_)));
    b.routes.push_back(route(other_));
    // A record listed twice is stored once.
    b.settings.push_back(b.settings.back());
    EXPECT_TRUE(apply_bundle(s(), b, nullptr).empty());
    // Two grants, and one row each for the preset, the setting and the route, although the setting
    // was listed twice.
    EXPECT_EQ(all_rows(), (std::vector<std::int64_t>{2, 0, 0, 1, 1, 1}));
    EXPECT_EQ(store::read_setting(s().connection, store::kLogbookNameKey), "Club");
    EXPECT_EQ(current_routes(s()).at(book_.member(other_).device.id), relay_route_address());
    // The stored rows are the records as signed: their ids are the senders'.
    EXPECT_EQ(store::list_table_ids(s().connection, store::Table::presets),
              std::set<std::string>{store::signed_preset_digest(preset(other_, other_))});

    // Applying the same bundle again stores nothing new and succeeds.
    EXPECT_TRUE(apply_bundle(s(), b, nullptr).empty());
    EXPECT_EQ(all_rows(), (std::vector<std::int64_t>{2, 0, 0, 1, 1, 1}));
}

// Records whose checks this version lacks are never stored unchecked.
TEST_F(Apply, SectionsThatCannotBeCheckedYetAreRefused) {
    // A well-formed signed record serves for links, proofs and packs alike, since the refusal
    // depends on the section it stands in and not on what it says.
    const SignedBody any = held(setting(device_));
    struct Case {
        std::function<void(Bundle&)> fill;
        const char* error;
    };
    const Case cases[] = {
        {[&](Bundle& b) { b.links.push_back(any); }, "bundle carries peer links, which this version cannot check yet"},
        {[&](Bundle& b) { b.claims.emplace_back(); },
         "bundle carries contact claims, which this version cannot check yet"},
        {[&](Bundle& b) { b.peer_claims.emplace_back(); },
         "bundle carries peer claims, which this version cannot check yet"},
        {[&](Bundle& b) { b.proofs.push_back(any); },
         "bundle carries match proofs, which this version cannot check yet"},
        {[&](Bundle& b) { b.packs.push_back(any); }, "bundle carries rule packs, which this version cannot check yet"},
    };
    for (const Case& c : cases) {
        Bundle b = grants_only();
        c.fill(b);
        // No SectionChecks are passed, which is what makes claims and proofs refused here. The
        // last test passes checks for those two and has them stored.
        EXPECT_EQ(full_error_of([&] { apply_bundle(s(), b, nullptr); }), c.error);
        EXPECT_EQ(rows("grants"), 0) << c.error;
    }
}

TEST_F(Apply, EventsWithoutTheirPredecessorAreReturnedPending) {
    const Uuid contact = new_uuid_v4();
    const auto first = book_.append(device_, EventType::qso_created, contact, model::put_change(sample_qso(0)));
    auto corrected = sample_qso(0);
    corrected.call = "OK1AAA";
    // The last argument names the event this one follows, by digest. That link is what the store
    // misses when the second event comes alone.
    const auto second =
        book_.append(device_, EventType::qso_updated, contact, model::put_change(corrected), {first.digest});

    Bundle b = grants_only();
    b.events = {second.event};
    // A missing predecessor is no error for apply_bundle: the event comes back to the caller,
    // unchanged and not stored, while the rest of the bundle is kept.
    const auto pending = apply_bundle(s(), b, nullptr);
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0], second.event);
    EXPECT_EQ(rows("events"), 0);

    // The whole-bundle wrapper fails, and what it placed stays committed.
    EXPECT_EQ(full_error_of([&] { import_bundle(s(), b); }), "missing previous event; retry complete sync");
    EXPECT_EQ(rows("grants"), 2);

    // Offered again with its predecessor, it is placed.
    b.events = {second.event, first.event};
    EXPECT_TRUE(apply_bundle(s(), b, nullptr).empty());
    EXPECT_EQ(rows("events"), 2);
    EXPECT_EQ(current_call(contact), "OK1AAA");
}

TEST_F(Apply, ANewRevocationRebuildsTheProjection) {
    const Uuid contact = new_uuid_v4();
    const auto first = book_.append(device_, EventType::qso_created, contact, model::put_change(sample_qso(0)));
    auto corrected = sample_qso(0);
    corrected.call = "OK1AAA";
    // The returned event is not needed here, because append also keeps it in book_.set.events,
    // from which the bundle is filled.
    book_.append(device_, EventType::qso_updated, contact, model::put_change(corrected), {first.digest});
    Bundle b = grants_only();
    b.events = book_.set.events;
    import_bundle(s(), b);
    ASSERT_EQ(current_call(contact), "OK1AAA");

    // A revocation of a device that holds no grant fails in the rebuild and
    // takes the bundle with it.
    Bundle unknown;
    // Collection and signature are right, so the revocation passes those checks. What is wrong is
    // that the device id is new and has no grant.
    unknown.revocations.push_back(
        crypto::sign_envelope(crypto::Revocation{book_.context().collection, new_uuid_v4(), 0, std::nullopt},
                              book_.authority_secret(), crypto::tag::revocation));
    EXPECT_EQ(full_error_of([&] { apply_bundle(s(), unknown, nullptr); }), "invalid revocation");
    EXPECT_EQ(rows("revocations"), 0);

    // Revoked after its first event, the device's correction no longer counts.
    Bundle revoking;
    // The cut lies after one event, named by its digest. Both events were stored before, so the
    // call has to go back from "OK1AAA" to the one in the first event.
    revoking.revocations.push_back(book_.revocation(device_, 1, first.digest));
    import_bundle(s(), revoking);
    EXPECT_EQ(rows("revocations"), 1);
    EXPECT_EQ(current_call(contact), sample_qso(0).call);
}

int deny_checkpoint(void*, int action, const char* name, const char*, const char*, const char*) {
    return action == SQLITE_PRAGMA && name && std::string_view(name) == "wal_checkpoint" ? SQLITE_DENY : SQLITE_OK;
}

// A logbook with a contact erased from the trash, a preset, a setting and a
// route, exported and applied into an empty store of its collection.
TEST(ApplyRoundTrip, ExportThenApplyGivesTheSameStateHash) {
    store::testing::TempFolder dir;
    store::testing::MemoryIdentities storage;
    const std::string authority = crypto::generate_secret_hex();
    store::Store source = create_store(dir / "source", "shack",
                                       NewCollection{new_uuid_v4(), SecretBytes::from_text(authority)}, storage.store)
                              .first;
    const Uuid kept = new_uuid_v4();
    write_qso_change(source, kept, model::put_change(sample_qso(1)), {});
    const Uuid erased = new_uuid_v4();
    write_qso_change(source, erased, model::put_change(sample_qso(2)), {});
    // A change names the heads it replaces, and every change makes a new head. The heads are
    // therefore read again for each call: the deletion follows the created contact, and the purge
    // follows the deletion.
    auto heads = [&](const Uuid& id) {
        std::vector<std::string> out;
        for (const auto& v : load_qso_view(source, id).variants) out.push_back(v.head);
        return out;
    };
    write_qso_change(source, erased, model::delete_change(), heads(erased));
    purge(source, {PurgeEntry{erased, heads(erased)}});
    store::save_preset(source, std::nullopt, "Home", station());
    store::rename_logbook(source, "Club");
    write_route(source, relay_route_address());

    const Bundle bundle = store::export_bundle(source.connection);
    // Without these three guards the comparison of hashes could succeed on sections that are empty
    // on both sides.
    ASSERT_FALSE(bundle.presets.empty());
    ASSERT_FALSE(bundle.settings.empty());
    ASSERT_FALSE(bundle.routes.empty());
    store::Store target = empty_store(dir / "target", store::require_context(source), storage.store);

    // The bundle brings a new purge event, so a checkpoint follows the
    // commit; when it fails the applied bundle is still reported applied.
    sqlite3_set_authorizer(target.connection.handle(), deny_checkpoint, nullptr);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(apply_bundle(target, bundle, nullptr).empty());
    const std::string logged = ::testing::internal::GetCapturedStderr();
    // Searching backwards from position 0 can match at the start alone, so this tests the prefix
    // and leaves the end of the log line open.
    EXPECT_EQ(logged.rfind("korvale: checkpoint after applying a bundle failed: not authorized", 0), 0u) << logged;
    EXPECT_EQ(sync_state_hash(target), sync_state_hash(source));
    // The hashes are joined by a comparison of everything exported, so a difference the hash does
    // not cover would still show.
    EXPECT_EQ(store::export_bundle(target.connection), bundle);

    // All its events are stored already: no checkpoint is tried.
    ::testing::internal::CaptureStderr();
    // The authorizer still denies checkpoints, so an attempt would be logged as it was above. The
    // empty output shows that there was none.
    import_bundle(target, bundle);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    sqlite3_set_authorizer(target.connection.handle(), nullptr, nullptr);
    EXPECT_EQ(sync_state_hash(target), sync_state_hash(source));
}

// The checks given for the sections above the store decide what they
// store: each runs once the bundle's grants are stored and its text is
// stored under its digest. Claims and proofs of an erased contact go,
// whether the purge or the claim arrives last.
TEST(ApplyRoundTrip, GivenChecksStoreTheirSectionsAndErasedContactsStayErased) {
    store::testing::TempFolder dir;
    store::testing::MemoryIdentities storage;
    store::Store source =
        create_store(dir / "source", "shack",
                     NewCollection{new_uuid_v4(), SecretBytes::from_text(crypto::generate_secret_hex())}, storage.store)
            .first;
    const Uuid kept = new_uuid_v4();
    write_qso_change(source, kept, model::put_change(sample_qso(1)), {});
    const Uuid erased = new_uuid_v4();
    write_qso_change(source, erased, model::put_change(sample_qso(2)), {});
    // Takes the first variant, which is enough because neither contact has forked here. It has to
    // be called again after the deletion, since the purge must name the new head.
    const auto head = [&](const Uuid& id) {
        return std::vector<std::string>{load_qso_view(source, id).variants.at(0).head};
    };
    write_qso_change(source, erased, model::delete_change(), head(erased));
    purge(source, {PurgeEntry{erased, head(erased)}});

    Bundle bundle = store::export_bundle(source.connection);
    // The fields are fixed, so a claim made again for the same contact has the same digest. The
    // expected id sets below depend on it.
    const auto claim_of = [](const Uuid& qso) {
        store::LocalClaim c;
        c.qso_id = qso.to_string();
        c.salt = "s";
        return c;
    };
    bundle.claims = {claim_of(kept), claim_of(erased)};
    // The signer and signature are mere placeholders. They pass because the check given for proofs
    // verifies nothing and returns the canonical text.
    bundle.proofs = {json::from_text<SignedBody>(R"({"body":{"qso_id":")" + erased.to_string() +
                                                 R"("},"signer":"a","signature":"b"})")};
    // Gets one entry per claim checked, holding the number of grants visible at that moment.
    std::vector<std::int64_t> grants_seen;
    SectionChecks checks;
    // The returned text is what gets stored, under its digest. Returning the canonical form makes
    // the id equal to json::digest_of of the claim.
    checks.claims = [&](const store::LocalClaim& c, store::Connection& connection, const store::Context&) {
        store::Statement st(connection, "SELECT count(*) FROM grants");
        st.step();
        grants_seen.push_back(st.integer(0));
        return json::to_canonical(c);
    };
    checks.proofs = [](const SignedBody& p, store::Connection&, const store::Context&) {
        return json::to_canonical(p);
    };

    // First without the purge, which then arrives alone; then all again.
    Bundle before = bundle;
    Bundle purge_only;
    for (auto it = before.events.begin(); it != before.events.end();)
        if (it->body.payload.kind() == model::ChangeKind::purge) {
            purge_only.events.push_back(*it);
            // erase gives the iterator to the following event, so the loop steps forward by itself
            // only when it keeps one.
            it = before.events.erase(it);
        } else {
            ++it;
        }
    // The steps below need the purge to travel alone, so the split must have found exactly one.
    ASSERT_EQ(purge_only.events.size(), 1u);
    const auto ids = [&](store::Store& s, store::Table table) { return store::list_table_ids(s.connection, table); };
    const std::set<std::string> both{json::digest_of(claim_of(kept)), json::digest_of(claim_of(erased))};
    const std::set<std::string> kept_only{json::digest_of(claim_of(kept))};

    store::Store target = empty_store(dir / "target", store::require_context(source), storage.store);
    EXPECT_TRUE(apply_bundle(target, before, nullptr, checks).empty());
    EXPECT_EQ(ids(target, store::Table::claims), both);
    EXPECT_EQ(ids(target, store::Table::proofs).size(), 1u);
    // The events before the purge are stored already, so it is placed at once and not returned as
    // pending. No checks are needed, because this bundle has no claims or proofs.
    EXPECT_TRUE(apply_bundle(target, purge_only, nullptr).empty());
    EXPECT_EQ(ids(target, store::Table::claims), kept_only);
    EXPECT_TRUE(ids(target, store::Table::proofs).empty());
    // Now the purge is there first and the claim comes after it. The claim for the erased contact
    // passes its check again and still leaves no row.
    EXPECT_TRUE(apply_bundle(target, bundle, nullptr, checks).empty());
    EXPECT_EQ(ids(target, store::Table::claims), kept_only);
    EXPECT_TRUE(ids(target, store::Table::proofs).empty());
    // Two claims in the first bundle, none in the purge alone and two in the last make four
    // entries. Each is 1, the single grant of the source, and the first two show that the grant
    // was in place before the claims of its own bundle were checked.
    EXPECT_EQ(grants_seen, (std::vector<std::int64_t>{1, 1, 1, 1}));
}

}  // namespace
}  // namespace korvale::logbooks

/*
 * Tests how a snapshot gathers the state of a logbook and how it is turned into the reply value.
 * The tests put rows and settings in the store, or state in the session's slots, then take a
 * snapshot and read either its fields or the JSON made from it. The same logbook is also read
 * through a second session on its folder, which shows what comes from the store and what from the
 * session. Others cover a folder with no database, a revoked device's unsent contacts, and the
 * summary drawn from a snapshot for removing a logbook. Stores opened to prepare a case are closed
 * by their scope before the snapshot is taken.
 */
#include "dispatch/snapshot.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "composition/session_services.hpp"
#include "composition/support/session_fixture.hpp"
#include "contact_cache/contact_cache.hpp"
#include "handlers/services/reviews.hpp"
#include "handlers/station_status.hpp"
#include "json/json.hpp"
#include "logbooks/apply.hpp"
#include "logbooks/lookup_accounts.hpp"
#include "logbooks/membership.hpp"
#include "logbooks/store.hpp"
#include "logbooks/write.hpp"
#include "model/change.hpp"
#include "projection/chain_heads.hpp"
#include "session/session.hpp"
#include "store/bundle.hpp"
#include "store/meta_keys.hpp"
#include "store/presets.hpp"
#include "store/rows.hpp"
#include "store/settings.hpp"
#include "store/support/logbook.hpp"
#include "support/error_of.hpp"
#include "sync/support/member_pair.hpp"
#include "sync/support/memory_round.hpp"

namespace korvale::dispatch {
namespace {

namespace meta_key = store::meta_key;
using handlers::DeviceStatus;
using handlers::kUnsentShown;
using handlers::LookupAccountView;
using handlers::UnsentContact;
using testing_support::error_of;

// The members in the order the reply encoding declares them.
const std::vector<std::string> kDeclared = {
    "sync_preferences", "wsjtx",           "rig",           "rotor",         "data_path",
    "device",           "collection",      "fingerprint",   "can_invite",    "backup_warning",
    "counts",           "devices",         "lan_address",   "p2p_address",   "invite_address",
    "discovery",        "relay",           "relay_locked",  "network_error", "connection_diagnostic",
    "unsent",           "operating",       "station_zones", "presets",       "preset_places",
    "programs",         "active_activity", "pairing",       "logbook",       "listener",
    "lookup",           "lookups",         "write_blocked"};

// Keeps the order in which the object holds its members, so comparing the result checks the order
// as well as the names.
std::vector<std::string> keys_of(const json::Value& object) {
    std::vector<std::string> out;
    for (const auto& m : object.members()) out.push_back(m.key);
    return out;
}

std::string compact(const json::Value& v) { return json::to_compact(v); }

// Throws with the member's name, so a missing one ends the test with a clear message. The
// reference points into v, so v has to outlive it; a temporary will do when the result is used
// within the same expression.
const json::Value& member(const json::Value& v, std::string_view key) {
    const json::Value* found = v.find(key);
    if (found == nullptr) throw Error("no member " + std::string(key));
    return *found;
}

// Every member in declaration order in the record's tree, and in ascending
// key order in the reply value.
void expect_all_members(const Snapshot& snapshot) {
    // Checks the two encodings against one list. A member added to the snapshot has to be added to
    // kDeclared at its declared place; the ascending order is then worked out from that list.
    EXPECT_EQ(keys_of(json::to_tree(snapshot)), kDeclared);
    std::vector<std::string> sorted = kDeclared;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(keys_of(snapshot_to_value(snapshot)), sorted);
}

class SnapshotTest : public testing::SessionTest {
protected:
    // Each call reads the logbook anew with the same clocks, so two snapshots in one test differ
    // just by what was done between them.
    Snapshot take() { return handle_snapshot(session(), clock_, monotonic_); }

    FixedClock clock_{UtcTime{1'750'000'000, 0}};
    FakeMonotonicClock monotonic_;
};

TEST_F(SnapshotTest, AFolderWithoutADatabaseAnswersTheDefaults) {
    // A session on a folder that holds no database. The snapshot must answer in full all the same,
    // with defaults where the store would have been read.
    composition::HandledSession bare(dir_.path() / "empty", identities_.store);
    const Snapshot s = handle_snapshot(bare, clock_, monotonic_);
    expect_all_members(s);
    const json::Value v = snapshot_to_value(s);
    // Compared as compact text, so that names, order, nulls and default values are all checked at
    // once. The keys inside these objects come in ascending order too.
    EXPECT_EQ(
        compact(member(v, "sync_preferences")),
        R"({"enabled":true,"internet":false,"lan":true,"retry_seconds":300,"start_on_launch":false,"version":1})");
    EXPECT_EQ(compact(member(v, "wsjtx")),
              R"({"preferences":{"enabled":false,"multicast":"","port":2237},"status":{"client":null,)"
              R"("connection":"none","duplicates":0,"error":null,"heard_at":null,"last":null,"listening":false,)"
              R"("logged":0,"not_joined":null,"refused":0,"refused_from":null,"refused_local":false,)"
              R"("version":null}})");
    EXPECT_EQ(compact(member(v, "rig")),
              R"({"daemon":{"message":null,"pid":null,"program":null,"state":"off"},"launches":[],)"
              R"("preferences":{"enabled":false,"host":"127.0.0.1","port":4532},"status":{"address":null,)"
              R"("connected":false,"error":null,"frequency_hz":null,"polling":false,"read_at":null,"rig_mode":null}})");
    EXPECT_EQ(compact(member(v, "rotor")),
              R"({"daemon":{"message":null,"pid":null,"program":null,"state":"off"},"launch":null,)"
              R"("preferences":{"enabled":false,"host":"127.0.0.1","max_az":null,"min_az":null,"park_azimuth":null,)"
              R"("park_on_exit":false,"port":4533},"status":{"address":null,"azimuth":null,"connected":false,)"
              R"("error":null,"max_az":null,"min_az":null,"model":null,"polling":false,"target":null}})");
    EXPECT_EQ(compact(member(v, "pairing")),
              R"({"addresses":[],"asking":null,"attempts_remaining":5,"code":null,"failed":null,)"
              R"("open_seconds":null,"pending":null})");
    EXPECT_EQ(compact(member(v, "counts")), R"({"active":0,"conflicts":0,"review":0,"trash":0})");
    // Values that are not known are present as null, not left out; a reader of the reply can rely
    // on each member being there.
    for (const char* null_member :
         {"device", "collection", "fingerprint", "backup_warning", "lan_address", "p2p_address", "invite_address",
          "discovery", "relay", "network_error", "connection_diagnostic", "unsent", "station_zones", "active_activity",
          "lookup", "write_blocked"})
        EXPECT_TRUE(member(v, null_member).is_null()) << null_member;
    // Lists with nothing in them are empty arrays and never null, and the map of places below is
    // an empty object.
    for (const char* empty_list : {"devices", "presets", "programs", "lookups"})
        EXPECT_EQ(compact(member(v, empty_list)), "[]") << empty_list;
    EXPECT_EQ(compact(member(v, "preset_places")), "{}");
    EXPECT_EQ(member(v, "logbook").as_string(), "Osobisty");
    EXPECT_FALSE(member(v, "listener").as_bool());
    EXPECT_FALSE(member(v, "can_invite").as_bool());
    // The path is that of the session's folder, though nothing has been stored in it.
    EXPECT_EQ(member(v, "data_path").as_string(), (dir_.path() / "empty").string());
    EXPECT_EQ(s.operating, model::Operating{});
}

TEST_F(SnapshotTest, ANewLogbookShowsItsDeviceAndCollection) {
    const Snapshot s = take();
    expect_all_members(s);
    ASSERT_TRUE(s.device && s.collection && s.fingerprint);
    EXPECT_EQ(s.device->name, "shack");
    EXPECT_EQ(s.fingerprint->size(), 24u);
    // In the folder without a database this was false; the device that founded the logbook can
    // invite others.
    EXPECT_TRUE(s.can_invite);
    EXPECT_EQ(s.logbook, "Osobisty");
    ASSERT_EQ(s.devices.size(), 1u);  // this device's own grant
    EXPECT_EQ(s.devices[0].device, *s.device);
    // The device's own entry has no sync state, as no exchange has taken place.
    EXPECT_FALSE(s.devices[0].sync);
    EXPECT_EQ(s.counts, LogCounts{});
    EXPECT_EQ(s.sync_preferences, (requests::SyncPreferences{.version = 1}));
    EXPECT_EQ(s.data_path, folder());
}

// A disconnected device lists its contacts whose latest change the other
// device never confirmed having: new ones and an edit after the last sync,
// oldest first, the first 50 of them with the count of all; what reached
// the other device is not listed, and a device still in the log lists
// nothing.
TEST(UnsentEntries, ARevokedDeviceListsWhatNeverReachedTheOthers) {
    store::testing::TempFolder dir;
    store::testing::MemoryIdentities identities;
    const auto a_folder = dir.path() / "a";
    const auto b_folder = dir.path() / "b";
    // Makes two folders whose devices are members of one logbook, and gives the id of the second,
    // which is revoked further down.
    const Uuid b_device = sync::testing::found_member_pair(a_folder, b_folder, identities.store);
    // Makes a contact that differs from the sample in its call and start minute. The minute goes
    // into the time text as two digits, so it has to stay within 0 to 59.
    const auto qso = [](std::string call, int minute) {
        model::Qso q = store::testing::sample_qso();
        q.call = std::move(call);
        q.start_utc = fmt::format("2024-05-01T10:{:02}:00Z", minute);
        return q;
    };
    const Uuid synced = new_uuid_v4();
    const Uuid edited = new_uuid_v4();
    {
        store::Store a = logbooks::open_store(a_folder, identities.store);
        store::Store b = logbooks::open_store(b_folder, identities.store);
        logbooks::write_qso_change(b, synced, model::put_change(qso("SP1OLD", 1)), {});
        logbooks::write_qso_change(b, edited, model::put_change(qso("SP2EDIT", 2)), {});
        const Uuid a_device = store::load_identity(a.connection).device.id;
        // Brings both contacts to the other device. From here on, "SP1OLD" has nothing unsent, and
        // "SP2EDIT" is unsent only because of the edit that follows.
        ASSERT_EQ(sync::testing::memory_round(b, a, a_device), "no error");
        // After the last exchange: an edit, and 51 new contacts, one of
        // them the oldest of all.
        const std::string head = logbooks::load_qso_view(b, edited).variants[0].head;
        logbooks::write_qso_change(b, edited, model::put_change(qso("SP2EDIT", 30)), {head});
        logbooks::write_qso_change(b, new_uuid_v4(), model::put_change(qso("SP0FIRST", 0)), {});
        // The minutes run from 31 to 50 and start again, so each is used two or three times.
        // Several contacts thus share a start time, and their order has to be settled by id.
        for (int i = 0; i < 50; ++i)
            logbooks::write_qso_change(b, new_uuid_v4(), model::put_change(qso("SP3NEW", 31 + i % 20)), {});
    }
    FixedClock clock{UtcTime{1'750'000'000, 0}};
    FakeMonotonicClock monotonic;
    composition::HandledSession b(b_folder, identities.store);
    // Changes are already waiting here, but the device is still a member, so nothing is listed.
    EXPECT_EQ(handle_snapshot(b, clock, monotonic).unsent, std::nullopt);
    {
        store::Store a = logbooks::open_store(a_folder, identities.store);
        // The bundle carries the revocation alone. The revoked device learns that it is out, while
        // its unsent changes stay unknown to the other one.
        store::Bundle bundle;
        bundle.revocations.push_back(logbooks::revoke_device(a, b_device));
        store::Store bs = session::open_joined_store(b);
        logbooks::import_bundle(bs, bundle);
    }
    const Snapshot s = handle_snapshot(b, clock, monotonic);
    ASSERT_TRUE(s.unsent.has_value());
    // One edited contact and 51 new ones make 52. The count covers all of them, though the list
    // below stops at kUnsentShown.
    EXPECT_EQ(s.unsent->count, 52u);
    ASSERT_EQ(s.unsent->contacts.size(), kUnsentShown);
    EXPECT_EQ(s.unsent->contacts[0].call, "SP0FIRST");
    EXPECT_EQ(s.unsent->contacts[0].start_utc, "2024-05-01T10:00:00Z");
    EXPECT_EQ(s.unsent->contacts[1].call, "SP2EDIT");  // the edited one, at its new time
    EXPECT_EQ(s.unsent->contacts[1].id, edited);
    // The edit moved the contact from minute 2 to minute 30. Either time would put it second,
    // after minute 0 and before minute 31, so it is this check that shows the new time is used.
    EXPECT_EQ(s.unsent->contacts[1].start_utc, "2024-05-01T10:30:00Z");
    EXPECT_TRUE(std::is_sorted(s.unsent->contacts.begin(), s.unsent->contacts.end(), [](const auto& x, const auto& y) {
        return std::tie(x.start_utc, x.id) < std::tie(y.start_utc, y.id);
    }));
    // The synced contact starts at minute 1 and would come second if it were listed, well inside
    // the part that is shown, so its absence is not due to the cut.
    for (const UnsentContact& c : s.unsent->contacts) EXPECT_NE(c.id, synced);
    b.close_logbook_session();
    // The device that revoked it lists nothing of its own.
    composition::HandledSession a(a_folder, identities.store);
    EXPECT_EQ(handle_snapshot(a, clock, monotonic).unsent, std::nullopt);
    a.close_logbook_session();
}

TEST_F(SnapshotTest, RenamesShowInTheNextSnapshot) {
    {
        store::Store s = open();
        // The blanks around the name are trimmed before it is stored.
        store::rename_logbook(s, "  Zawody  ");
        store::rename_device(s, "laptop");
    }
    const Snapshot s = take();
    expect_all_members(s);
    EXPECT_EQ(s.logbook, "Zawody");
    ASSERT_TRUE(s.device);
    EXPECT_EQ(s.device->name, "laptop");
    ASSERT_EQ(s.devices.size(), 1u);
    // The new name has to reach the device's entry in the list as well as the snapshot's own
    // device.
    EXPECT_EQ(s.devices[0].device.name, "laptop");
}

TEST_F(SnapshotTest, StoredSettingsAndAccounts) {
    {
        store::Store s = open();
        model::Operating op;
        // Only the callsign is set; the zones checked below, 15 and 28, are worked out from it and
        // not stored.
        op.station_callsign = "SP5ABC";
        store::save_operating(s.connection, op);
        store::put_meta(s.connection, meta_key::relay, std::string("https://relay.example"));
        // Written in the version 0 form with start_on_launch on, lan off and internet on. Reading
        // it turns the first two around, keeps the retry time of 600 and gives version 1.
        store::put_meta(s.connection, meta_key::sync_preferences,
                        requests::SyncPreferences{true, true, false, true, 600, 0});
        store::put_meta(s.connection, meta_key::wsjtx, wsjtx::Preferences{true, 2238, "239.0.0.1"});
        // The ids given here do not appear in the snapshot, whose view of an account has just the
        // provider and the user name.
        logbooks::store_lookup_accounts(s, {model::LookupAccount{model::Provider::ham_qth, "sp5abc", new_uuid_v4()},
                                            model::LookupAccount{model::Provider::qrz, "SP5ABC", new_uuid_v4()}});
        store::write_setting(s, store::kListenerKey, "yes");
    }
    const Snapshot s = take();
    ASSERT_TRUE(s.station_zones);
    EXPECT_EQ(s.station_zones->cq, 15);
    EXPECT_EQ(s.station_zones->itu, 28);
    EXPECT_EQ(s.relay, "https://relay.example");
    // version 0: lan on, internet kept with start_on_launch, which goes off
    EXPECT_EQ(s.sync_preferences, (requests::SyncPreferences{true, false, true, true, 600, 1}));
    EXPECT_EQ(s.wsjtx.preferences, (wsjtx::Preferences{true, 2238, "239.0.0.1"}));
    ASSERT_EQ(s.lookups.size(), 2u);
    EXPECT_EQ(s.lookups[0], (LookupAccountView{model::Provider::ham_qth, "sp5abc"}));
    // With several accounts stored, the first in the list is the one shown as "lookup".
    EXPECT_EQ(s.lookup, s.lookups[0]);
    EXPECT_EQ(compact(member(snapshot_to_value(s), "lookup")), R"({"provider":"ham_qth","username":"sp5abc"})");
    EXPECT_TRUE(s.listener);
}

TEST_F(SnapshotTest, TheSolePresetIsTakenIntoUseAndTwoAreNot) {
    model::Operating op;
    op.station_callsign = "SP5ABC";
    Uuid first;
    {
        store::Store s = open();
        first = store::save_preset(s, std::nullopt, "Home", op);
    }
    const Snapshot one = take();
    ASSERT_TRUE(one.active_activity);
    // Nothing here chose the preset explicitly; as the only one it is the active activity in the
    // snapshot.
    EXPECT_EQ(one.active_activity->id, first);
    ASSERT_EQ(one.presets.size(), 1u);

    {
        store::Store s = open();
        // Clears the activity in use before the second preset is added. Otherwise the first preset
        // could still be active, and the next snapshot would not show that two presets leave the
        // choice open.
        store::delete_active_activity(s.connection);
        store::save_preset(s, std::nullopt, "Portable", op);
    }
    const Snapshot two = take();
    EXPECT_FALSE(two.active_activity);
    EXPECT_EQ(two.presets.size(), 2u);
}

// The counts come from the session's contact cache once it holds the log,
// else from the views table; both count alike.
TEST_F(SnapshotTest, CountsTheSameWithAndWithoutTheContactCache) {
    const Uuid a = log(store::testing::sample_qso(1));
    const Uuid b = log(store::testing::sample_qso(2));
    log(store::testing::sample_qso(3));
    // A deleted contact moves from the active count to the trash: three logged and one deleted
    // give 2 and 1.
    write(a, model::delete_change());
    const LogCounts without = take().counts;
    {
        store::Store s = open();
        // Fills the session's cache. The deleted contact is in it too, which is why it holds 3 and
        // not 2.
        ASSERT_EQ(
            contact_cache::cached_contacts(session().slot<contact_cache::ContactCacheSlot>(), s)->contacts->size(), 3u);
    }
    // Deleted after the cache was filled, so the next counts are right only if the cached contacts
    // take in later changes.
    write(b, model::delete_change());
    const LogCounts with = take().counts;
    // A second session on the same folder has an empty cache of its own, so its counts come from
    // the table.
    composition::HandledSession bare(folder(), identities_.store);
    const LogCounts table = handle_snapshot(bare, clock_, monotonic_).counts;
    EXPECT_EQ(without, (LogCounts{2, 0, 1, 0}));
    EXPECT_EQ(with, (LogCounts{1, 0, 2, 0}));
    EXPECT_EQ(table, with);
}

TEST_F(SnapshotTest, ReviewCountsAddTheStoredReports) {
    {
        store::Store s = open();
        // The count adds the stored number 2 to the lengths of the two lists, 1 and 3, which makes
        // 6.
        store::put_meta_json(s.connection, "review:qrz",
                             R"({"at":5,"answer":{"not_in_log_count":2,"near":[1],"close":[1,2,3]}})");
        // "unpaired" has one element and adds 1. "loose" is text where a list is expected, and
        // adds nothing instead of failing the snapshot.
        store::put_meta_json(s.connection, "review:lotw", R"({"at":5,"answer":{"unpaired":[1],"loose":"x"}})");
    }
    EXPECT_EQ(take().counts.review, 7u);  // 6 from qrz, 1 from lotw, none stored for eqsl
}

TEST_F(SnapshotTest, StationStatusCopiesAndPoisonedLocks) {
    session().slot<handlers::StationStatus>().rig.with([](hamlib_client::rig::Status& s) {
        s.polling = true;
        s.frequency_hz = 14'074'000;
    });
    // Throws while the slot's lock is held, which leaves the slot poisoned for later readers. The
    // error is caught here because only that after-effect matters to the test.
    const auto poison = [](auto& slot) {
        try {
            slot.with([](auto&) -> int { throw Error("worker failed"); });
        } catch (const Error&) {
        }
    };
    poison(session().slot<handlers::StationStatus>().rotor);
    poison(session().slot<handlers::StationStatus>().rig_daemon);
    const Snapshot s = take();
    EXPECT_TRUE(s.rig.status.polling);
    EXPECT_EQ(s.rig.status.frequency_hz, 14'074'000u);
    // A poisoned station status reads as its default, and the rest of the snapshot is still
    // answered; the rig's status beside it keeps its values.
    EXPECT_EQ(s.rotor.status, hamlib_client::rotor::Status{});
    EXPECT_EQ(s.rig.daemon, hamlib_daemons::DaemonStatus{});

    // The connection state is treated differently: when it is poisoned the whole snapshot fails
    // with an error.
    poison(session().connection_state());
    EXPECT_EQ(error_of([&] { take(); }), "listener state unavailable");
}

TEST_F(SnapshotTest, ConnectionStateAndSyncOutcomes) {
    crypto::Device self;
    {
        store::Store s = open();
        self = store::load_identity(s.connection).device;
    }
    monotonic_.advance_ns(1'000'000'000);
    session().connection_state().with([&](session::ConnectionState& c) {
        c.lan_address = "0.0.0.0:7355";
        c.p2p_address = "p2p://route";
        c.network_error = "no network";
        // The outcome is filed under this device's own id because that is the one entry in the
        // device list, and outcomes are shown through the entry with the same id.
        c.sync_outcomes[self.id] = session::PeerSyncStatus{true, 1234, std::nullopt, 99, 7};
    });
    const Snapshot s = take();
    EXPECT_EQ(s.lan_address, "0.0.0.0:7355");
    EXPECT_EQ(s.invite_address, "p2p://route");  // the route wins over the local address
    EXPECT_EQ(s.network_error, "no network");
    ASSERT_EQ(s.devices.size(), 1u);
    // no peer_sync row: the outcome as the session holds it
    EXPECT_EQ(s.devices[0].sync, (session::PeerSyncStatus{true, 1234, std::nullopt, 99, 7}));
    EXPECT_TRUE(s.relay_locked);  // a running route keeps its relay

    // Without the route, a listener bound to one address is invited at it.
    session().connection_state().with([&](session::ConnectionState& c) {
        c.lan_address = "192.168.0.5:7355";
        c.p2p_address.reset();
    });
    // With the route gone, the invite address falls back to the local one and the relay is no
    // longer locked.
    const Snapshot lan_only = take();
    EXPECT_EQ(lan_only.invite_address, "192.168.0.5:7355");
    EXPECT_FALSE(lan_only.relay_locked);
}

// Rows written as sync would leave them; the snapshot reads them without
// checking signatures.
void insert_row(store::Connection& c, std::string_view table, const Uuid& id, const std::string& json) {
    store::Statement st(c, "INSERT INTO " + std::string(table) + "(id,json) VALUES (?1,?2)");
    const std::string key = id.to_string();
    st.bind(1, std::string_view(key));
    st.bind(2, std::string_view(json));
    st.step();
}

TEST_F(SnapshotTest, TheDeviceListJoinsGrantsPeersRevocationsAndSyncRows) {
    // The id is new on each run, so whether this peer sorts before or after the device itself
    // changes from run to run.
    const crypto::Device peer{new_uuid_v4(), "mobile", std::string(64, 'a'), std::string(64, 'b')};
    crypto::Device self;
    std::uint64_t own_sequence = 0;
    {
        store::Store s = open();
        self = store::load_identity(s.connection).device;
        const store::Context context = store::load_context(s.connection);
        logbooks::write_qso_change(s, new_uuid_v4(), model::put_change(store::testing::sample_qso()), {});
        // The sequence of this device's latest event, read after writing a contact. It is the
        // number that should be pending for a peer that has confirmed nothing.
        own_sequence = projection::device_frontiers(s.connection).at(self.id).sequence;
        insert_row(s.connection, "grants", peer.id,
                   json::to_compact(store::SignedGrant{crypto::Grant{context.collection, peer}, "k", "s"}));
        insert_row(s.connection, "revocations", peer.id,
                   json::to_compact(store::SignedRevocation{
                       crypto::Revocation{context.collection, peer.id, 0, std::nullopt}, "k", "s"}));
        insert_row(s.connection, "peers", peer.id, store::write_peer_json(store::Peer{peer.id, "192.168.1.5:7355"}));
        // The empty last field means that the peer has confirmed no events of any device; 1700 is
        // the time that comes back in its sync status.
        insert_row(s.connection, "peer_sync", peer.id,
                   store::write_peer_sync_json(store::PeerSync{peer.id, "hash", 1700, {}}));
        store::put_meta(s.connection, meta_key::hidden_devices, std::vector<Uuid>{peer.id});
    }
    const Snapshot s = take();
    ASSERT_EQ(s.devices.size(), 2u);
    // Works out which entry is which from the ids, since the list follows the order of the grants.
    const bool peer_first = peer.id.to_string() < self.id.to_string();  // grants in id order
    const DeviceStatus& p = s.devices[peer_first ? 0 : 1];
    const DeviceStatus& own = s.devices[peer_first ? 1 : 0];
    EXPECT_EQ(p.device, peer);
    EXPECT_EQ(p.address, "192.168.1.5:7355");
    EXPECT_FALSE(p.internet_route);
    EXPECT_TRUE(p.revoked);
    EXPECT_TRUE(p.hidden);
    // known only from peer_sync: nothing it confirmed of this device's events
    EXPECT_EQ(p.sync, (session::PeerSyncStatus{false, 0, std::nullopt, 1700, own_sequence}));
    EXPECT_EQ(own.device, self);
    EXPECT_FALSE(own.sync);
    // None of the peer's rows may leak into the device's own entry.
    EXPECT_FALSE(own.revoked || own.hidden || own.address);
}

TEST(RemovalSummary, CountsOtherUnrevokedDevicesAndWhetherOneHoldsEverything) {
    const crypto::Device self{new_uuid_v4(), "shack", "k", "t"};
    auto other = [] { return crypto::Device{new_uuid_v4(), "portable", "k", "t"}; };
    // Builds a device entry with just the fields that the summary is tested on; the rest keep
    // their defaults.
    auto entry = [](crypto::Device device, bool revoked, std::optional<session::PeerSyncStatus> sync) {
        DeviceStatus status;
        status.device = std::move(device);
        status.revoked = revoked;
        status.sync = std::move(sync);
        return status;
    };
    // Three states of another device: confirmed with nothing pending, confirmed with 2 still
    // pending, and never confirmed. The last one also has 0 pending, so a zero by itself must not
    // count as holding everything.
    const session::PeerSyncStatus confirmed{true, 5, std::nullopt, 4, 0};
    const session::PeerSyncStatus behind{true, 5, std::nullopt, 4, 2};
    const session::PeerSyncStatus never{false, 5, "timeout", std::nullopt, 0};

    // The expected count leaves out this device and revoked ones, even when such an entry is fully
    // confirmed. The flag is true only when one of the counted devices is confirmed with nothing
    // pending.
    const struct {
        const char* what;
        std::optional<crypto::Device> device;
        std::vector<DeviceStatus> devices;
        std::uint64_t count;
        bool elsewhere;
    } cases[] = {
        {"only this device", self, {entry(self, false, confirmed)}, 0, false},
        {"the only other device revoked", self, {entry(self, false, {}), entry(other(), true, confirmed)}, 0, false},
        {"another device confirmed with nothing pending",
         self,
         {entry(self, false, {}), entry(other(), false, confirmed)},
         1,
         true},
        {"others behind or never confirmed",
         self,
         {entry(other(), false, behind), entry(other(), false, never), entry(other(), false, {})},
         3,
         false},
        {"no device identity: every unrevoked entry counts", std::nullopt, {entry(self, false, {})}, 1, false},
    };
    // The snapshots are filled by hand with no store or session behind them, as the summary is
    // worked out from the snapshot's fields alone.
    for (const auto& c : cases) {
        Snapshot snapshot;
        snapshot.logbook = "Field day";
        snapshot.counts = LogCounts{12, 1, 3, 0};
        snapshot.can_invite = true;
        snapshot.device = c.device;
        snapshot.devices = c.devices;
        // The 12 is the active count by itself; the conflicts and the trash, 1 and 3, are not
        // added to it. The last value follows can_invite.
        EXPECT_EQ(removal_summary(snapshot), (logbooks::LogbookSummary{"Field day", 12, c.count, c.elsewhere, true}))
            << c.what;
    }
}

TEST(SnapshotEncoding, APathThatIsNoUtf8FailsTheConversion) {
    Snapshot s;
    // The byte 0xff never occurs in valid UTF-8, though a path can hold it. The snapshot keeps
    // such a path without complaint, and the error comes when it is converted to text for the
    // reply.
    s.data_path = std::filesystem::path(std::string("/tmp/\xff"));
    EXPECT_EQ(error_of([&] { snapshot_to_value(s); }), "path contains invalid UTF-8 characters");
}

}  // namespace
}  // namespace korvale::dispatch

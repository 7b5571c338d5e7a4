// Two devices end to end: two korvale-desktop back ends (--browser-host),
// each a process with its own data folder and its own identity in the
// Secret Service of the test session. The first founds the collection, the
// second is admitted through the membership calls while both are stopped,
// then each works on its own and they sync over loopback through each
// other's LAN listener, by the sync request in both directions, until
// their state hashes are equal; the logbook views, confirmations and
// settings the hosts answer are then the same on both. Once without a
// backup folder and once with one, whose start-up sweep opens the stores
// beside the hosts' first requests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backup/records.hpp"
#include "desktop_host.hpp"
#include "json/value.hpp"
#include "logbooks/apply.hpp"
#include "logbooks/membership.hpp"
#include "logbooks/registry.hpp"
#include "logbooks/store.hpp"
#include "platform/secure_storage.hpp"
#include "store/authorize.hpp"
#include "store/support/temp_folder.hpp"
#include "sync/peers.hpp"

namespace korvale::shell {
namespace {

namespace fs = std::filesystem;
using testing::DesktopHost;

std::string text_of(const json::Value* v) { return v && v->is_string() ? v->as_string() : ""; }

// Whether the operators of both devices have chosen a backup folder.
enum class BackupFolder { none, set };

void PrintTo(BackupFolder folder, std::ostream* out) { *out << (folder == BackupFolder::none ? "none" : "set"); }

class TwoDevices : public testing::HostTest, public ::testing::WithParamInterface<BackupFolder> {
protected:
    void SetUp() override {
        testing::HostTest::SetUp();
        if (IsSkipped() || HasFatalFailure() || GetParam() == BackupFolder::none) return;
        for (const fs::path& data : {data_a(), data_b()}) {
            const fs::path backups = data.parent_path() / (data.filename().string() + "-backups");
            fs::create_directories(backups);
            fs::create_directories(data);
            backup::write_backup_settings(data, backup::Settings{backups.string(), {}});
        }
    }
    fs::path data_a() const { return dir_ / "a"; }
    fs::path data_b() const { return dir_ / "b"; }
    store::Store open(const fs::path& data, const std::string& logbook) {
        return logbooks::open_store(logbooks::logbook_folder(data, logbook), platform::system_identity_store());
    }
    std::string hash(const fs::path& data, const std::string& logbook) {
        store::Store s = open(data, logbook);
        return logbooks::sync_state_hash(s);
    }
    // Where a host's LAN listener answers on the loopback address.
    static std::string loopback(const json::Value& snapshot) {
        const std::string bound = text_of(snapshot.find("lan_address"));
        return "127.0.0.1" + bound.substr(bound.rfind(':'));
    }

    store::testing::TempFolder dir_;
};

// The rows of every page, in a fixed order: what each host shows.
const std::vector<std::string> kPages = {"active", "trash", "conflicts"};
std::string rows_request(const std::string& page) {
    return R"({"command":"rows","page":")" + page + R"(","sort":"call","limit":100})";
}

std::string save_request(const std::string& call, const std::string& start) {
    return R"({"command":"save","expected_heads":[],"restore":false,"qso":{"station_callsign":"SP5ABC",)"
           R"("operator":"SP5ABC","call":")" +
           call + R"(","start_utc":")" + start + R"(","band":"20m","mode":"CW"}})";
}

TEST_P(TwoDevices, SyncThroughTheListenersInBothDirectionsToEqualState) {
    std::string book_a, book_b;
    {
        DesktopHost a(data_a()), b(data_b());
        book_a = a.active_logbook();
        book_b = b.active_logbook();
        a.request(R"({"command":"init","name":"Shack","join_device":false,"logbook":"Field day"})");
        b.request(R"({"command":"init","name":"Laptop","join_device":true})");
    }
    {
        // What pairing will do: the founder grants the second device, which
        // joins the collection with those grants.
        store::Store a = open(data_a(), book_a);
        store::Store b = open(data_b(), book_b);
        const auto grants = logbooks::enroll_peer(a, store::load_identity(b.connection).device, std::nullopt);
        logbooks::join_collection(b, store::require_context(a), grants);
    }
    DesktopHost a(data_a()), b(data_b());
    const std::string device_a = text_of(a.request(R"({"command":"snapshot"})").find("device")->find("id"));
    const std::string device_b = text_of(b.request(R"({"command":"snapshot"})").find("device")->find("id"));
    ASSERT_FALSE(device_a.empty());
    ASSERT_NE(device_a, device_b);

    // Each works alone: contacts on both, a confirmation, a renamed logbook
    // and a work profile.
    a.request(save_request("DL1ABC", "2024-05-01T10:00:00Z"));
    a.request(save_request("OK2XYZ", "2024-05-01T11:00:00Z"));
    b.request(save_request("G4AAA", "2024-05-02T09:30:00Z"));
    const json::Value a_rows = a.request(rows_request("active"));
    const std::string first = a_rows.find("rows")->items().at(0).find("id")->as_string();
    a.request(R"({"command":"mark_confirmation","selection":{"ids":[")" + first +
              R"("]},"channels":["card_received"],"date":"2024-05-20"})");
    b.request(R"({"command":"rename_logbook","name":"Field day 2024"})");
    b.request(R"({"command":"save_preset","name":"Portable",)"
              R"("operating":{"station_callsign":"SP5ABC/P","band":"40m","mode":"SSB"}})");
    ASSERT_NE(hash(data_a(), book_a), hash(data_b(), book_b));

    // Both listen; each learns where the other answers, as `remember` will.
    const std::string at_a = loopback(a.request(R"({"command":"listen","port":0})"));
    const std::string at_b = loopback(b.request(R"({"command":"listen","port":0})"));
    {
        store::Store sa = open(data_a(), book_a);
        sync::record_peer(sa, store::Peer{*parse_uuid(device_b), at_b});
        store::Store sb = open(data_b(), book_b);
        sync::record_peer(sb, store::Peer{*parse_uuid(device_a), at_a});
    }

    const std::string ok_b = R"([{"device":")" + device_b + R"(","error":null,"ok":true}])";
    const std::string ok_a = R"([{"device":")" + device_a + R"(","error":null,"ok":true}])";
    for (int round = 0; round < 3 && hash(data_a(), book_a) != hash(data_b(), book_b); ++round) {
        EXPECT_EQ(json::write_compact(a.request(R"({"command":"sync"})")), ok_b);
        EXPECT_EQ(json::write_compact(b.request(R"({"command":"sync"})")), ok_a);
    }
    ASSERT_EQ(hash(data_a(), book_a), hash(data_b(), book_b));

    // What the hosts show: every page of rows, the logbook's name and the
    // confirmation on the contact that got it.
    for (const auto& page : kPages) {
        SCOPED_TRACE(page);
        EXPECT_EQ(json::write_compact(a.request(rows_request(page))),
                  json::write_compact(b.request(rows_request(page))));
    }
    // The confirmation marked on the first device shows on the second.
    const json::Value rows = b.request(rows_request("active"));
    ASSERT_EQ(rows.find("rows")->items().size(), 3u);
    bool confirmed = false;
    for (const auto& row : rows.find("rows")->items()) {
        if (row.find("id")->as_string() != first) continue;
        const json::Value* fields = row.find("variants")->items().at(0).find("change")->find("qso")->find("fields");
        confirmed = text_of(fields->find("QSL_RCVD")) == "Y" && text_of(fields->find("QSLRDATE")) == "20240520";
    }
    EXPECT_TRUE(confirmed) << json::write_compact(rows);
    // The settings: the logbook's name as the second device set it, and
    // the work profiles, the same on both.
    const json::Value snapshot_a = a.request(R"({"command":"snapshot"})");
    const json::Value snapshot_b = b.request(R"({"command":"snapshot"})");
    EXPECT_NE(json::write_compact(*snapshot_a.find("logbook")).find("Field day 2024"), std::string::npos);
    EXPECT_NE(json::write_compact(*snapshot_a.find("presets")).find("SP5ABC/P"), std::string::npos);
    for (const char* key : {"logbook", "listener", "counts", "presets"})
        EXPECT_EQ(json::write_compact(*snapshot_a.find(key)), json::write_compact(*snapshot_b.find(key))) << key;
}

INSTANTIATE_TEST_SUITE_P(BackupFolders, TwoDevices, ::testing::Values(BackupFolder::none, BackupFolder::set),
                         [](const ::testing::TestParamInfo<BackupFolder>& info) {
                             return info.param == BackupFolder::none ? "NoBackupFolder" : "BackupFolderSet";
                         });

}  // namespace
}  // namespace korvale::shell

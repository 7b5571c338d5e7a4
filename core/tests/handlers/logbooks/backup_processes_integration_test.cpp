// Two back ends on one data folder (a second start of the program): a pass
// of one reads backup.json, backs up for a while and writes its whole copy
// back, so whatever the other chose or recorded meanwhile must wait for it,
// never be written over.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "backup/records.hpp"
#include "base/ids.hpp"
#include "store/support/temp_folder.hpp"
#include "support/paths.hpp"
#include "support/peer_process.hpp"

namespace korvale::handlers {
namespace {

namespace fs = std::filesystem;
using testing_support::PeerProcess;

constexpr std::string_view kWaiting = "korvale: another korvale is backing up from ";

class BackupProcesses : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(first_folder());
        fs::create_directories(second_folder());
    }
    fs::path data() const { return dir_.path() / "data"; }
    fs::path first_folder() const { return dir_.path() / "first"; }
    fs::path second_folder() const { return dir_.path() / "second"; }
    PeerProcess peer(const std::string& logbook, std::vector<std::string> request) {
        std::vector<std::string> args{data().string(), (data() / logbook).string()};
        args.insert(args.end(), request.begin(), request.end());
        return PeerProcess(testing_support::built_program(KORVALE_BACKUP_PASS_PEER), args);
    }
    // The peer's next line that tells where it is: held in its pass, waiting
    // for the other's, done, or failed.
    static std::string next_state(PeerProcess& p) {
        for (std::string line; !(line = p.line()).empty();)
            if (line == "in pass" || line.starts_with(kWaiting) || line.starts_with("done") ||
                line.starts_with("error"))
                return line;
        return "";
    }
    static Uuid collection_of(const std::string& done) {
        const auto id = parse_uuid(testing_support::value_of(done, "collection"));
        EXPECT_TRUE(id.has_value()) << done;
        return id.value_or(Uuid{});
    }
    // The record of a logbook backed up into folder.
    static void expect_backed_up(const backup::Settings& settings, const Uuid& collection, const fs::path& folder) {
        const auto it = settings.logbooks.find(collection);
        ASSERT_NE(it, settings.logbooks.end()) << collection.to_string();
        EXPECT_EQ(it->second.error, std::nullopt);
        ASSERT_TRUE(it->second.file.has_value());
        EXPECT_TRUE(it->second.file->starts_with(folder.string() + "/")) << *it->second.file;
        EXPECT_TRUE(fs::exists(*it->second.file));
    }

    store::testing::TempFolder dir_;
};

// One back end is held inside a pass (backup.json read, its logbook being
// backed up) while the other chooses another folder or backs up its own
// logbook; the second waits for the first's pass, or for its death, and
// then reads what that pass wrote. backup.json ends with the folder chosen
// last and the records of both.
TEST_F(BackupProcesses, ASecondBackEndWaitsForThePassOfTheFirst) {
    struct Case {
        const char* what;
        std::vector<std::string> request;
        bool kill_the_first;
        bool second_folder_chosen;
    };
    const std::vector<Case> cases = {
        {"choosing a folder", {"folder", second_folder().string()}, false, true},
        {"backing up now", {"now"}, false, false},
        {"choosing a folder while the first dies", {"folder", second_folder().string()}, true, true},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        backup::Settings start;
        start.folder = first_folder().string();
        backup::write_backup_settings(data(), start);
        ++round;
        PeerProcess first = peer("first" + std::to_string(round), {"pass", "--hold"});
        ASSERT_EQ(next_state(first), "in pass");
        PeerProcess second = peer("second" + std::to_string(round), c.request);
        const std::string waiting = next_state(second);
        EXPECT_TRUE(waiting.starts_with(kWaiting)) << waiting;

        std::string first_done;
        if (c.kill_the_first) {
            first.kill();
            EXPECT_TRUE(first.end().killed);
        } else {
            first.signal(SIGUSR1);
            first_done = first.result();
            EXPECT_TRUE(first_done.starts_with("done")) << first_done;
        }
        const std::string second_done = waiting.starts_with("done") ? waiting : second.result();
        ASSERT_TRUE(second_done.starts_with("done")) << second_done;

        const backup::Settings settings = backup::read_backup_settings(data());
        const fs::path last_folder = c.second_folder_chosen ? second_folder() : first_folder();
        EXPECT_EQ(settings.folder, last_folder.string());
        expect_backed_up(settings, collection_of(second_done), last_folder);
        if (!c.kill_the_first) expect_backed_up(settings, collection_of(first_done), first_folder());
        EXPECT_TRUE(fs::exists(data() / "backup.json.lock"));
    }
}

}  // namespace
}  // namespace korvale::handlers

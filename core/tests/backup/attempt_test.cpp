// The records of backup attempts: what a sweep takes from a record whose
// attempt died, and what it leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "backup/attempt.hpp"
#include "backup/make.hpp"
#include "store/support/temp_folder.hpp"

namespace korvale::backup {
namespace {

namespace fs = std::filesystem;

std::string a_stem() { return backup_stem(UtcTime{1'700'000'000, 0}, new_uuid_v4()); }

void plant(const fs::path& file, const std::string& text = "x") { std::ofstream(file, std::ios::binary) << text; }

class AttemptTest : public ::testing::Test {
protected:
    fs::path folder() const { return dir_.path(); }
    fs::path record_of(const std::string& stem) const { return folder() / (".korvale-" + stem + ".attempt"); }
    store::testing::TempFolder dir_;
};

// Records left by attempts that died, by their content: each removes what
// it names, and only that.
TEST_F(AttemptTest, ADeadRecordTakesExactlyWhatItNames) {
    struct Case {
        const char* what;
        std::string text;      // of the record; the stem is added
        bool adif_alone;       // its ADIF file placed, its backup file not
        bool removes_adif;     // the ADIF file goes
        bool removes_partial;  // ".korvale-a1B2c3.partial" goes
        bool record_goes;
    };
    const std::string header = "korvale-backup-attempt/1\n";
    const std::vector<Case> cases = {
        {"died before its header", "", true, false, false, true},
        {"died after its ADIF file", header + "partial .korvale-a1B2c3.partial\n", true, true, true, true},
        {"died with its backup placed", header + "partial .korvale-a1B2c3.partial\n", false, false, true, true},
        {"a line cut short", header + "partial .korvale-a1B2c3.par", true, true, false, true},
        {"not a record of ours", "notes\n", true, false, false, false},
        {"names another kind of file", header + "partial ../outside.adi\n", true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string stem = a_stem();
        plant(record_of(stem), c.text);
        plant(folder() / ".korvale-a1B2c3.partial");
        plant(folder() / (stem + ".adi"));
        if (!c.adif_alone) plant(folder() / (stem + ".korvale"));
        clear_dead_attempts(folder());
        EXPECT_EQ(fs::exists(folder() / (stem + ".adi")), !c.removes_adif);
        EXPECT_EQ(fs::exists(folder() / ".korvale-a1B2c3.partial"), !c.removes_partial);
        EXPECT_EQ(fs::exists(record_of(stem)), !c.record_goes);
        for (const auto& e : fs::directory_iterator(folder())) fs::remove_all(e.path());
    }
}

// A live attempt's record and files stay, even the temporary file that a
// dead record names as well; once finished, the record is gone.
TEST_F(AttemptTest, ALiveAttemptIsLeftAlone) {
    std::optional<Attempt> live;
    live.emplace(Attempt::begin(folder(), a_stem));
    const std::string stem = live->stem();
    live->note_temporary(".korvale-a1B2c3.partial");
    plant(folder() / ".korvale-a1B2c3.partial");
    plant(folder() / (stem + ".adi"));
    const std::string dead = a_stem();
    plant(record_of(dead), "korvale-backup-attempt/1\npartial .korvale-a1B2c3.partial\n");

    EXPECT_EQ(live_attempt_stems(folder()), std::set<std::string>{stem});
    clear_dead_attempts(folder());
    EXPECT_TRUE(fs::exists(record_of(stem)));
    EXPECT_TRUE(fs::exists(folder() / ".korvale-a1B2c3.partial"));
    EXPECT_TRUE(fs::exists(folder() / (stem + ".adi")));
    EXPECT_FALSE(fs::exists(record_of(dead)));

    live->finish();
    EXPECT_FALSE(fs::exists(record_of(stem)));
    EXPECT_TRUE(live_attempt_stems(folder()).empty());
    // Ended without finishing: its record stays, now dead.
    live.emplace(Attempt::begin(folder(), a_stem));
    const std::string ended = live->stem();
    live.reset();
    EXPECT_TRUE(live_attempt_stems(folder()).empty());
    plant(folder() / (ended + ".adi"));
    clear_dead_attempts(folder());
    EXPECT_FALSE(fs::exists(folder() / (ended + ".adi")));
    EXPECT_FALSE(fs::exists(record_of(ended)));
}

}  // namespace
}  // namespace korvale::backup

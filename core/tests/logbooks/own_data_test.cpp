/*
 * Checks that refuse_own_data turns down every listed path that leads to the program's data
 * folder, under whatever name, and leaves the operator's own paths alone. The folders and files
 * are real ones in a temporary folder, because symbolic and hard links are part of what is judged.
 * Each path is tried for saving and for picking, which have different messages.
 */
#include "logbooks/own_data.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/messages.hpp"
#include "store/support/temp_folder.hpp"
#include "support/error_of.hpp"

namespace korvale::logbooks {
namespace {

namespace fs = std::filesystem;
using testing_support::error_of;

// A data folder as korvale keeps it, two logbooks in it, and a folder of
// the operator's beside it.
class OwnDataFolder : public ::testing::Test {
protected:
    void SetUp() override {
        set_message_language(1);
        const std::string other = "logbooks/6f1c8a52-0b7e-4d5e-9a51-3c2f1e0d9b87";
        // Creates the missing parents too, so the data folder itself comes into being here. The
        // folders must exist before the files below, since an ofstream creates no folders.
        fs::create_directories(data() / other / "extra");
        fs::create_directories(data() / "webview");
        fs::create_directories(operators());
        for (const std::string& name : std::vector<std::string>{
                 "korvale.sqlite3", "korvale.sqlite3-wal", "korvale.sqlite3-shm", "backup.json", "backup.json.lock",
                 "update-check.json", "logbooks/active", other + "/korvale.sqlite3", "webview/local"})
            std::ofstream(data() / name) << "korvale's";
        std::ofstream(operators() / "log.adi") << "operator's";
    }
    // Goes back to the Polish texts, so the English choice does not carry over into tests that run
    // later in the same process.
    void TearDown() override { set_message_language(0); }

    fs::path data() const { return dir_.path() / "data"; }
    fs::path operators() const { return dir_.path() / "mine"; }
    // Gives the text of the refusal, or "no error" when the path may be used.
    std::string refusal(const fs::path& chosen, ChosenFor use) {
        return error_of([&] { refuse_own_data(data(), chosen, use); });
    }

    store::testing::TempFolder dir_;
};

TEST_F(OwnDataFolder, EveryFileAndPlaceOfTheDataFolderIsRefusedHoweverItIsNamed) {
    const fs::path mine = operators();
    fs::create_symlink(data() / "korvale.sqlite3", mine / "link.adi");
    // The target does not exist yet, but a save through the link would create it inside the data
    // folder.
    fs::create_symlink(data() / "korvale.sqlite3-journal", mine / "dangling.adi");
    fs::create_symlink(mine / "link.adi", mine / "link-to-link.adi");
    // A link to the whole folder: paths that go through it must be refused as well, even for files
    // that are not there yet.
    fs::create_symlink(data(), mine / "data-link");
    // A hard link has no target to follow, and its path lies wholly in the operator's folder. Only
    // the identity of the file itself shows that it is one of the program's.
    fs::create_hard_link(data() / "backup.json", mine / "hard.json");
    fs::create_hard_link(data() / "korvale.sqlite3-shm", mine / "hard.adi");
    // A save through a link inside the data folder would replace the link
    // there, wherever it points.
    fs::create_symlink(mine / "log.adi", data() / "operators-link");
    const fs::path own[] = {
        data() / "korvale.sqlite3",
        data() / "korvale.sqlite3-wal",
        data() / "korvale.sqlite3-shm",
        data() / "korvale.sqlite3-journal",  // not there yet
        data() / "backup.json",
        data() / "backup.json.lock",
        data() / "backup.json.new",  // not there yet
        data() / "update-check.json",
        data() / "new.adi",  // a new file in the data folder
        data(),
        data() / "logbooks",
        data() / "logbooks" / "active",
        data() / "logbooks" / "6f1c8a52-0b7e-4d5e-9a51-3c2f1e0d9b87" / "korvale.sqlite3",
        data() / "logbooks" / "6f1c8a52-0b7e-4d5e-9a51-3c2f1e0d9b87" / "extra" / "new.adi",
        data() / "webview" / "local",
        data() / "logbooks" / ".." / "backup.json",
        data() / "operators-link",
        mine / "link.adi",
        mine / "link-to-link.adi",
        mine / "dangling.adi",
        mine / "data-link",
        mine / "data-link" / "backup.json",
        mine / "data-link" / "new.adi",
        mine / "hard.json",
        mine / "hard.adi",
    };
    // The message repeats the path as it was chosen, not the place it leads to, so the operator
    // recognises it.
    for (const fs::path& chosen : own) {
        SCOPED_TRACE(chosen.string());
        EXPECT_EQ(refusal(chosen, ChosenFor::save),
                  chosen.string() +
                      " belongs to korvale's own data, in the program's data folder; nothing is saved there. Choose "
                      "another place.");
        EXPECT_EQ(refusal(chosen, ChosenFor::pick),
                  chosen.string() +
                      " belongs to korvale's own data, in the program's data folder; korvale does not open it. "
                      "Choose another file or folder.");
    }
    set_message_language(0);
    EXPECT_EQ(refusal(data() / "backup.json", ChosenFor::save),
              (data() / "backup.json").string() +
                  " należy do własnych danych korvalea, w folderze danych programu; nic nie zostaje tam zapisane. "
                  "Wybierz inne miejsce.");
}

TEST_F(OwnDataFolder, WhatLiesOutsideItIsTheOperatorsToChoose) {
    // The same file name as the program's database, but a separate file elsewhere; a name alone
    // does not make a file the program's own.
    std::ofstream(operators() / "korvale.sqlite3") << "a copy of the operator's";
    // "data2" and "data-copy" begin with the data folder's name, so comparing paths as plain text
    // prefixes would wrongly refuse them. The parent folder is allowed although it contains the
    // data folder.
    const fs::path theirs[] = {
        operators() / "log.adi",
        operators() / "new.adi",
        operators() / "korvale.sqlite3",
        operators(),
        dir_.path(),  // the folder that holds the data folder
        dir_.path() / "data-copy" / "backup.json",
        dir_.path() / "data2",
    };
    for (const fs::path& chosen : theirs) {
        SCOPED_TRACE(chosen.string());
        EXPECT_EQ(refusal(chosen, ChosenFor::save), "no error");
        EXPECT_EQ(refusal(chosen, ChosenFor::pick), "no error");
    }
}

}  // namespace
}  // namespace korvale::logbooks

// The QSL file requests' own work: where files are written and when they are
// not, and the texts of their refusals.
#include "handlers/services/qsl_files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/messages.hpp"
#include "claim/claims.hpp"
#include "claim/support/operators.hpp"
#include "composition/support/session_fixture.hpp"
#include "qsl_file/qsl_file.hpp"
#include "store/settings.hpp"
#include "store/support/fixture_db.hpp"
#include "support/error_of.hpp"

namespace korvale::handlers {
namespace {

namespace fs = std::filesystem;
using store::testing::file_bytes;
using testing_support::error_of;
using testing_support::full_error_of;
using testing_support::claims::contact;

// Adds an output folder beside the logbook's own folder, and a count of the claims in the store.
// The count shows whether a request that failed had already issued its claim.
class QslFiles : public testing::SessionTest {
protected:
    fs::path out() const { return dir_.path() / "out"; }
    void SetUp() override {
        SessionTest::SetUp();
        fs::create_directory(out());
    }
    // Opens the store anew on each call, so the count is of what the handler really stored.
    std::int64_t claims() {
        store::Store s = open();
        return static_cast<std::int64_t>(claim::load_claims(s).size());
    }
};

TEST_F(QslFiles, ExportWritesANewFileWithADotQslNameOnly) {
    // The slash in the callsign cannot stand in a file name, so the suggested name has Q2BB-P. The
    // claim inside the file keeps Q2BB/P.
    const Uuid a = log(contact("Q1AA", "Q2BB/P", "2024-05-01T10:00:00Z"));
    EXPECT_EQ(handle_qsl_file_name(session(), {{a}}), "Q1AA_Q2BB-P_2024-05-01.qsl");

    const fs::path path = out() / "Q1AA_Q2BB-P_2024-05-01.qsl";
    EXPECT_EQ(handle_export_qsl(session(), {{a}, path}), path.string());
    const qsl_file::File file = qsl_file::read_qsl_file(file_bytes(path));
    ASSERT_EQ(file.claims.size(), 1u);
    EXPECT_EQ(file.claims[0].claim.body.counterparty_callsign, "Q2BB/P");

    // Refused before the store is opened: nothing issued, nothing written.
    for (const char* name : {"x.QSL", "x.qsl.txt", ".qsl", "x", "x.", "x.qsl/"}) {
        // The names cover an upper-case extension, text after the extension, an extension with
        // nothing before it, no extension, a bare dot, and a trailing slash that leaves no file
        // name. Each is tried in both languages.
        for (const std::uint8_t english : {1, 0}) {
            set_message_language(english);
            EXPECT_EQ(error_of([&] {
                          handle_export_qsl(session(), {{a}, out() / name});
                      }),
                      english ? "Choose a name with the .qsl extension." : "Wybierz nazwę z rozszerzeniem .qsl.")
                << name;
        }
    }
    set_message_language(1);
    EXPECT_EQ(claims(), 1);

    // An existing file is never overwritten; the claim stays issued.
    const fs::path taken = out() / "taken.qsl";
    // The unnamed stream closes at the end of this statement, so the bytes are on disk before the
    // export meets the file.
    std::ofstream(taken) << "mine";
    const Uuid b = log(contact("Q1AA", "Q2BB/P", "2024-05-01T11:00:00Z"));
    // full_error_of also gives the system's reason after the message, while error_of further down
    // gives the message alone.
    EXPECT_EQ(full_error_of([&] {
                  handle_export_qsl(session(), {{b}, taken});
              }),
              "Cannot save the file. Choose a new name and a folder you can write to.: File exists (os error 17)");
    EXPECT_EQ(file_bytes(taken), "mine");
    // One claim from the first export and one for b, issued before the file turned out to be
    // taken: 1 + 1 = 2.
    EXPECT_EQ(claims(), 2);
    // A folder that is not there.
    set_message_language(0);
    EXPECT_EQ(error_of([&] {
                  handle_export_qsl(session(), {{b}, out() / "gone" / "new.qsl"});
              }),
              "Nie można zapisać pliku. Wybierz nową nazwę i katalog z prawem zapisu.");
    EXPECT_EQ(claims(), 2);  // the same claim again: the contact is unchanged
}

TEST_F(QslFiles, TheFolderGetsOneFilePerCorrespondentUnderAFreeName) {
    const Uuid sp = log(contact("Q1AA", "SP1ABC", "2024-05-01T10:00:00Z"));
    const Uuid dl = log(contact("Q1AA", "DL2XYZ", "2024-05-01T11:00:00Z"));
    const Uuid dl_later = log(contact("Q1AA", "DL2XYZ", "2024-05-03T11:00:00Z"));
    // With the plain name and the one ending in -2 both taken, the next free name for this
    // correspondent ends in -3.
    std::ofstream(out() / "Q1AA_DL2XYZ_2024-05-01_2024-05-03.qsl") << "mine";
    std::ofstream(out() / "Q1AA_DL2XYZ_2024-05-01_2024-05-03-2.qsl") << "mine too";
    // The ids are given out of date order and with SP1ABC first. The file name still runs from the
    // earliest date to the latest, and the reply lists DL2XYZ before SP1ABC.
    const QslFolderReply reply = handle_export_qsl_folder(session(), {{sp, dl_later, dl}, out()});
    const std::vector<std::string> expected = {(out() / "Q1AA_DL2XYZ_2024-05-01_2024-05-03-3.qsl").string(),
                                               (out() / "Q1AA_SP1ABC_2024-05-01.qsl").string()};
    EXPECT_EQ(reply.files, expected);
    EXPECT_EQ(file_bytes(out() / "Q1AA_DL2XYZ_2024-05-01_2024-05-03.qsl"), "mine");
    EXPECT_EQ(qsl_file::read_qsl_file(file_bytes(expected[0])).claims.size(), 2u);
    EXPECT_EQ(qsl_file::read_qsl_file(file_bytes(expected[1])).claims.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this checks how the text
    // begins without spelling out the temporary path.
    EXPECT_EQ(json::to_compact(json::to_value(reply)).rfind(R"({"files":[")", 0), 0u);
    // An empty selection is not an error: it gives an empty list of files.
    EXPECT_TRUE(handle_export_qsl_folder(session(), {{}, out()}).files.empty());

    // A contact in the trash stops the whole export before any file.
    const fs::path empty = out() / "empty";
    fs::create_directory(empty);
    const Uuid trashed = log(contact("Q1AA", "OK1AB", "2024-05-01T12:00:00Z"));
    write(trashed, model::delete_change());
    for (const std::uint8_t english : {1, 0}) {
        set_message_language(english);
        EXPECT_EQ(error_of([&] {
                      // The good contact comes first in the list, so a check made contact by
                      // contact while writing would leave its file behind. The folder must still
                      // be empty afterwards.
                      handle_export_qsl_folder(session(), {{dl, trashed}, empty});
                  }),
                  "QSO nie istnieje albo jest w koszu");
    }
    EXPECT_TRUE(fs::is_empty(empty));
    set_message_language(1);
    EXPECT_EQ(error_of([&] {
                  // The export does not create the target folder; a missing one is refused with a
                  // text about the folder only, not the file name.
                  handle_export_qsl_folder(session(), {{dl}, out() / "gone"});
              }),
              "Cannot save the file. Choose a folder you can write to.");
}

TEST_F(QslFiles, AListenersLogbookWritesNoQslFile) {
    const Uuid a = log(contact("Q1AA", "Q2BB", "2024-05-01T10:00:00Z"));
    {
        store::Store s = open();
        // The setting is written before either request, and both exports must refuse on it.
        store::write_setting(s, store::kListenerKey, "yes");
    }
    EXPECT_EQ(error_of([&] {
                  handle_export_qsl(session(), {{a}, out() / "a.qsl"});
              }).rfind("Not in a listener's", 0),
              0u);
    EXPECT_EQ(error_of([&] { handle_export_qsl_folder(session(), {{a}, out()}); }).rfind("Not in a listener's", 0), 0u);
    // The refusal comes before a claim is issued as well as before a file is written, so both
    // counts stay at nothing.
    EXPECT_EQ(claims(), 0);
    EXPECT_TRUE(fs::is_empty(out()));
}

}  // namespace
}  // namespace korvale::handlers

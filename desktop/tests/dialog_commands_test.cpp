// The dialog commands over a real back end in a temporary data folder, with
// a scripted chooser standing where the person answers: what each dialog
// is shown, cancelling, answers that name no local path, and the chosen
// path's way into the requests (a pick's token, a save's export).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "dispatch/guarded.hpp"
#include "session/session.hpp"
#include "shell/backend.hpp"
#include "shell/chooser.hpp"
#include "shell/dialogs.hpp"
#include "store/rows.hpp"
#include "support.hpp"
#include "support/another_program.hpp"

namespace korvale::shell {
namespace {

namespace fs = std::filesystem;

// Two ADIF records; the number in each tag counts the bytes of the value that follows, so changing
// a value means changing its length too, as in SP5ZZZ/P with 8. The records differ on purpose: the
// first has a frequency, a power and a received exchange and writes the contest in small letters,
// the second has none of those and writes it in capitals. The first contact's date and time,
// 20240601 and 120502, are the start 2024-06-01T12:05:02Z that the Cabrillo saves ask for.
constexpr std::string_view kContest =
    "<CALL:5>DL1AB<QSO_DATE:8>20240601<TIME_ON:6>120502<BAND:3>20M<MODE:2>CW<FREQ:6>14.025<RST_SENT:3>599"
    "<RST_RCVD:3>599<STX:1>1<SRX_STRING:2>12<CONTEST_ID:7>test-cw<STATION_CALLSIGN:8>SP5ZZZ/P<TX_PWR:3>100<EOR>"
    "<CALL:4>OK1A<QSO_DATE:8>20240601<TIME_ON:6>130000<BAND:3>40M<MODE:2>CW<RST_SENT:3>599"
    "<RST_RCVD:3>599<STX:1>2<CONTEST_ID:7>TEST-CW<STATION_CALLSIGN:8>SP5ZZZ/P<EOR>";

// A back end whose dialogs are answered from a queue. A test queues one answer, calls the command,
// then reads back from the chooser what the dialog was shown.
struct DialogShell : testing::BackendShell {
    // A sibling of the data folder, not a folder within it: data at /tmp/x gives /tmp/x-files.
    // Saves and picks inside the data folder are refused, so the files the tests choose have to
    // live outside it. The initializer reads `data`, which the base class has set up by then.
    fs::path files = data.parent_path() / (data.filename().string() + "-files");
    std::shared_ptr<ScriptedChooser> chooser = std::make_shared<ScriptedChooser>();

    // The table's services and the test share one chooser object, so an answer queued by the test
    // is the one the next dialog command takes.
    DialogShell() {
        fs::create_directories(files);
        table.services().chooser = chooser;
        add_dialog_commands(table);
    }
    // The error code form of remove_all keeps a failed clean-up from throwing out of the
    // destructor.
    ~DialogShell() {
        std::error_code ec;
        fs::remove_all(files, ec);
    }

    // A refused command is recorded as a failure, but the test goes on with whatever value the
    // reply holds. A caller that looks inside the value of a doubtful command should check
    // is_object() first.
    json::Value value(const std::string& command, const std::string& args) {
        const Reply r = call(command, args);
        EXPECT_TRUE(r.ok) << command << " " << args << ": " << r.body();
        return r.value;
    }
    // The text is spliced in as raw JSON, not as a quoted string: {"command":"backup"} becomes
    // {"logbook":"main","request":{"command":"backup"}}. A refusal comes back as text that begins
    // with "error" and does not fail the test by itself.
    std::string request(const std::string& request) {
        return answer("desktop_request", R"({"logbook":"main","request":)" + request + "}");
    }
    // Creates the logbook named Home, whose name later shows up in the proposed file names.
    // ASSERT_FALSE returns from this function alone, so the calling test carries on even when
    // founding failed.
    void found() {
        ASSERT_FALSE(
            request(R"({"command":"init","name":"shack","join_device":false,"logbook":"Home"})").starts_with("error"));
    }
    // The stream is a temporary that ends with its statement, so the bytes are flushed and the
    // file closed before the path is handed out.
    std::string file(const std::string& name, std::string_view bytes) {
        const fs::path p = files / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    // Counts the picks the back end remembers, under the lock that guards them. The tests compare
    // this number to show that cancelled and refused picks leave nothing behind.
    std::size_t grants() {
        auto& g = *table.services().backend->grants;
        std::lock_guard lock(g.mutex);
        return g.grants.size();
    }
    // With no dialog shown, the test is marked failed and an empty request returned, because
    // back() on an empty vector is undefined.
    ChooserRequest last_dialog() {
        auto shown = chooser->shown();
        EXPECT_FALSE(shown.empty());
        return shown.empty() ? ChooserRequest{} : shown.back();
    }
    // A founded logbook holding the two contest contacts, imported through a
    // pick; answers the imported file.
    std::string contest_imported() {
        // The founding has to come first, since the import needs a logbook to write to. The pick
        // made here leaves one grant in the back end, which later grant counts have to include.
        found();
        const std::string source = file("contest.adi", kContest);
        EXPECT_NE(request(R"({"command":"import_adif","path":")" + token("pick_adif", R"({"logbook":"main"})", source) +
                          R"("})")
                      .find(R"("added":2)"),
                  std::string::npos);
        return source;
    }
    // Picks `path` with the command and answers the token.
    std::string token(const std::string& command, const std::string& args, const std::string& path) {
        // The answer must be queued before the command runs: a dialog that finds the queue empty
        // fails with kNothingQueued.
        chooser->queue(ChooserAnswer::path(path));
        json::Value v = value(command, args);
        // A cancelled pick answers null, which has no members, so the type is checked before the
        // lookup. The result is then an empty string, which no request accepts as a token in place
        // of a real one.
        const json::Value* selection = v.is_object() ? v.find("selection") : nullptr;
        return selection && selection->is_string() ? selection->as_string() : "";
    }
};

// Reads in binary, so that CR LF line ends and odd bytes arrive unchanged. A file that cannot be
// opened gives an empty string, so a check that some text is absent needs its own check that the
// file exists.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A chooser may answer with a plain path or with a file URL. A plain path is taken byte for byte
// and must be absolute; a URL is decoded first and must name this machine.
TEST(ChosenPath, PathsAndFileUrls) {
    using K = ChooserAnswer::Kind;
    struct Case {
        K kind;
        std::string text;
        std::optional<std::string> path;
    };
    // For URLs, an empty host and localhost in any letter case count as local, while nas does not.
    // Escapes turn into bytes, so %C5%81%C3%B3d%C5%BA becomes Łódź, and ?x=1#top is cut off. A cut
    // escape (%4), one that is not hexadecimal (%zz) and a zero byte (%00) give no path. The plain
    // path with a zero byte passes its length of 4, or the string would end after /a.
    const Case cases[] = {
        {K::path, "/home/op/log.adi", "/home/op/log.adi"},
        {K::path, "/home/op/\xff.adi", "/home/op/\xff.adi"},  // bytes as the system gave them
        {K::path, "log.adi", std::nullopt},
        {K::path, std::string("/a\0b", 4), std::nullopt},
        {K::url, "file:///home/op/My%20Log.adi", "/home/op/My Log.adi"},
        {K::url, "file://localhost/home/op/log.adi", "/home/op/log.adi"},
        {K::url, "FILE://LocalHost/x", "/x"},
        {K::url, "file:/home/op/log.adi", "/home/op/log.adi"},
        {K::url, "file:///home/op/%C5%81%C3%B3d%C5%BA.adi", "/home/op/Łódź.adi"},
        {K::url, "file:///home/op/%ff.adi", "/home/op/\xff.adi"},
        {K::url, "file:///home/op/log.adi?x=1#top", "/home/op/log.adi"},
        {K::url, "file://nas/share/log.adi", std::nullopt},
        {K::url, "file://localhost", std::nullopt},
        {K::url, "file:///a%00b", std::nullopt},
        {K::url, "file:///a%4", std::nullopt},
        {K::url, "file:///a%zz", std::nullopt},
        {K::url, "https://example.org/log.adi", std::nullopt},
        {K::url, "relative/log.adi", std::nullopt},
        {K::cancelled, "", std::nullopt},
    };
    for (const auto& c : cases) {
        auto p = chosen_path(ChooserAnswer{c.kind, c.text});
        // Compares the native bytes, since comparing fs::path values goes by element and would let
        // a doubled slash pass as equal.
        EXPECT_EQ(p ? std::optional<std::string>(p->native()) : std::nullopt, c.path) << c.text;
    }
}

// The name is built from the proposed ADIF name: trailing .adi endings are taken off until none is
// left, then the suffix is added. LOG.adi.adi becomes LOG and then LOG_paczka, while LOG.ADI keeps
// its capitals ending. The third argument is the whole name used when there is no ADIF name to
// build on.
TEST(KitFileName, StripsEveryAdiEndingCaseSensitively) {
    EXPECT_EQ(kit_file_name("LOG.adi", "_paczka", "paczka"), "LOG_paczka");
    EXPECT_EQ(kit_file_name("LOG.adi.adi", "_paczka", "paczka"), "LOG_paczka");
    EXPECT_EQ(kit_file_name("LOG.ADI", "_paczka", "paczka"), "LOG.ADI_paczka");
    EXPECT_EQ(kit_file_name("LOG.adi", "_pakiet-odzyskiwania.json", "x"), "LOG_pakiet-odzyskiwania.json");
    EXPECT_EQ(kit_file_name(std::nullopt, "_paczka", "paczka"), "paczka");
}

// Every dialog command, with arguments that would otherwise do their work.
const std::pair<const char*, const char*> kDialogCommands[] = {
    {"save_adif", R"({"logbook":"main","ids":[],"filter":{}})"},
    {"save_cabrillo", R"({"logbook":"main","contest":"TEST-CW","start":"2024-06-01T12:05:02Z","options":{}})"},
    {"save_qsl", R"({"logbook":"main","ids":[]})"},
    {"save_qsl_folder", R"({"logbook":"main","ids":[]})"},
    {"save_package", R"({"logbook":"main","preview":"00000000-0000-4000-8000-000000000001"})"},
    {"save_recovery", R"({"logbook":"main","passphrase":"correct horse battery"})"},
    {"pick_adif", R"({"logbook":"main"})"},
    {"pick_tqsl", R"({"logbook":"main","hamlib":false})"},
    {"pick_recovery", R"({"logbook":"main"})"},
    {"pick_backup_folder", R"({"logbook":"main","restore":true})"},
};

// Cancelling is an answer, not an error: the command returns null, no grant is stored and no file
// is written.
TEST(DialogCommands, CancellingAnswersNullAndLeavesEverythingAsItWas) {
    DialogShell shell;
    shell.found();
    // An argument failure shows nothing.
    ASSERT_TRUE(shell.answer("pick_adif", "{}").starts_with("error: invalid args `logbook`"));
    ASSERT_TRUE(shell.chooser->shown().empty());
    // A real import comes first because save_cabrillo looks for contacts of its contest before it
    // opens a dialog; on an empty logbook it would be refused and leave its queued cancel unused.
    // This pick also supplies the one dialog, one grant and one file that the counts below start
    // from.
    ASSERT_EQ(shell
                  .request(R"({"command":"import_adif","path":")" +
                           shell.token("pick_adif", R"({"logbook":"main"})", shell.file("c.adi", kContest)) + R"("})")
                  .find("error"),
              std::string::npos);
    for (const auto& [command, args] : kDialogCommands) {
        shell.chooser->queue(ChooserAnswer::cancelled());
        EXPECT_EQ(shell.answer(command, args), "null") << command;
    }
    // One dialog from the import's pick and one for each entry of the table, 1 + 10 = 11, so no
    // command skipped its dialog or asked twice.
    EXPECT_EQ(shell.chooser->shown().size(), 1 + std::size(kDialogCommands));
    // The grant belongs to the import's pick, which stays after use; the four cancelled picks in
    // the table added none.
    EXPECT_EQ(shell.grants(), 1u);
    std::size_t written = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(shell.files)) ++written;
    EXPECT_EQ(written, 1u);  // only the imported file
}

// The logbook check comes before the dialog, so a person is not asked to choose a file for a view
// that can no longer use it. Nothing is queued here: a dialog opened by mistake would show in the
// chooser's list.
TEST(DialogCommands, AViewOfAnotherLogbookGetsNoDialog) {
    DialogShell shell;
    for (const auto& [command, args] : kDialogCommands) {
        std::string other = args;
        // The quotes belong to the six characters replaced, so no other "main" in the arguments is
        // touched. Main differs from main by one capital, which shows that the identifiers are
        // compared with case.
        other.replace(other.find("\"main\""), 6, "\"Main\"");
        EXPECT_EQ(shell.answer(command, other), "error: logbook changed; reopen this view") << command;
    }
    // Language 0 gives the Polish text, so the refusal is worded when the command answers.
    set_message_language(0);
    EXPECT_EQ(shell.answer("pick_adif", R"({"logbook":"x"})"), "error: dziennik zmienił się; otwórz widok ponownie");
    EXPECT_TRUE(shell.chooser->shown().empty());
}

// An empty queue must not pass for a cancel: the command answers with an error instead of null,
// and a test that forgot to queue an answer is noticed.
TEST(DialogCommands, ADialogWithNoAnswerQueuedFailsClearly) {
    DialogShell shell;
    EXPECT_EQ(shell.answer("pick_adif", R"({"logbook":"main"})"), "error: " + std::string(kNothingQueued));
    EXPECT_EQ(shell.grants(), 0u);
}

// Cancelling every dialog is enough here, because the chooser records the request whatever the
// answer is. The expected names are built from a name the program proposed first.
TEST(DialogCommands, WhatEachDialogIsShown) {
    DialogShell shell;
    shell.found();
    // The export's own name for the logbook, which the package and the kit
    // build on.
    shell.chooser->queue(ChooserAnswer::cancelled());
    ASSERT_EQ(shell.answer("save_adif", R"({"logbook":"main","ids":[],"filter":{},"count":3})"), "null");
    const std::string adif_name = shell.last_dialog().proposed_name.value_or("");
    // The number comes from the count argument, not from the contacts: the logbook is empty, yet a
    // count of 3 gives a name ending in _3-QSO.adi. Without a count that part is left out.
    ASSERT_TRUE(adif_name.starts_with("Home_") && adif_name.ends_with("_3-QSO.adi")) << adif_name;
    shell.chooser->queue(ChooserAnswer::cancelled());
    ASSERT_EQ(shell.answer("save_adif", R"({"logbook":"main","ids":[],"filter":{}})"), "null");
    const std::string plain = shell.last_dialog().proposed_name.value_or("");
    ASSERT_TRUE(plain.starts_with("Home_") && plain.ends_with(".adi")) << plain;
    // Drops the four characters of .adi, whose presence was just asserted. The part between Home_
    // and the ending is taken as the program made it, so the test need not know how it is formed.
    const std::string stem = plain.substr(0, plain.size() - 4);
    struct Case {
        const char* command;
        const char* args;
        ChooserRequest dialog;
    };
    using A = ChooserAction;
    // The extensions are listed in both letter cases, for choosers that match them with case.
    const std::vector<FileFilter> adif_files = {
        {"ADIF / Cabrillo", {"adi", "adif", "cbr", "log", "ADI", "ADIF", "CBR", "LOG"}}};
    const std::vector<Case> cases = {
        {"pick_adif", R"({"logbook":"main"})", {A::open_file, std::nullopt, adif_files, std::nullopt, std::nullopt}},
        {"pick_tqsl", R"({"logbook":"main","hamlib":true})", {A::open_file, {}, {}, {}, {}}},
        {"pick_recovery", R"({"logbook":"main"})", {A::open_file, {}, {{"korvale recovery kit", {"json"}}}, {}, {}}},
        {"pick_backup_folder", R"({"logbook":"main","restore":false})", {A::open_folder, {}, {}, {}, {}}},
        {"save_adif", R"({"logbook":"main","ids":[],"filter":{}})", {A::save_file, {}, {{"ADIF", {"adi"}}}, plain, {}}},
        {"save_package",
         R"({"logbook":"main","preview":"00000000-0000-4000-8000-000000000001"})",
         {A::save_file, {}, {}, stem + "_paczka", {}}},
        // A name request that fails proposes the fixed name.
        {"save_qsl",
         R"({"logbook":"main","ids":["00000000-0000-4000-8000-00000000dead"]})",
         {A::save_file, {}, {{"korvale confirmations", {"qsl"}}}, "potwierdzenia.qsl", {}}},
        {"save_qsl_folder", R"({"logbook":"main","ids":[]})", {A::open_folder, {}, {}, {}, {}}},
        {"save_recovery",
         R"({"logbook":"main","passphrase":"correct horse battery"})",
         {A::save_file, {}, {{"korvale recovery kit", {"json"}}}, stem + "_pakiet-odzyskiwania.json", {}}},
    };
    // Both requests are compared as compact JSON, so one check covers the fields that are written
    // there and a mismatch prints both as readable text.
    for (const auto& c : cases) {
        shell.chooser->queue(ChooserAnswer::cancelled());
        ASSERT_EQ(shell.answer(c.command, c.args), "null") << c.command;
        EXPECT_EQ(json::write_compact(json::to_value(shell.last_dialog())),
                  json::write_compact(json::to_value(c.dialog)))
            << c.command;
    }
    // Filter names follow the language when the dialog is built.
    set_message_language(0);
    shell.chooser->queue(ChooserAnswer::cancelled());
    ASSERT_EQ(shell.answer("pick_recovery", R"({"logbook":"main"})"), "null");
    EXPECT_EQ(shell.last_dialog().filters.at(0).name, "Pakiet odzyskiwania korvalea");
    shell.chooser->queue(ChooserAnswer::cancelled());
    ASSERT_EQ(shell.answer("save_qsl", R"({"logbook":"main","ids":[]})"), "null");
    EXPECT_EQ(shell.last_dialog().filters.at(0).name, "Potwierdzenia korvalea");
}

// A token stands for one path chosen for one purpose. A request given a token of another purpose,
// or a bare path, is told to have the file or folder chosen again.
TEST(DialogCommands, PickedTokensServeTheirOwnLogbookAndPurposeOnly) {
    DialogShell shell;
    shell.found();
    const std::string folder = (shell.files / "backups").string();
    fs::create_directories(folder);
    // The same folder is picked twice, once to keep backups in (restore false) and once to search
    // for them (restore true). Since the path is equal, a refusal in the table below can come only
    // from the purpose.
    const std::string backup_folder =
        shell.token("pick_backup_folder", R"({"logbook":"main","restore":false})", folder);
    const std::string backup_search = shell.token("pick_backup_folder", R"({"logbook":"main","restore":true})", folder);
    const std::string tqsl = shell.token("pick_tqsl", R"({"logbook":"main","hamlib":false})", "/usr/bin/tqsl");
    const std::string hamlib = shell.token("pick_tqsl", R"({"logbook":"main","hamlib":true})", "/usr/bin/rigctld");
    // Four picks make four grants; equal paths are not merged.
    ASSERT_EQ(shell.grants(), 4u);
    const std::string again = "error: Choose the file or folder again in the system dialog.";
    struct Case {
        std::string request;
        bool accepted;
    };
    // Each token is tried with its own request and with the neighbouring one. The last row sends a
    // real-looking path where a token belongs, which must be refused even though a token for that
    // same path exists.
    const std::vector<Case> cases = {
        {R"({"command":"set_backup_folder","folder":")" + backup_folder + "\"}", true},
        {R"({"command":"set_backup_folder","folder":")" + backup_search + "\"}", false},
        {R"({"command":"find_backups","folder":")" + backup_search + "\"}", true},
        {R"({"command":"find_backups","folder":")" + backup_folder + "\"}", false},
        {R"({"command":"set_tqsl","path":")" + tqsl + "\"}", true},
        {R"({"command":"set_tqsl","path":")" + hamlib + "\"}", false},
        {R"({"command":"hamlib_folder","program":")" + hamlib + "\"}", true},
        {R"({"command":"hamlib_folder","program":")" + tqsl + "\"}", false},
        {R"({"command":"set_tqsl","path":"/usr/bin/tqsl"})", false},
    };
    for (const auto& c : cases) {
        const std::string a = shell.request(c.request);
        if (c.accepted) {
            // Accepted means no more than that the token was honoured. The request may still fail
            // for a reason of its own, for instance because the program is not installed on the
            // machine that runs the tests.
            EXPECT_NE(a, again) << c.request;
        } else {
            EXPECT_EQ(a, again) << c.request;
        }
    }
    // Set through its token, the backup folder is where the kit's dialog
    // starts, and what show_backup_folder opens.
    shell.chooser->queue(ChooserAnswer::cancelled());
    // The folder was set by the first row of the table. Its search token is for looking only and
    // left that setting alone.
    ASSERT_EQ(shell.answer("save_recovery", R"({"logbook":"main","passphrase":"correct horse battery"})"), "null");
    EXPECT_EQ(shell.last_dialog().start_folder, folder);
    EXPECT_EQ(shell.answer("show_backup_folder", R"({"logbook":"main"})"), "null");
    // Comparing the whole list also shows that nothing else was opened, neither by the dialogs nor
    // by the requests before.
    EXPECT_EQ(shell.launcher.opened, std::vector<std::string>{folder});
    // A folder that went away is no start and nothing to show.
    fs::remove_all(folder);
    shell.chooser->queue(ChooserAnswer::cancelled());
    ASSERT_EQ(shell.answer("save_recovery", R"({"logbook":"main","passphrase":"correct horse battery"})"), "null");
    EXPECT_EQ(shell.last_dialog().start_folder, std::nullopt);
    EXPECT_EQ(shell.answer("show_backup_folder", R"({"logbook":"main"})"),
              "error: The backup folder is not available.");
}

// Follows a file through the whole way round: picked, imported by its token, then exported again
// in two formats to places the chooser names.
TEST(DialogCommands, ImportThroughAPickThenSaveAdifAndCabrillo) {
    DialogShell shell;
    shell.found();
    const std::string source = shell.file("contest.adi", kContest);
    const std::string token = shell.token("pick_adif", R"({"logbook":"main"})", source);
    // The same file picked twice: two tokens, both good.
    const std::string second = shell.token("pick_adif", R"({"logbook":"main"})", source);
    ASSERT_NE(token, second);
    const std::string imported = shell.request(R"({"command":"import_adif","path":")" + token + R"("})");
    ASSERT_NE(imported.find(R"("added":2)"), std::string::npos) << imported;
    // A dry run with the second token, made after the first was used, shows that using one token
    // does not spend another for the same file.
    EXPECT_NE(shell.request(R"({"command":"import_adif","path":")" + second + R"(","dry_run":true})").find("\"added\""),
              std::string::npos);

    const fs::path adif = shell.files / "out.adi";
    shell.chooser->queue(ChooserAnswer::url("file://localhost" + adif.string()));
    const json::Value saved = shell.value("save_adif", R"({"logbook":"main","ids":[],"filter":{},"count":2})");
    EXPECT_EQ(saved.find("path")->as_string(), adif.string());
    // Empty ids with an empty filter select the whole logbook, here both contacts.
    EXPECT_EQ(saved.find("added")->as_u64(), 2u);
    const std::string written = read_file(adif);
    EXPECT_NE(written.find("DL1AB"), std::string::npos);
    EXPECT_NE(written.find("OK1A"), std::string::npos);

    const fs::path cbr = shell.files / "log.cbr";
    shell.chooser->queue(ChooserAnswer::path(cbr.string()));
    // The contest is asked for in capitals, while the first contact was imported as test-cw.
    const json::Value log = shell.value(
        "save_cabrillo", R"({"logbook":"main","contest":"TEST-CW","start":"2024-06-01T12:05:02Z","options":{}})");
    // The slash in SP5ZZZ/P would split the name into a folder and a file, so it is replaced by a
    // hyphen.
    EXPECT_EQ(shell.last_dialog().proposed_name, "SP5ZZZ-P.cbr");
    EXPECT_EQ(shell.last_dialog().filters, (std::vector<FileFilter>{{"Cabrillo", {"cbr", "log", "txt"}}}));
    EXPECT_EQ(log.find("path")->as_string(), cbr.string());
    EXPECT_TRUE(read_file(cbr).starts_with("START-OF-LOG: 3.0\r\n"));
}

// One selected contact goes to a single file at the chosen path; a folder save puts a file for
// each station worked into the chosen folder.
TEST(DialogCommands, SaveQslWritesTheFileWhereChosenAndTheFolderSaveOnePerStation) {
    DialogShell shell;
    shell.contest_imported();
    const json::Value page =
        shell.value("desktop_request",
                    R"({"logbook":"main","request":{"command":"rows","page":"active","sort":"time","limit":10}})");
    std::vector<std::string> ids;
    // The identifiers are made at import, so they have to be read from the rows before any contact
    // can be selected by them.
    for (const auto& row : page.find("rows")->items()) ids.push_back(row.find("id")->as_string());
    ASSERT_EQ(ids.size(), 2u);
    const std::string both = R"({"logbook":"main","ids":[")" + ids[0] + R"(",")" + ids[1] + R"("]})";
    const std::string one = R"({"logbook":"main","ids":[")" + ids[0] + R"("]})";

    const fs::path file = shell.files / "out.qsl";
    shell.chooser->queue(ChooserAnswer::path(file.string()));
    // This save answers with the bare path as a string, unlike save_adif and save_cabrillo, which
    // answer with an object that has a path member.
    EXPECT_EQ(shell.value("save_qsl", one).as_string(), file.string());
    const std::string proposed = shell.last_dialog().proposed_name.value_or("");
    EXPECT_TRUE(proposed.starts_with("SP5ZZZ-P_") && proposed.ends_with(".qsl")) << proposed;
    EXPECT_NE(read_file(file).find("korvale.qsl-file/1"), std::string::npos);

    const fs::path folder = shell.files / "outbox";
    fs::create_directories(folder);
    shell.chooser->queue(ChooserAnswer::path(folder.string()));
    const json::Value saved = shell.value("save_qsl_folder", both);
    // The two contacts are with DL1AB and OK1A, two stations, hence two files.
    ASSERT_EQ(saved.find("files")->items().size(), 2u);
    for (const auto& f : saved.find("files")->items()) {
        EXPECT_EQ(fs::path(f.as_string()).parent_path(), folder);
        EXPECT_TRUE(fs::exists(f.as_string())) << f.as_string();
    }
}

// Fixes the point at which a command refuses. Bad arguments and a contest without contacts are
// found before the dialog; an unusable chosen path, a missing preview and a short passphrase are
// found after it.
TEST(DialogCommands, RefusalsBeforeAndAfterTheDialog) {
    DialogShell shell;
    const std::string source = shell.contest_imported();
    struct Case {
        const char* command;
        const char* args;
        std::optional<ChooserAnswer> answer;  // none: no dialog may be shown
        std::string expected;
    };
    // A name with the byte 0xff is not valid UTF-8. The saves refuse it after the dialog, although
    // a pick accepts the same name.
    const std::string odd = (shell.files / "\xff.adi").string();
    // An empty expected text means that just the "error: " start is checked. The passphrase "11
    // letters!" has 11 characters and is refused as too short once the place has been chosen.
    const std::vector<Case> cases = {
        {"save_adif", R"({"logbook":"main","ids":[]})", std::nullopt,
         "invalid args `filter` for command `save_adif`: command save_adif missing required key filter"},
        {"save_adif", R"({"logbook":"main","ids":[],"filter":{},"count":-1})", std::nullopt,
         "invalid args `count` for command `save_adif`: invalid value: integer `-1`, expected u64"},
        {"save_cabrillo", R"({"logbook":"main","contest":"TEST-CW","start":"2024-06-01T12:05:02Z","options":7})",
         std::nullopt, ""},
        {"save_cabrillo", R"({"logbook":"main","contest":"NONE","start":"2024-06-01T12:05:02Z","options":{}})",
         std::nullopt, "No contacts from this contest."},
        // A filter the export cannot read is found after the dialog.
        {"save_adif", R"({"logbook":"main","ids":[],"filter":7})",
         ChooserAnswer::path((shell.files / "a.adi").string()), ""},
        {"save_adif", R"({"logbook":"main","ids":[],"filter":{}})", ChooserAnswer::url("file://nas/a.adi"),
         "Invalid file path."},
        {"save_adif", R"({"logbook":"main","ids":[],"filter":{}})", ChooserAnswer::path(odd),
         "Saving the file was interrupted."},
        {"save_cabrillo", R"({"logbook":"main","contest":"TEST-CW","start":"2024-06-01T12:05:02Z","options":{}})",
         ChooserAnswer::path(odd), "Saving the file was interrupted."},
        {"save_qsl", R"({"logbook":"main","ids":[]})", ChooserAnswer::url("file://nas/a.qsl"), "Invalid file path."},
        {"save_qsl", R"({"logbook":"main","ids":[]})", ChooserAnswer::path(odd), "Saving the file was interrupted."},
        {"save_qsl_folder", R"({"logbook":"main","ids":[]})", ChooserAnswer::url("smb://nas/q"),
         "Invalid folder path."},
        {"save_qsl_folder", R"({"logbook":"main","ids":[]})", ChooserAnswer::path(odd),
         "Saving the files was interrupted."},
        {"save_qsl", R"({"logbook":"main","ids":"x"})", std::nullopt, ""},
        {"pick_adif", R"({"logbook":"main"})", ChooserAnswer::path("relative.adi"), "Invalid file path."},
        {"pick_backup_folder", R"({"logbook":"main","restore":false})", ChooserAnswer::url("smb://nas/b"),
         "Invalid folder path."},
        {"save_package", R"({"logbook":"main","preview":"00000000-0000-4000-8000-000000000001"})",
         ChooserAnswer::url("file://nas/p"), "Invalid path."},
        {"save_package", R"({"logbook":"main","preview":"00000000-0000-4000-8000-000000000001"})",
         ChooserAnswer::path((shell.files / "p").string()), "prepare an export preview first"},
        {"save_recovery", R"({"logbook":"main","passphrase":"11 letters!"})",
         ChooserAnswer::path((shell.files / "kit.json").string()), ""},
        {"save_recovery", R"({"logbook":"main","passphrase":"correct horse battery"})", ChooserAnswer::path(odd),
         "Saving the kit was interrupted."},
    };
    for (const auto& c : cases) {
        const std::size_t before = shell.chooser->shown().size();
        if (c.answer) shell.chooser->queue(*c.answer);
        const std::string a = shell.answer(c.command, c.args);
        EXPECT_TRUE(a.starts_with("error: ")) << c.command << " " << c.args << ": " << a;
        if (!c.expected.empty()) {
            EXPECT_EQ(a, "error: " + c.expected) << c.command << " " << c.args;
        }
        // A row with an answer must add one dialog and a row without must add none, so a refusal
        // that moves to the other side of the dialog fails here even if its text stays the same.
        EXPECT_EQ(shell.chooser->shown().size(), before + (c.answer ? 1 : 0)) << c.command << " " << c.args;
        // An answer left in the queue would be taken by the next row and make that one fail for
        // the wrong reason.
        EXPECT_EQ(shell.chooser->queued(), 0u) << c.command;
    }
    // The grant is from the import; the two picks refused in the table stored none.
    EXPECT_EQ(shell.grants(), 1u);
    // Nothing was written: not the refused export, not the short-passphrase kit.
    std::vector<fs::path> present;
    for (const auto& e : fs::directory_iterator(shell.files)) present.push_back(e.path());
    // The refused saves named places in this folder too, so a file created and then abandoned
    // would appear in the list.
    EXPECT_EQ(present, std::vector<fs::path>{source});
}

// No save and no pick reaches korvale's own data: the store, backup.json,
// the rest of the data folder, or a link to any of them. Each is refused
// before anything is written or read, naming the file; afterwards the
// store holds its write-ahead log against another program's close while
// the session holds it, and after a restart the logbook opens whole with
// its backup folder kept.
TEST(DialogCommands, NoSaveOrPickReachesKorvalesOwnData) {
    DialogShell shell;
    shell.contest_imported();
    const fs::path backups = shell.files / "backups";
    fs::create_directories(backups);
    // Setting the backup folder is what gives the data folder its backup.json, and the folder
    // itself is checked again after the restart at the end.
    const std::string chosen_folder =
        shell.token("pick_backup_folder", R"({"logbook":"main","restore":false})", backups.string());
    const std::string set = shell.request(R"({"command":"set_backup_folder","folder":")" + chosen_folder + R"("})");
    ASSERT_FALSE(set.starts_with("error")) << set;
    const fs::path store = shell.data / "korvale.sqlite3";
    const fs::path settings = shell.data / "backup.json";
    ASSERT_TRUE(fs::exists(settings));
    const std::string settings_text = read_file(settings);
    // The two links test different things. A symbolic link leads to the store once it is resolved,
    // but a hard link has an ordinary path outside the data folder, and only the identity of the
    // file shows that it is backup.json.
    fs::create_symlink(store, shell.files / "link.adi");
    fs::create_hard_link(settings, shell.files / "hard.json");
    const std::size_t grants = shell.grants();

    constexpr auto save =
        " belongs to korvale's own data, in the program's data folder; nothing is saved there. "
        "Choose another place.";
    constexpr auto pick =
        " belongs to korvale's own data, in the program's data folder; korvale does not open it. "
        "Choose another file or folder.";
    const char* save_adif = R"({"logbook":"main","ids":[],"filter":{}})";
    const char* save_cabrillo = R"({"logbook":"main","contest":"TEST-CW","start":"2024-06-01T12:05:02Z","options":{}})";
    const char* save_qsl = R"({"logbook":"main","ids":[]})";
    const char* save_package = R"({"logbook":"main","preview":"00000000-0000-4000-8000-000000000001"})";
    const char* save_recovery = R"({"logbook":"main","passphrase":"correct horse battery"})";
    const char* logbook = R"({"logbook":"main"})";
    struct Case {
        const char* command;
        const char* args;
        fs::path chosen;
        const char* refusal;
    };
    // The choices cover existing files, the store's -wal and -shm companions, new names inside the
    // data folder, both links and the data folder itself. The package rows use a preview that was
    // not prepared, so they also show that the place is refused before the preview is looked for.
    const std::vector<Case> cases = {
        {"save_adif", save_adif, store, save},
        {"save_adif", save_adif, settings, save},
        {"save_adif", save_adif, shell.data / "korvale.sqlite3-wal", save},
        {"save_adif", save_adif, shell.data / "new.adi", save},
        {"save_adif", save_adif, shell.files / "link.adi", save},
        {"save_adif", save_adif, shell.files / "hard.json", save},
        {"save_cabrillo", save_cabrillo, store, save},
        {"save_cabrillo", save_cabrillo, settings, save},
        {"save_qsl", save_qsl, store, save},
        {"save_qsl", save_qsl, settings, save},
        {"save_qsl_folder", save_qsl, shell.data, save},
        {"save_package", save_package, shell.data / "package", save},
        {"save_package", save_package, settings, save},
        {"save_recovery", save_recovery, store, save},
        {"save_recovery", save_recovery, settings, save},
        {"save_recovery", save_recovery, shell.data / "kit.json", save},
        {"pick_adif", logbook, store, pick},
        {"pick_adif", logbook, settings, pick},
        {"pick_adif", logbook, shell.data / "korvale.sqlite3-shm", pick},
        {"pick_adif", logbook, shell.files / "link.adi", pick},
        {"pick_adif", logbook, shell.files / "hard.json", pick},
        {"pick_tqsl", R"({"logbook":"main","hamlib":false})", store, pick},
        {"pick_tqsl", R"({"logbook":"main","hamlib":true})", settings, pick},
        {"pick_recovery", logbook, store, pick},
        {"pick_recovery", logbook, settings, pick},
        {"pick_backup_folder", R"({"logbook":"main","restore":false})", shell.data, pick},
        {"pick_backup_folder", R"({"logbook":"main","restore":true})", shell.data, pick},
    };
    // The session holds the store meanwhile, as it does while it runs.
    auto session = dispatch::active_session(*shell.table.services().backend->registry);
    // This open connection makes the refusals matter. SQLite guards its files with POSIX locks,
    // and a process loses its locks on a file when it closes any descriptor of it. A command that
    // merely opened and closed the store would take them away from this connection.
    store::Store held = session::open_joined_store(*session);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.chosen.string());
        shell.chooser->queue(ChooserAnswer::path(c.chosen.string()));
        // The message names the path as it was chosen, so for a link it is the link and not the
        // file behind it.
        EXPECT_EQ(shell.answer(c.command, c.args), "error: " + c.chosen.string() + c.refusal);
        EXPECT_EQ(shell.chooser->queued(), 0u);
    }
    set_message_language(0);
    shell.chooser->queue(ChooserAnswer::path(store.string()));
    EXPECT_EQ(shell.answer("save_adif", save_adif),
              "error: " + store.string() +
                  " należy do własnych danych korvalea, w folderze danych programu; nic nie zostaje tam zapisane. "
                  "Wybierz inne miejsce.");
    set_message_language(1);

    EXPECT_EQ(shell.grants(), grants);
    EXPECT_EQ(read_file(settings), settings_text);
    for (const char* absent : {"new.adi", "package", "kit.json"}) EXPECT_FALSE(fs::exists(shell.data / absent));
    // The write goes to the write-ahead log. The other program reads it there and closes the
    // store; if this process had lost its locks, that close would look like the last one and
    // SQLite would remove the log.
    store::put_meta(held.connection, "written_after_the_refusals", true);
    EXPECT_EQ(testing_support::count_in_another_program(
                  store, "SELECT COUNT(*) FROM meta WHERE id='written_after_the_refusals'"),
              "1");
    EXPECT_TRUE(fs::exists(shell.data / "korvale.sqlite3-wal"));
    // A second write after the other program's close must be visible from outside as well, which
    // shows that both still work on the same log.
    store::put_meta(held.connection, "written_after_the_other_program", true);
    EXPECT_EQ(testing_support::count_in_another_program(
                  store, "SELECT COUNT(*) FROM meta WHERE id='written_after_the_other_program'"),
              "1");
    // The test's own connection and session are let go before the restart, so the logbook is
    // opened again from what is on disk.
    held.connection.close_checked();
    session.reset();

    shell.restart();
    const json::Value page =
        shell.value("desktop_request",
                    R"({"logbook":"main","request":{"command":"rows","page":"active","sort":"time","limit":10}})");
    ASSERT_TRUE(page.is_object()) << json::write_compact(page);
    EXPECT_EQ(page.find("rows")->items().size(), 2u);
    const json::Value status = shell.value("desktop_request", R"({"logbook":"main","request":{"command":"backup"}})");
    ASSERT_TRUE(status.is_object()) << json::write_compact(status);
    EXPECT_EQ(status.find("folder")->as_string(), backups.string());
}

// A file name need not be valid UTF-8, but the JSON answer must be. The grant therefore keeps the
// exact bytes for opening the file, and the answer carries a text for display.
TEST(DialogCommands, APickKeepsTheExactPathAndShowsItsText) {
    DialogShell shell;
    const std::string odd = (shell.files / "\xff.adi").string();
    shell.chooser->queue(ChooserAnswer::path(odd));
    const json::Value v = shell.value("pick_adif", R"({"logbook":"main"})");
    // The byte 0xff is shown as EF BF BD, the UTF-8 form of the replacement character U+FFFD. That
    // text names a different file, so it cannot stand in for the token.
    EXPECT_EQ(v.find("path")->as_string(), (shell.files / "\xef\xbf\xbd.adi").string());
    auto& g = *shell.table.services().backend->grants;
    // Held to the end of the test, because the checks look inside the map. Do not call grants()
    // below this line, since it takes the same lock.
    std::lock_guard lock(g.mutex);
    ASSERT_EQ(g.grants.size(), 1u);
    EXPECT_EQ(g.grants.begin()->second.path.native(), odd);
    EXPECT_EQ(g.grants.begin()->first, v.find("selection")->as_string());
}

// The kit is written to the chosen place, does not hold its passphrase as plain text, and can be
// inspected through a pick of its own.
TEST(DialogCommands, SaveRecoveryWritesTheKitWhereChosen) {
    DialogShell shell;
    shell.found();
    const fs::path kit = shell.files / "kit.json";
    shell.chooser->queue(ChooserAnswer::path(kit.string()));
    const json::Value saved =
        shell.value("save_recovery", R"({"logbook":"main","passphrase":"correct horse battery"})");
    ASSERT_TRUE(saved.is_object());
    EXPECT_EQ(saved.find("path")->as_string(), kit.string());
    const json::Value* header = saved.find("header");
    ASSERT_NE(header, nullptr);
    ASSERT_TRUE(header->is_object());
    EXPECT_NE(header->find("fingerprint"), nullptr);
    // Must stop the test when the file is absent: read_file would give an empty string, and the
    // passphrase check after it would pass without a kit.
    ASSERT_TRUE(fs::exists(kit));
    EXPECT_EQ(read_file(kit).find("correct horse battery"), std::string::npos);
    // The kit reads back through a pick of it.
    const std::string token = shell.token("pick_recovery", R"({"logbook":"main"})", kit.string());
    // Inspecting takes no passphrase, so the fingerprint can be read from the kit before anyone
    // unlocks it.
    EXPECT_NE(shell.request(R"({"command":"inspect_recovery","path":")" + token + R"("})").find("fingerprint"),
              std::string::npos);
}

}  // namespace
}  // namespace korvale::shell

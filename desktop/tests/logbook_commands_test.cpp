// The logbook commands over a real back end in a temporary data folder: a
// new logbook is added, set up, switched away from (a fresh one is
// discarded), summarised and deleted, with the refusals on the way; and the
// equipment sources of all of them.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "shell/backend.hpp"
#include "support.hpp"

namespace korvale::shell {
namespace {

namespace fs = std::filesystem;

// Moves files, failing while `failing` names the file.
class FailingMove final : public session::LogbookFiles {
public:
    void move(const fs::path& from, const fs::path& to) override {
        // Only the name of the source file counts, so other moves still reach real_. The throw
        // comes before real_ is called, which leaves the database where it was.
        if (failing && from.filename() == "korvale.sqlite3") throw Error("Device or resource busy");
        real_->move(from, to);
    }
    // Atomic, so that a test may flip it while a move on another thread reads it.
    std::atomic<bool> failing{false};

private:
    std::shared_ptr<session::LogbookFiles> real_ = session::real_logbook_files();
};

// Keeps its own typed pointer to the mover that the back end was given, so a test can turn
// failures on and off while the shell runs.
struct LogbookShell : testing::BackendShell {
    std::shared_ptr<FailingMove> files;
    // The base is initialised before `files`, so it has to take a copy of the pointer and only the
    // member may move from it. Moving it into the base would leave `files` null.
    explicit LogbookShell(std::shared_ptr<FailingMove> moves = std::make_shared<FailingMove>())
        : BackendShell(moves), files(std::move(moves)) {}
    // `active` has to be the id of the logbook that is active now, and `name` goes into the JSON
    // unescaped, so it must hold no quote or backslash. The answer is text that starts with
    // "error" on a refusal, which is what callers test for.
    std::string init(const std::string& active, const std::string& name) {
        return answer("desktop_request", R"({"logbook":")" + active +
                                             R"(","request":{"command":"init","name":"shack","join_device":false,)"
                                             R"("logbook":")" +
                                             name + R"("}})");
    }
};

// Shell records keep their declaration order: id, name, active, unreadable.
std::string entry(const std::string& id, const char* name, bool active) {
    // `name` is JSON text, not a plain string: "null" gives null for a logbook that is not set up,
    // and R"("Home")" brings its own quotes.
    return R"({"id":")" + id + R"(","name":)" + name + R"(,"active":)" + std::string(active ? "true" : "false") +
           R"(,"unreadable":false})";
}

TEST(LogbookCommands, AddSwitchSummariseAndDelete) {
    // One shell runs through the whole test, and each step starts from the logbooks and the active
    // one that the step before left behind.
    LogbookShell shell;
    EXPECT_EQ(shell.answer("logbooks"), "[" + entry("main", "null", true) + "]");
    // main is listed from the start but has no name until init, and no second logbook can be added
    // before that.
    EXPECT_EQ(shell.answer("add_logbook", R"({"logbook":"main"})"), "error: finish this logbook first");
    ASSERT_FALSE(shell.init("main", "Home").starts_with("error"));
    EXPECT_EQ(shell.answer("logbooks"), "[" + entry("main", R"("Home")", true) + "]");

    // A fresh logbook: active but not ready; leaving it discards it.
    std::string fresh = shell.answer("add_logbook", R"({"logbook":"main"})");
    // The answer is a JSON string: 36 characters of id and two quotes make 38. An error text fails
    // here, before substr cuts an id out of it.
    ASSERT_EQ(fresh.size(), 38u) << fresh;
    fresh = fresh.substr(1, 36);
    EXPECT_EQ(shell.answer("logbooks"),
              "[" + entry("main", R"("Home")", false) + "," + entry(fresh, "null", true) + "]");
    // The rule that held for main holds for an added logbook too: the active one must be set up
    // first.
    EXPECT_EQ(shell.answer("add_logbook", R"({"logbook":")" + fresh + R"("})"), "error: finish this logbook first");
    // `logbook` says which logbook the caller believes is active. That is now the fresh one, so a
    // request still naming main is refused, though the id it asks for exists.
    EXPECT_EQ(shell.answer("switch_logbook", R"({"logbook":"main","id":"main"})"),
              "error: logbook changed; reopen this view");
    EXPECT_EQ(shell.answer("switch_logbook", R"({"logbook":")" + fresh + R"(","id":"main"})"), "null");
    EXPECT_EQ(shell.answer("logbooks"), "[" + entry("main", R"("Home")", true) + "]");
    // Discarding takes the folder off the disk as well as the entry off the list.
    EXPECT_FALSE(fs::exists(shell.data / "logbooks" / fresh));

    // A second logbook, set up, then left for main.
    std::string other = shell.answer("add_logbook", R"({"logbook":"main"})").substr(1, 36);
    ASSERT_FALSE(shell.init(other, "Contest").starts_with("error"));
    EXPECT_EQ(shell.answer("switch_logbook", R"({"logbook":")" + other + R"(","id":"main"})"), "null");
    // A summary is asked of a logbook that is not active, and it changes nothing: the same logbook
    // is still there for the deletion below.
    EXPECT_EQ(shell.answer("logbook_removal", R"({"logbook":"main","id":")" + other + R"("})"),
              R"({"name":"Contest","contacts":0,"devices":0,"elsewhere":false,"holds_key":true})");
    EXPECT_EQ(shell.answer("logbook_removal", R"({"logbook":"main","id":"main"})"),
              "error: switch to another logbook first");
    // Ids are compared with case, so "Main" is unknown rather than the active logbook.
    EXPECT_EQ(shell.answer("logbook_removal", R"({"logbook":"main","id":"Main"})"), "error: unknown logbook");

    // Deletion: the typed name must match exactly once trimmed.
    const std::string del = R"({"logbook":"main","id":")" + other + R"(","name":)";
    EXPECT_EQ(shell.answer("delete_logbook", del + R"("contest"})"), "error: type the logbook's name exactly");
    // The name sent next is right once trimmed, so the refusal can come only from the failed move
    // and not from the name check.
    shell.files->failing = true;
    EXPECT_EQ(shell.answer("delete_logbook", del + R"(" Contest"})"),
              "error: cannot remove the logbook's files; close other programs using it and try again");
    // A failed deletion must lose nothing: the database is still in its folder and the logbook
    // still listed under its name, so the same request can be sent again.
    EXPECT_TRUE(fs::exists(shell.data / "logbooks" / other / "korvale.sqlite3"));
    EXPECT_EQ(shell.answer("logbooks"),
              "[" + entry("main", R"("Home")", true) + "," + entry(other, R"("Contest")", false) + "]");
    shell.files->failing = false;
    // In the raw string \t is a backslash and a t, which the JSON parser turns into a tab. The
    // name thus arrives with a space before it and a tab after it, and both are trimmed.
    EXPECT_EQ(shell.answer("delete_logbook", del + R"(" Contest\t"})"), "null");
    EXPECT_EQ(shell.answer("logbooks"), "[" + entry("main", R"("Home")", true) + "]");
    EXPECT_FALSE(fs::exists(shell.data / "logbooks" / other));
    // With no presets saved the answer is an empty list, not an error.
    EXPECT_EQ(shell.answer("equipment_sources", R"({"logbook":"main"})"), "[]");
}

// Every logbook's presets, main's first, the active one included; a
// logbook that is not ready yet adds none.
TEST(LogbookCommands, EquipmentSourcesOfEveryLogbookInRegistryOrder) {
    LogbookShell shell;
    // Each call must name the logbook that is active at that moment, so the presets of main are
    // saved before the second logbook is added.
    const auto save_preset = [&](const std::string& logbook, const std::string& name, const std::string& power) {
        return shell.answer("desktop_request", R"({"logbook":")" + logbook +
                                                   R"(","request":{"command":"save_preset","name":")" + name +
                                                   R"(","operating":{"station_callsign":"SP5ABC","band":"20m",)"
                                                   R"("mode":"SSB","tx_pwr":")" +
                                                   power + R"("}}})");
    };
    ASSERT_FALSE(shell.init("main", "Home").starts_with("error"));
    ASSERT_FALSE(save_preset("main", "Shack", "100").starts_with("error"));
    ASSERT_FALSE(save_preset("main", "Attic", "50").starts_with("error"));
    const std::string other = shell.answer("add_logbook", R"({"logbook":"main"})").substr(1, 36);
    ASSERT_FALSE(shell.init(other, "Contest").starts_with("error"));
    ASSERT_FALSE(save_preset(other, "Portable", "5").starts_with("error"));
    // Now the logbook that is not ready is the active one, so the query below has to name it,
    // though it adds no row itself.
    const std::string fresh = shell.answer("add_logbook", R"({"logbook":")" + other + R"("})").substr(1, 36);

    const Reply reply = shell.call("equipment_sources", R"({"logbook":")" + fresh + R"("})");
    ASSERT_TRUE(reply.ok) << reply.body();
    std::vector<std::string> rows;
    for (const auto& source : reply.value.items()) {
        // The profile id is left out of the row because the test cannot know its value beforehand.
        rows.push_back(source.find("logbook")->as_string() + " " + source.find("logbook_name")->as_string() + " " +
                       source.find("profile_name")->as_string() + " " + source.find("tx_pwr")->as_string());
    }
    // Attic comes before Shack although it was saved after it, so the rows do not follow the order
    // of saving.
    EXPECT_EQ(rows,
              (std::vector<std::string>{"main Home Attic 50", "main Home Shack 100", other + " Contest Portable 5"}));
    // Pins the order of the first keys and stops where the unknown profile id begins.
    EXPECT_TRUE(reply.body().starts_with(R"([{"logbook":"main","logbook_name":"Home","profile":")")) << reply.body();
    // main has rows in the list, yet it may not ask for them while another logbook is active.
    EXPECT_EQ(shell.answer("equipment_sources", R"({"logbook":"main"})"), "error: logbook changed; reopen this view");
}

TEST(LogbookCommands, ArgumentsAreReadInOrder) {
    LogbookShell shell;
    // The rows show which check wins. Deleting main without a name reports the missing key; with
    // the name "x" it reports that main is active, before the name is compared. A number given as
    // an id is refused by its type, not looked up.
    const struct {
        const char* command;
        const char* args;
        const char* answer;
    } cases[] = {
        {"switch_logbook", R"({"id":"main"})",
         "error: invalid args `logbook` for command `switch_logbook`: command switch_logbook missing required key "
         "logbook"},
        {"delete_logbook", R"({"logbook":"main","id":"main"})",
         "error: invalid args `name` for command `delete_logbook`: command delete_logbook missing required key name"},
        {"logbook_removal", R"({"logbook":"main","id":7})",
         "error: invalid args `id` for command `logbook_removal`: invalid type: integer `7`, expected a string"},
        {"switch_logbook", R"({"logbook":"main","id":"not-a-logbook"})", "error: unknown logbook"},
        {"delete_logbook", R"({"logbook":"main","id":"main","name":"x"})", "error: switch to another logbook first"},
    };
    for (const auto& c : cases) EXPECT_EQ(shell.answer(c.command, c.args), c.answer) << c.args;
}

}  // namespace
}  // namespace korvale::shell

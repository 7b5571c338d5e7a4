// The request commands over a real back end in a temporary data folder:
// the workspace check, the refusals before the request runs, the failure
// forms the page receives, and the change event.
#include <gtest/gtest.h>

#include <filesystem>

#include "logbooks/registry.hpp"
#include "platform/secure_storage.hpp"
#include "shell/backend.hpp"
#include "support.hpp"

namespace korvale::shell {
namespace {

namespace fs = std::filesystem;

using testing::BackendShell;

// The expectation is non-fatal, so a call that wrongly succeeds still returns its body and the
// caller's comparison shows what came back.
std::string failure_body(const Reply& r) {
    EXPECT_FALSE(r.ok);
    return r.body();
}

// All cases share one shell, on which no logbook is ever set up. A request that gets past the
// argument, workspace and path checks therefore ends at "device not initialized; run init", which
// shows how far it came.
TEST(RequestCommands, RefusalsAndFailuresReachThePageInTheirForms) {
    BackendShell shell;
    struct Case {
        const char* command;
        const char* args;
        // The exact JSON text of the failure. A plain message keeps its surrounding quotes, while
        // log_entry answers with an object that carries a completed flag.
        const char* answer;
    };
    // "Main" and "MAIN" are refused where "main" passes, so the workspace check compares names
    // case for case. The history row names the right logbook and no path, so it gets through to
    // the store and fails there.
    const Case cases[] = {
        {"desktop_request", R"({"request":{"command":"peers"}})",
         R"("invalid args `logbook` for command `desktop_request`: command desktop_request missing required key logbook")"},
        {"desktop_request", R"({"logbook":7,"request":{"command":"peers"}})",
         R"("invalid args `logbook` for command `desktop_request`: invalid type: integer `7`, expected a string")"},
        {"desktop_request", R"({"logbook":"main"})",
         R"("invalid args `request` for command `desktop_request`: command desktop_request missing required key request")"},
        {"desktop_request", R"({"logbook":"Main","request":{"command":"peers"}})",
         R"("logbook changed; reopen this view")"},
        {"desktop_request", R"({"logbook":"main","request":{"command":"export_adif","ids":[],"path":"/tmp/a.adi"}})",
         R"("Saving a file requires the system dialog.")"},
        {"desktop_request", R"({"logbook":"main","request":{"command":"import_adif","path":"/etc/passwd"}})",
         R"("Choose the file or folder again in the system dialog.")"},
        {"desktop_request",
         R"({"logbook":"main","request":{"command":"history","id":"00000000-0000-4000-8000-000000000001"}})",
         R"("device not initialized; run init")"},
        // A log entry that never reached its handler is not settled.
        {"desktop_request",
         R"({"logbook":"other","request":{"command":"log_entry","id":"00000000-0000-4000-8000-000000000001",)"
         R"("entry":{"call":"SP5ABC"}}})",
         R"({"completed":false,"message":"logbook changed; reopen this view"})"},
        {"mobile_request", R"({"logbook":"main","request":{"command":"peers"}})",
         R"("command is unavailable on mobile")"},
        {"mobile_request", R"({"logbook":"MAIN","request":{"command":"snapshot"}})",
         R"("logbook changed; reopen this view")"},
        // The field engine's store cannot open on a logbook never set up.
        {"field_request",
         R"({"logbook":"main","request":{"command":"resume","activation":"00000000-0000-4000-8000-000000000001"}})",
         R"("device not initialized; run init")"},
    };
    // The arguments are printed on a mismatch because several rows share a command and only the
    // arguments tell them apart.
    for (const auto& c : cases) EXPECT_EQ(failure_body(shell.call(c.command, c.args)), c.answer) << c.args;
}

// A folder where the logbook's file should be: the page hears what stands
// where, in the language it chose, and the folder stays.
TEST(RequestCommands, AStoreThatIsNotKorvalesIsNamedInThePagesLanguage) {
    BackendShell shell;
    // The back end is already running when the folder is put here, so the obstacle has to be
    // noticed by the request, not at start-up.
    const fs::path file = logbooks::logbook_folder(shell.data, "main") / "korvale.sqlite3";
    // The call also makes the missing parent folders. The subfolder leaves the obstacle non-empty,
    // and its survival is checked at the end.
    fs::create_directories(file / "photos");
    const std::string snapshot = R"({"logbook":"main","request":{"command":"snapshot"}})";
    ASSERT_TRUE(shell.call("set_language", R"({"english":true})").ok);
    EXPECT_EQ(shell.answer("desktop_request", snapshot),
              "error: " + file.string() +
                  " is a folder where the logbook's file should be. korvale leaves it as it is; move it elsewhere to "
                  "open or create the logbook.");
    // The same request on the same shell now has to answer in Polish, so the text must be chosen
    // when the failure is reported and not kept from the first answer.
    ASSERT_TRUE(shell.call("set_language", R"({"english":false})").ok);
    EXPECT_EQ(shell.answer("desktop_request", snapshot),
              "error: W miejscu pliku dziennika " + file.string() +
                  " jest folder. korvale go nie zmienia; przenieś go gdzie indziej, aby otworzyć albo założyć "
                  "dziennik.");
    // Looking for the inner folder proves more than looking for the outer one: a folder deleted
    // and made anew under the same name would fail here.
    EXPECT_TRUE(fs::is_directory(file / "photos"));
}

TEST(RequestCommands, AChangingRequestTellsThePageEvenWhenItFails) {
    BackendShell shell;
    // The subscription comes first, so that an empty delivery list after the next call means no
    // event was sent, not that nobody was listening.
    ASSERT_TRUE(shell.call("plugin:event|listen", R"({"event":"korvale-changed","handler":3})").ok);
    // history only reads. It fails because no logbook is set up, and a failed read must not
    // announce a change.
    EXPECT_FALSE(shell
                     .call("desktop_request", R"({"logbook":"main","request":{"command":"history",)"
                                              R"("id":"00000000-0000-4000-8000-000000000001"}})")
                     .ok);
    {
        // Deliveries are appended under this mutex. The block releases it before the next call,
        // because that call waits for its answer while the event callback needs the same lock;
        // holding it across the call could hang the test.
        std::lock_guard lock(shell.mutex);
        EXPECT_TRUE(shell.delivered.empty());
    }
    // sync fails on this logbook as well, but it belongs to the requests that may change
    // something, so the page is told regardless of the outcome.
    EXPECT_FALSE(shell.call("desktop_request", R"({"logbook":"main","request":{"command":"sync"}})").ok);
    std::lock_guard lock(shell.mutex);
    // The list is read right after the answer arrived, so the event has to be delivered before the
    // reply. The check is fatal because the next line reads the first element.
    ASSERT_EQ(shell.delivered.size(), 1u);
    EXPECT_EQ(shell.delivered[0].message.event, "korvale-changed");
}

TEST(RequestCommands, ADataFolderWhosePathIsNotUtf8IsRefusedAtStartUp) {
    // The plain Shell is used because BackendShell would already run the set-up in its
    // constructor, over a valid folder of its own.
    testing::Shell shell;
    // The byte 0xFF cannot occur anywhere in UTF-8 text, so this path is invalid whatever the
    // temporary folder is called.
    const fs::path odd = fs::temp_directory_path() / std::string("korvale-\xff");
    try {
        desktop_setup(odd, shell.events,
                      platform::make_identity_store(std::make_shared<platform::MemoryCredentialBackend>()));
        FAIL() << "the folder was accepted";
    } catch (const Error& e) {
        EXPECT_NE(e.message().find("is not a valid UTF-8 path"), std::string::npos) << e.message();
    }
    // The refusal has to come before the folder is created, so nothing is left on the disk.
    EXPECT_FALSE(fs::exists(odd));
}

}  // namespace
}  // namespace korvale::shell

/*
 * Calls commands by name with JSON arguments, without a server or a window, and checks the exact
 * reply and the side effects. The Shell fixture holds the table, the pool, the hub and a launcher
 * that records what would be opened, so a refusal can be shown to have done nothing. Commands
 * either answer directly or run as tasks on the pool, and a task that throws or is dropped still
 * has to give one reply. The later tests take the parts underneath on their own: the event hub
 * under threads, ReplyOnce, and the bytes of a reply. Several tests set the process-wide message
 * language, which decides the text of bilingual failures.
 */
#include <gtest/gtest.h>
#include <chrono>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support.hpp"

namespace korvale::shell {
namespace {

using testing::Shell;

// Gives a string failure without its JSON quotes, so tests can compare plain text; any other value
// comes back as the written JSON. It uses EXPECT because gtest's ASSERT macros cannot be used in a
// function that returns a value, so a reply that wrongly succeeded still yields its body for the
// comparison.
std::string failure_text(const Reply& r) {
    EXPECT_FALSE(r.ok);
    return r.value.is_string() ? r.value.as_string() : r.body();
}

TEST(CommandTable, UnknownNamesAnswerNotFound) {
    Shell shell;
    // Names are compared byte for byte; commands a table was not given are
    // unknown too.
    for (std::string name : {"Open_site", "open_site ", "desktop_request", "", "plugin:window|close"}) {
        // The name is echoed exactly as sent, trailing space included. For the empty name the text
        // has two spaces in a row: "Command  not found".
        EXPECT_EQ(failure_text(shell.call(name)), "Command " + name + " not found") << name;
    }
    // "Open_site" and "open_site " come close to a real opener, so this makes sure that neither
    // was taken for it.
    EXPECT_TRUE(shell.launcher.opened.empty());
}

TEST(CommandTable, SetLanguageStoresTheFlag) {
    Shell shell;
    // The extra key `logbook` is ignored; a command reads just the keys it declares.
    Reply r = shell.call("set_language", R"({"english":true,"logbook":"ignored"})");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.body(), "null");
    EXPECT_TRUE(english());
    // A later bilingual failure follows the flag.
    EXPECT_EQ(failure_text(shell.call("open_profile_page", R"({"provider":"x","call":"SP1ABC"})")),
              "Unknown callsign directory.");
    EXPECT_TRUE(shell.call("set_language", R"({"english":false})").ok);
    EXPECT_FALSE(english());
    EXPECT_EQ(failure_text(shell.call("open_profile_page", R"({"provider":"x","call":"SP1ABC"})")),
              "Nieznany katalog znaków.");
}

TEST(CommandTable, ArgumentFailuresLeaveTheFlagAlone) {
    struct Case {
        const char* args;
        std::string expected;
    };
    const std::string prefix = "invalid args `english` for command `set_language`: ";
    // An array has no keys, so "[]" and "[true]" fail like an empty object, and `English` is a
    // different key from `english`. Nothing is converted to a boolean: "true", 1 and 1.0 are each
    // refused with a text that names the type found.
    const std::vector<Case> cases = {
        {"{}", prefix + "command set_language missing required key english"},
        {"[]", prefix + "command set_language missing required key english"},
        {"[true]", prefix + "command set_language missing required key english"},
        {R"({"English":true})", prefix + "command set_language missing required key english"},
        {R"({"english":"true"})", prefix + "invalid type: string \"true\", expected a boolean"},
        {R"({"english":1})", prefix + "invalid type: integer `1`, expected a boolean"},
        {R"({"english":1.0})", prefix + "invalid type: floating point `1.0`, expected a boolean"},
        {R"({"english":null})", prefix + "invalid type: null, expected a boolean"},
        {R"({"english":[true]})", prefix + "invalid type: sequence, expected a boolean"},
        {R"({"english":{}})", prefix + "invalid type: map, expected a boolean"},
    };
    Shell shell;
    // Starting from English makes a wrong store visible: a failed call that fell back to false
    // would turn the flag off.
    set_message_language(1);
    for (const auto& c : cases) {
        EXPECT_EQ(failure_text(shell.call("set_language", c.args)), c.expected) << c.args;
        EXPECT_TRUE(english()) << c.args;
    }
}

// Each argument is read by the JSON reader of its type, in the order the
// command declares them; the first failure is the answer.
TEST(CommandTable, ArgumentsAreReadInOrderByTheirTypes) {
    struct Case {
        const char* command;
        const char* args;
        std::string expected;
    };
    const std::string listen = "for command `plugin:event|listen`: ";
    const std::string theme = "invalid args `value` for command `plugin:window|set_theme`: ";
    // In the second row both arguments are bad, 5 for `event` and -1 for `handler`, and only
    // `event` is reported because it is read first. 4294967296 is one more than the largest u32,
    // 4294967295. The key is `eventId`, so `event_id` counts as missing. In the last row "wwff" is
    // fine and "POTA" is not, and that one item fails the whole list.
    const std::vector<Case> cases = {
        {"plugin:event|listen", R"({"handler":1})",
         "invalid args `event` " + listen + "command plugin:event|listen missing required key event"},
        {"plugin:event|listen", R"({"event":5,"handler":-1})",
         "invalid args `event` " + listen + "invalid type: integer `5`, expected a string"},
        {"plugin:event|listen", R"({"event":"korvale-changed"})",
         "invalid args `handler` " + listen + "command plugin:event|listen missing required key handler"},
        {"plugin:event|listen", R"({"event":"korvale-changed","handler":-1})",
         "invalid args `handler` " + listen + "invalid value: integer `-1`, expected u32"},
        {"plugin:event|listen", R"({"event":"korvale-changed","handler":4294967296})",
         "invalid args `handler` " + listen + "invalid value: integer `4294967296`, expected u32"},
        {"plugin:event|listen", R"({"event":"korvale-changed","handler":1.0})",
         "invalid args `handler` " + listen + "invalid type: floating point `1.0`, expected u32"},
        {"plugin:event|listen", R"({"event":"korvale-changed","handler":"7"})",
         "invalid args `handler` " + listen + "invalid type: string \"7\", expected u32"},
        {"plugin:event|unlisten", R"({"event":"korvale-changed","eventId":null})",
         "invalid args `eventId` for command `plugin:event|unlisten`: invalid type: null, expected u32"},
        {"plugin:event|unlisten", R"({"event":"korvale-changed","event_id":1})",
         "invalid args `eventId` for command `plugin:event|unlisten`: command plugin:event|unlisten missing "
         "required key eventId"},
        {"plugin:window|set_theme", R"({"label":"main"})",
         theme + "command plugin:window|set_theme missing required key value"},
        {"plugin:window|set_theme", R"({"label":"main","value":"blue"})",
         theme + "unknown variant `blue`, expected `light` or `dark`"},
        {"plugin:window|set_theme", R"({"label":"main","value":"Dark"})",
         theme + "unknown variant `Dark`, expected `light` or `dark`"},
        {"plugin:window|set_theme", R"({"label":"main","value":5})",
         theme + "invalid type: integer `5`, expected string or map"},
        {"heard", "{}", "invalid args `sources` for command `heard`: command heard missing required key sources"},
        {"heard", R"({"sources":"pota"})",
         "invalid args `sources` for command `heard`: invalid type: string \"pota\", expected a sequence"},
        {"heard", R"({"sources":["wwff","POTA"]})",
         "invalid args `sources` for command `heard`: unknown variant `POTA`, expected `pota` or `wwff`"},
    };
    Shell shell;
    for (const auto& c : cases) {
        EXPECT_EQ(failure_text(shell.call(c.command, c.args)), c.expected) << c.command << " " << c.args;
    }
    // One Shell served all the rows, so these two checks cover them together: no failed call
    // registered a listener or changed the theme.
    EXPECT_EQ(shell.events.listener_count(), 0u);
    EXPECT_TRUE(shell.themes.empty());
}

TEST(CommandTable, HeardWithoutSourcesAnswersAnEmptyListInFieldOrder) {
    Shell shell;
    // Whole seconds, the unit in which `at` is compared below; taken before the call, so the
    // answer cannot be earlier unless the clock is set back.
    const auto before =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const Reply r = shell.call("heard", R"({"sources":[]})");
    ASSERT_TRUE(r.ok) << r.body();
    const std::string body = r.body();
    ASSERT_TRUE(body.starts_with(R"({"spots":[],"failed":[],"at":)")) << body;
    // `at` is the last member, so the last colon stands right before its number, and stoll stops
    // at the closing brace: from "1700000000}" it reads 1700000000.
    EXPECT_GE(std::stoll(body.substr(body.rfind(':') + 1)), before);
}

TEST(CommandTable, OpenersHandTheirTargetToTheSystem) {
    struct Case {
        std::string command;
        const char* args;
        bool english;
        std::string target;
    };
    // The page opened depends on the language, down to the fragment after the #. The callsign is
    // trimmed and put in upper case while its slash is kept, so "  sp1abc/p \n" becomes SP1ABC/P.
    // In the mail subject the space is written as %20.
    const std::vector<Case> cases = {
        {"open_site", "{}", true, "https://site.example/en.html"},
        {"open_site", "{}", false, "https://site.example/"},
        {"open_download_page", "{}", true, "https://site.example/en.html#download"},
        {"open_download_page", "{}", false, "https://site.example/#pobierz"},
        {"open_map_copyright", "{}", false, "https://osm.example/copyright"},
        {"open_support", "{}", true, "https://support.example/give"},
        {"open_mail", "{}", true, "mailto:help@site.example?subject=korvale%200.48.1"},
        {"open_profile_page", R"({"provider":"qrz.com","call":"  sp1abc/p \n"})", true,
         "https://qrz.example/db/SP1ABC/P"},
        {"open_profile_page", R"({"provider":"hamqth.com","call":"sp5abc/p"})", false,
         "https://hamqth.example/SP5ABC/P"},
    };
    for (const auto& c : cases) {
        // A new Shell for each row, so `opened` holds the target of this call and nothing from the
        // row before.
        Shell shell;
        set_message_language(c.english ? 1 : 0);
        Reply r = shell.call(c.command, c.args);
        ASSERT_TRUE(r.ok) << c.command << " " << r.body();
        EXPECT_TRUE(r.value.is_null());
        // Comparing the whole list also catches a command that opens its target twice.
        EXPECT_EQ(shell.launcher.opened, std::vector<std::string>{c.target}) << c.command;
    }
}

TEST(CommandTable, OpenerRefusalsOpenNothing) {
    struct Case {
        std::string command;
        std::string args;
        std::string expected;
    };
    const std::string missing_call =
        "invalid args `call` for command `open_profile_page`: command open_profile_page missing required key call";
    // A callsign that is too long, blank or has a hyphen gets the same text as an unknown
    // provider. With both keys missing, `provider` is named because it is read first. An
    // `invitation` of the wrong type fails as an argument, before its content is looked at.
    const std::vector<Case> cases = {
        {"open_profile_page", R"({"provider":"qrz.com","call":")" + std::string(21, 'A') + "\"}",
         "Unknown callsign directory."},
        {"open_profile_page", R"({"provider":"qrz.com","call":"  "})", "Unknown callsign directory."},
        {"open_profile_page", R"({"provider":"qrz.com","call":"SP-1ABC"})", "Unknown callsign directory."},
        {"open_profile_page", R"({"provider":"qrz.com + hamqth.com","call":"SP1ABC"})", "Unknown callsign directory."},
        {"open_profile_page", R"({"provider":"qrz.com"})", missing_call},
        {"open_profile_page", "{}",
         "invalid args `provider` for command `open_profile_page`: command open_profile_page missing required key provider"},
        {"open_invite_mail", R"({"invitation":"p2p:@@@","logbook":"Home"})", "This is not a korvale invitation."},
        {"open_invite_mail", R"({"invitation":"https://x.example","logbook":"Home"})",
         "This is not a korvale invitation."},
        {"open_invite_mail", R"({"invitation":5,"logbook":"Home"})",
         "invalid args `invitation` for command `open_invite_mail`: invalid type: integer `5`, expected a string"},
    };
    for (const auto& c : cases) {
        Shell shell;
        set_message_language(1);
        EXPECT_EQ(failure_text(shell.call(c.command, c.args)), c.expected) << c.args;
        EXPECT_TRUE(shell.launcher.opened.empty());
    }
}

TEST(CommandTable, AFailedProgramStartIsTheAnswer) {
    Shell shell;
    // Makes the fake launcher fail as if the program could not be started. The system's own text
    // must reach the page unchanged, without a translation or a prefix.
    shell.launcher.fail = true;
    EXPECT_EQ(failure_text(shell.call("open_site")), "xdg-open: No such file or directory");
}

TEST(CommandTable, TaskBodiesRunOnThePoolAndAnswerOnce) {
    Shell shell;
    const auto main_thread = std::this_thread::get_id();
    // The body notes the thread it runs on; an expectation that fails there still counts against
    // this test. call() returns once the task's reply is in, so the checks below need no waiting.
    shell.table.add(
        {"logbooks", Runs::task,
         [main_thread](const Call&, Services&) -> json::Value {
             EXPECT_NE(std::this_thread::get_id(), main_thread);
             return json::Value::object({{"zeta", 1}, {"alpha", json::Value::object({{"b", 2}, {"a", 1}})}});
         },
         std::nullopt});
    Reply ok = shell.call("logbooks");
    ASSERT_TRUE(ok.ok);
    // Compact, members as the body gave them.
    EXPECT_EQ(ok.body(), R"({"zeta":1,"alpha":{"b":2,"a":1}})");

    constexpr Message interrupted{"Operacja backendu została przerwana.", "The backend operation was interrupted."};
    // One command with three ways to fail, chosen by the keys in the arguments: an Error with a
    // cause beneath it, a FailureValue that carries JSON, and a plain standard exception.
    shell.table.add({"desktop_request", Runs::task,
                     [](const Call& c, Services&) -> json::Value {
                         if (c.args.find("fail")) throw Error("logbook changed; reopen this view", Error("cause"));
                         if (c.args.find("entry"))
                             throw FailureValue{json::Value::object({{"completed", true}, {"message", "refused"}})};
                         throw std::runtime_error("boom");
                     },
                     interrupted});
    // An Error answers its top message alone; anything else is the
    // interrupted text, in the language of the moment it answers.
    EXPECT_EQ(failure_text(shell.call("desktop_request", R"({"fail":true})")), "logbook changed; reopen this view");
    Reply entry = shell.call("desktop_request", R"({"entry":true})");
    EXPECT_FALSE(entry.ok);
    // A FailureValue is sent as the object it holds, not as a text, but the reply still counts as
    // failed.
    EXPECT_EQ(entry.body(), R"({"completed":true,"message":"refused"})");
    // "boom" does not reach the page. The third argument of the definition replaces the text of an
    // exception that is not one of the program's own.
    EXPECT_EQ(failure_text(shell.call("desktop_request")), "Operacja backendu została przerwana.");
    set_message_language(1);
    // The same registered command now answers in English, so the text is picked when the failure
    // is answered, not when the command is added.
    EXPECT_EQ(failure_text(shell.call("desktop_request")), "The backend operation was interrupted.");
}

// A pool that is shutting down drops new tasks unrun; the page's call is
// answered all the same, instead of waiting for ever.
TEST(CommandTable, ATaskThatNeverRunsIsStillAnswered) {
    Shell shell;
    std::atomic<bool> ran{false};
    shell.table.add({"logbooks", Runs::task,
                     [&ran](const Call&, Services&) -> json::Value {
                         ran = true;
                         return nullptr;
                     },
                     std::nullopt});
    // Stopping the pool before the call makes the drop certain; afterwards it would be a race with
    // the worker.
    shell.pool.shutdown();
    EXPECT_EQ(failure_text(shell.call("logbooks")), kNoAnswer);
    EXPECT_FALSE(ran.load());
}

TEST(CommandTable, GrantHoldsTheWindowsCommands) {
    auto granted = granted_commands();
    // An ASSERT, because the next check steps 32 places from the start and needs that many
    // entries. The last three entries are not part of the sorted run.
    ASSERT_EQ(granted.size(), 35u);
    EXPECT_TRUE(std::is_sorted(granted.begin(), granted.begin() + 32));
    // The permission is the command name with underscores turned into hyphens, after "allow-" or
    // "deny-".
    EXPECT_EQ(permission_name("pick_backup_folder", true), "allow-pick-backup-folder");
    EXPECT_EQ(permission_name("desktop_request", false), "deny-desktop-request");
    Shell shell;
    // add() throws for a name it does not take, so the mistake shows at registration and not as a
    // call that fails later. A test that adds its own body has to use a name that add() accepts.
    EXPECT_THROW(shell.table.add({"plugin:dialog|open", Runs::task,
                                  [](const Call&, Services&) { return json::Value(); }, std::nullopt}),
                 Error);
    for (auto name : {"set_language", "open_site", "open_download_page", "open_map_copyright", "open_support",
                      "open_mail", "open_invite_mail", "open_profile_page", "plugin:event|listen",
                      "plugin:event|unlisten", "plugin:window|set_theme"}) {
        EXPECT_TRUE(shell.table.has(name)) << name;
    }
}

TEST(CommandTable, EventsReachListenersUntilTheyLeave) {
    Shell shell;
    // The two listeners differ in event, handler and client: this call uses the default client
    // "page", the next one names "other-page". Each emit below must therefore reach exactly one of
    // them.
    Reply first =
        shell.call("plugin:event|listen", R"({"event":"korvale-changed","target":{"kind":"Any"},"handler":7})");
    Reply other = shell.call("plugin:event|listen", R"({"event":"korvale-progress","handler":8})", "other-page");
    ASSERT_TRUE(first.ok && other.ok);

    shell.events.emit("korvale-changed", nullptr);
    shell.events.emit("korvale-progress", json::parse_value(R"({"stage":"sign","done":3,"total":10})"));
    ASSERT_EQ(shell.delivered.size(), 2u);
    EXPECT_EQ(shell.delivered[0].client, "page");
    EXPECT_EQ(shell.delivered[0].handler, 7u);
    // The number that listen answers is the id put into every message for that listener, and the
    // one unlisten expects back.
    EXPECT_EQ(shell.delivered[0].message.id, first.value.as_u64());
    EXPECT_EQ(shell.delivered[1].client, "other-page");
    // Given a delivery, page_json writes the handler first; given just the message, as below, it
    // leaves the handler out. The payload's members are sorted by name, unlike those of a
    // command's reply.
    EXPECT_EQ(page_json(shell.delivered[1]), "{\"handler\":8,\"event\":\"korvale-progress\",\"id\":" + other.body() +
                                                 R"(,"payload":{"done":3,"stage":"sign","total":10}})");
    EXPECT_EQ(page_json(shell.delivered[0].message),
              R"({"event":"korvale-changed","id":)" + first.body() + R"(,"payload":null})");

    // Another page's id does not remove this page's listener.
    const std::string leave = R"({"event":"korvale-changed","eventId":)" + first.body() + "}";
    EXPECT_TRUE(shell.call("plugin:event|unlisten", leave, "other-page").ok);
    shell.events.emit("korvale-changed", nullptr);
    // Two deliveries before and one more now: the call from the other page answered success but
    // left the listener in place.
    EXPECT_EQ(shell.delivered.size(), 3u);
    EXPECT_TRUE(shell.call("plugin:event|unlisten", leave).ok);
    shell.events.emit("korvale-changed", nullptr);
    // Still three, since the listener's own page has now removed it.
    EXPECT_EQ(shell.delivered.size(), 3u);

    // The remaining listener belongs to "other-page"; forgetting the client drops it without an
    // unlisten call, as when a page goes away.
    shell.events.forget_client("other-page");
    EXPECT_EQ(shell.events.listener_count(), 0u);
    EXPECT_FALSE(shell.call("plugin:event|listen", R"({"event":"korvale-changed","handler":-1})").ok);
}

TEST(CommandTable, MenuEmitsAboutOnlyForItsOwnId) {
    Shell shell;
    // The listener is there before the wrong ids are tried, so an empty list means that nothing
    // was emitted, not that nobody was listening.
    shell.call("plugin:event|listen", R"({"event":"korvale-about","handler":1})");
    for (auto id : {"About", "about ", "", "quit"}) menu_event(shell.events, id);
    EXPECT_TRUE(shell.delivered.empty());
    menu_event(shell.events, "about");
    ASSERT_EQ(shell.delivered.size(), 1u);
    EXPECT_TRUE(shell.delivered[0].message.payload.is_null());
}

TEST(CommandTable, WindowThemeFollowsThePage) {
    Shell shell;
    EXPECT_TRUE(shell.call("plugin:window|set_theme", R"({"label":"main","value":"dark"})").ok);
    EXPECT_TRUE(shell.call("plugin:window|set_theme", R"({"label":"main","value":null})").ok);
    EXPECT_TRUE(shell.call("plugin:window|set_theme", R"({"value":"light"})").ok);
    EXPECT_FALSE(shell.call("plugin:window|set_theme", R"({"label":"main","value":"blue"})").ok);
    // Three entries for four calls: the refused "blue" never reached the window. A null value
    // arrives as an empty optional, and the call without a label is accepted too.
    EXPECT_EQ(shell.themes, (std::vector<std::optional<std::string>>{"dark", std::nullopt, "light"}));
}

// This process's resident memory in KiB.
[[maybe_unused]] std::size_t resident_kib() {
    // The file has one field per line, such as "VmRSS:     5120 kB". The name takes six
    // characters; stoul skips the blanks after it and stops before the unit.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:")) return std::stoul(line.substr(6));
    // Where the field cannot be read, the comparison in the test below becomes 32768 < 0, so that
    // test fails rather than passing without a measurement.
    return 0;
}

TEST(Reply, AWrittenLargeReplyGivesTheFreedHeapBack) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps freed blocks in its quarantine";
#else
    // What a large request leaves behind: 48 MiB of small blocks, freed
    // below one that is still held, so the heap cannot simply shrink.
    auto blocks = std::make_unique<std::vector<std::unique_ptr<char[]>>>();
    // 196608 blocks of 256 bytes are 50331648 bytes, which is 48 MiB.
    for (int i = 0; i < 196'608; ++i) blocks->push_back(std::make_unique<char[]>(256));
    const auto held = std::make_unique<char[]>(256);
    blocks.reset();
    // Measured after the blocks are freed but while their pages still count as resident, which is
    // what the reply has to bring down.
    const std::size_t freed = resident_kib();
    // Takes ownership of the string and deletes it, so there is no delete here.
    free_written_reply(new std::string(std::size_t{2} << 20, 'x'));
    // At least 32 MiB of the 48 must be gone. The margin is added on the left instead of
    // subtracted on the right, because these are unsigned numbers and a small reading would wrap
    // to a huge one.
    EXPECT_LT(resident_kib() + 32 * 1024, freed);
#endif
}

}  // namespace
}  // namespace korvale::shell

namespace korvale::shell {
namespace {

// Emitters on other threads run while the page subscribes and leaves; each
// delivery is a copy taken under the hub's lock.
TEST(EventHub, EmitsFromAnyThreadWhileListenersChange) {
    // Atomic, because the hub runs the callback on whichever thread emits, and four of them emit
    // at once.
    std::atomic<int> delivered{0};
    EventHub hub([&](Delivery d) {
        EXPECT_EQ(d.message.event, "korvale-changed");
        ++delivered;
    });
    std::vector<std::thread> emitters;
    for (int t = 0; t < 4; ++t) {
        emitters.emplace_back([&] {
            for (int i = 0; i < 500; ++i) hub.emit("korvale-changed", nullptr);
        });
    }
    for (int i = 0; i < 500; ++i) {
        auto id = hub.listen("page", "korvale-changed", 1);
        hub.unlisten("page", "korvale-changed", id);
    }
    auto kept = hub.listen("page", "korvale-changed", 2);
    // All emitters are finished before the last emit, and `kept` is still listening. That one
    // delivery is certain; how many of the 2000 earlier emits met a listener is up to timing, so
    // the check asks for at least one.
    for (auto& t : emitters) t.join();
    hub.emit("korvale-changed", nullptr);
    EXPECT_GE(delivered.load(), 1);
    hub.unlisten("page", "korvale-changed", kept);
    EXPECT_EQ(hub.listener_count(), 0u);
}

}  // namespace
}  // namespace korvale::shell

namespace korvale::shell {
namespace {

TEST(ReplyOnce, TheFirstReplyIsTheOnlyAnswer) {
    std::vector<std::string> answers;
    {
        ReplyOnce once([&](Reply r) { answers.push_back(r.body()); });
        // Copies share one answer. The copy replies first, so the original's "late" and the copy's
        // own second reply are both dropped.
        const ReplyOnce copy = once;
        copy(Reply::success(1));
        once(Reply::failure_text("late"));
        copy(Reply::success(3));
    }
    // Checked after the scope has closed, so it also shows that the destructors add no second
    // answer once a reply was given.
    EXPECT_EQ(answers, std::vector<std::string>{"1"});
}

TEST(ReplyOnce, TheLastCopyAnswersWhenNoReplyCame) {
    std::vector<std::string> answers;
    // Declared outside the block, so the original can go while the thread still holds its copy.
    // Either may be the last to go, and that one gives the answer.
    std::thread other;
    {
        ReplyOnce once([&](Reply r) {
            EXPECT_FALSE(r.ok);
            answers.push_back(r.body());
        });
        other = std::thread([copy = once] { (void)copy; });
    }
    // The answer may be written on the other thread, so the list must not be read before the join.
    other.join();
    EXPECT_EQ(answers, std::vector<std::string>{"\"the command ended without an answer\""});

    // An answer function that throws as the last copy goes stops there.
    {
        // With no reply given, the answer function runs from a destructor. An exception that left
        // it would end the process, so reaching the end of the test is the check.
        ReplyOnce failing([](Reply) { throw std::runtime_error("the page is gone"); });
    }
}

TEST(Reply, BodiesAreValidUtf8ForThePage) {
    // The byte 0xFF cannot occur in UTF-8 and is replaced by U+FFFD, the bytes EF BF BD. The
    // number 1.0 keeps its fraction and does not turn into 1.
    EXPECT_EQ(Reply::success(json::Value::object({{"name", "Ho\xffme"}, {"n", 1.0}})).body(),
              "{\"name\":\"Ho\xEF\xBF\xBDme\",\"n\":1.0}");
    // Raw replies are not text and pass through untouched. The length 2 is given because the
    // second byte is zero and would otherwise end the string.
    EXPECT_EQ(Reply::raw(std::string("\xff\x00", 2)).body(), std::string("\xff\x00", 2));
    EXPECT_EQ(Reply::failure_text("a \"quoted\"\ntext").body(), R"("a \"quoted\"\ntext")");
}

}  // namespace
}  // namespace korvale::shell

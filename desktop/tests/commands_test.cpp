#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "support.hpp"

namespace korvale::shell {
namespace {

using testing::Shell;

std::string failure_text(const Reply& r) {
    EXPECT_FALSE(r.ok);
    return r.value.is_string() ? r.value.get<std::string>() : r.value.dump();
}

TEST(CommandTable, UnknownNamesAnswerNotFound) {
    Shell shell;
    // Names are compared byte for byte; commands whose back end does not
    // exist yet are unknown too.
    for (std::string name : {"Open_site", "open_site ", "desktop_request", "", "plugin:window|close"}) {
        EXPECT_EQ(failure_text(shell.call(name)), "Command " + name + " not found") << name;
    }
    EXPECT_TRUE(shell.launcher.opened.empty());
}

TEST(CommandTable, SetLanguageStoresTheFlag) {
    Shell shell;
    Reply r = shell.call("set_language", {{"english", true}, {"logbook", "ignored"}});
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.body(), "null");
    EXPECT_TRUE(english());
    // A later bilingual failure follows the flag.
    EXPECT_EQ(failure_text(shell.call("open_profile_page", {{"provider", "x"}, {"call", "SP1ABC"}})),
              "Unknown callsign directory.");
    EXPECT_TRUE(shell.call("set_language", {{"english", false}}).ok);
    EXPECT_FALSE(english());
    EXPECT_EQ(failure_text(shell.call("open_profile_page", {{"provider", "x"}, {"call", "SP1ABC"}})),
              "Nieznany katalog znaków.");
}

TEST(CommandTable, ArgumentFailuresLeaveTheFlagAlone) {
    struct Case {
        Json args;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {Json::object(), "invalid args `english` for command `set_language`: command set_language missing required key english"},
        {{{"english", "true"}}, "invalid args `english` for command `set_language`: invalid type: string \"true\", expected a boolean"},
        {{{"english", 1}}, "invalid args `english` for command `set_language`: invalid type: integer `1`, expected a boolean"},
        {{{"english", nullptr}}, "invalid args `english` for command `set_language`: invalid type: null, expected a boolean"},
        {Json::array(), "invalid args `english` for command `set_language`: command set_language missing required key english"},
    };
    Shell shell;
    set_message_language(1);
    for (const auto& c : cases) {
        EXPECT_EQ(failure_text(shell.call("set_language", c.args)), c.expected) << c.args.dump();
        EXPECT_TRUE(english()) << c.args.dump();
    }
}

TEST(CommandTable, OpenersHandTheirTargetToTheSystem) {
    struct Case {
        std::string command;
        Json args;
        bool english;
        std::string target;
    };
    const std::vector<Case> cases = {
        {"open_site", {}, true, "https://site.example/en.html"},
        {"open_site", {}, false, "https://site.example/"},
        {"open_download_page", {}, true, "https://site.example/en.html#download"},
        {"open_download_page", {}, false, "https://site.example/#pobierz"},
        {"open_map_copyright", {}, false, "https://osm.example/copyright"},
        {"open_support", {}, true, "https://support.example/give"},
        {"open_mail", {}, true, "mailto:help@site.example?subject=korvale%200.48.1"},
        {"open_profile_page", {{"provider", "qrz.com"}, {"call", "  sp1abc/p \n"}}, true, "https://qrz.example/db/SP1ABC/P"},
        {"open_profile_page", {{"provider", "hamqth.com"}, {"call", "sp5abc/p"}}, false, "https://hamqth.example/SP5ABC/P"},
    };
    for (const auto& c : cases) {
        Shell shell;
        set_message_language(c.english ? 1 : 0);
        Reply r = shell.call(c.command, c.args.is_null() ? Json::object() : c.args);
        ASSERT_TRUE(r.ok) << c.command << " " << r.body();
        EXPECT_TRUE(r.value.is_null());
        EXPECT_EQ(shell.launcher.opened, std::vector<std::string>{c.target}) << c.command;
    }
}

TEST(CommandTable, OpenerRefusalsOpenNothing) {
    struct Case {
        std::string command;
        Json args;
        std::string expected;
    };
    const std::string missing_call =
        "invalid args `call` for command `open_profile_page`: command open_profile_page missing required key call";
    const std::vector<Case> cases = {
        {"open_profile_page", {{"provider", "qrz.com"}, {"call", std::string(21, 'A')}}, "Unknown callsign directory."},
        {"open_profile_page", {{"provider", "qrz.com"}, {"call", "  "}}, "Unknown callsign directory."},
        {"open_profile_page", {{"provider", "qrz.com"}, {"call", "SP-1ABC"}}, "Unknown callsign directory."},
        {"open_profile_page", {{"provider", "qrz.com + hamqth.com"}, {"call", "SP1ABC"}}, "Unknown callsign directory."},
        {"open_profile_page", {{"provider", "qrz.com"}}, missing_call},
        {"open_profile_page", Json::object(),
         "invalid args `provider` for command `open_profile_page`: command open_profile_page missing required key provider"},
        {"open_invite_mail", {{"invitation", "p2p:@@@"}, {"logbook", "Home"}}, "This is not a korvale invitation."},
        {"open_invite_mail", {{"invitation", "https://x.example"}, {"logbook", "Home"}}, "This is not a korvale invitation."},
        {"open_invite_mail", {{"invitation", 5}, {"logbook", "Home"}},
         "invalid args `invitation` for command `open_invite_mail`: invalid type: integer `5`, expected a string"},
    };
    for (const auto& c : cases) {
        Shell shell;
        set_message_language(1);
        EXPECT_EQ(failure_text(shell.call(c.command, c.args)), c.expected) << c.args.dump();
        EXPECT_TRUE(shell.launcher.opened.empty());
    }
}

TEST(CommandTable, AFailedProgramStartIsTheAnswer) {
    Shell shell;
    shell.launcher.fail = true;
    EXPECT_EQ(failure_text(shell.call("open_site")), "xdg-open: No such file or directory");
}

TEST(CommandTable, TaskBodiesRunOnThePoolAndAnswerOnce) {
    Shell shell;
    const auto main_thread = std::this_thread::get_id();
    shell.table.add({"logbooks", Runs::task, [main_thread](const Call&, Services&) -> Json {
                         EXPECT_NE(std::this_thread::get_id(), main_thread);
                         return Json{{"zeta", 1}, {"alpha", {{"b", 2}, {"a", 1}}}};
                     }, std::nullopt});
    Reply ok = shell.call("logbooks");
    ASSERT_TRUE(ok.ok);
    EXPECT_EQ(ok.body(), R"({"alpha":{"a":1,"b":2},"zeta":1})");

    constexpr Message interrupted{"Operacja backendu została przerwana.", "The backend operation was interrupted."};
    shell.table.add({"desktop_request", Runs::task, [](const Call& c, Services&) -> Json {
                         if (c.args.contains("fail")) throw Error("logbook changed; reopen this view", Error("cause"));
                         if (c.args.contains("entry")) throw FailureValue{{{"completed", true}, {"message", "refused"}}};
                         throw std::runtime_error("boom");
                     }, interrupted});
    // An Error answers its top message alone; anything else is the
    // interrupted text, in the language of the moment it answers.
    EXPECT_EQ(failure_text(shell.call("desktop_request", {{"fail", true}})), "logbook changed; reopen this view");
    Reply entry = shell.call("desktop_request", {{"entry", true}});
    EXPECT_FALSE(entry.ok);
    EXPECT_EQ(entry.body(), R"({"completed":true,"message":"refused"})");
    EXPECT_EQ(failure_text(shell.call("desktop_request")), "Operacja backendu została przerwana.");
    set_message_language(1);
    EXPECT_EQ(failure_text(shell.call("desktop_request")), "The backend operation was interrupted.");
}

TEST(CommandTable, GrantHoldsTheWindowsCommands) {
    auto granted = granted_commands();
    ASSERT_EQ(granted.size(), 35u);
    EXPECT_TRUE(std::is_sorted(granted.begin(), granted.begin() + 32));
    EXPECT_EQ(permission_name("pick_backup_folder", true), "allow-pick-backup-folder");
    EXPECT_EQ(permission_name("desktop_request", false), "deny-desktop-request");
    Shell shell;
    EXPECT_THROW(shell.table.add({"plugin:dialog|open", Runs::task, [](const Call&, Services&) { return Json(); },
                                  std::nullopt}),
                 Error);
    for (auto name : {"set_language", "open_site", "open_download_page", "open_map_copyright", "open_support",
                      "open_mail", "open_invite_mail", "open_profile_page", "plugin:event|listen",
                      "plugin:event|unlisten", "plugin:window|set_theme"}) {
        EXPECT_TRUE(shell.table.has(name)) << name;
    }
}

TEST(CommandTable, EventsReachListenersUntilTheyLeave) {
    Shell shell;
    Reply first = shell.call("plugin:event|listen", {{"event", "korvale-changed"}, {"target", {{"kind", "Any"}}}, {"handler", 7}});
    Reply other = shell.call("plugin:event|listen", {{"event", "korvale-progress"}, {"handler", 8}}, "other-page");
    ASSERT_TRUE(first.ok && other.ok);

    Json progress = {{"stage", "sign"}, {"done", 3}, {"total", 10}};
    shell.events.emit("korvale-changed", nullptr);
    shell.events.emit("korvale-progress", progress);
    ASSERT_EQ(shell.delivered.size(), 2u);
    EXPECT_EQ(shell.delivered[0].client, "page");
    EXPECT_EQ(shell.delivered[0].handler, 7u);
    EXPECT_EQ(shell.delivered[0].event_id, first.value.get<std::uint64_t>());
    EXPECT_EQ(shell.delivered[1].client, "other-page");
    EXPECT_EQ(shell.delivered[1].payload.dump(), R"({"done":3,"stage":"sign","total":10})");

    // Another page's id does not remove this page's listener.
    EXPECT_TRUE(shell.call("plugin:event|unlisten", {{"event", "korvale-changed"}, {"eventId", first.value}}, "other-page").ok);
    shell.events.emit("korvale-changed", nullptr);
    EXPECT_EQ(shell.delivered.size(), 3u);
    EXPECT_TRUE(shell.call("plugin:event|unlisten", {{"event", "korvale-changed"}, {"eventId", first.value}}).ok);
    shell.events.emit("korvale-changed", nullptr);
    EXPECT_EQ(shell.delivered.size(), 3u);

    shell.events.forget_client("other-page");
    EXPECT_EQ(shell.events.listener_count(), 0u);
    EXPECT_FALSE(shell.call("plugin:event|listen", {{"event", "korvale-changed"}, {"handler", -1}}).ok);
}

TEST(CommandTable, MenuEmitsAboutOnlyForItsOwnId) {
    Shell shell;
    shell.call("plugin:event|listen", {{"event", "korvale-about"}, {"handler", 1}});
    for (auto id : {"About", "about ", "", "quit"}) menu_event(shell.events, id);
    EXPECT_TRUE(shell.delivered.empty());
    menu_event(shell.events, "about");
    ASSERT_EQ(shell.delivered.size(), 1u);
    EXPECT_TRUE(shell.delivered[0].payload.is_null());
}

TEST(CommandTable, WindowThemeFollowsThePage) {
    Shell shell;
    EXPECT_TRUE(shell.call("plugin:window|set_theme", {{"label", "main"}, {"value", "dark"}}).ok);
    EXPECT_TRUE(shell.call("plugin:window|set_theme", {{"label", "main"}, {"value", nullptr}}).ok);
    EXPECT_FALSE(shell.call("plugin:window|set_theme", {{"label", "main"}, {"value", "blue"}}).ok);
    EXPECT_EQ(shell.themes, (std::vector<std::optional<std::string>>{"dark", std::nullopt}));
}

}  // namespace
}  // namespace korvale::shell

namespace korvale::shell {
namespace {

// Emitters on other threads run while the page subscribes and leaves; each
// delivery is a copy taken under the hub's lock.
TEST(EventHub, EmitsFromAnyThreadWhileListenersChange) {
    std::atomic<int> delivered{0};
    EventHub hub([&](Delivery d) {
        EXPECT_EQ(d.event, "korvale-changed");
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
    for (auto& t : emitters) t.join();
    hub.emit("korvale-changed", nullptr);
    EXPECT_GE(delivered.load(), 1);
    hub.unlisten("page", "korvale-changed", kept);
    EXPECT_EQ(hub.listener_count(), 0u);
}

}  // namespace
}  // namespace korvale::shell

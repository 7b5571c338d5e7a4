// Two devices, each a process of its own with its own data folder and
// identity, run the session handshake over loopback TCP. Every refusal ends
// with its text on the side that sees it, and neither store changes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "logbooks/store.hpp"
#include "network/noise_session.hpp"
#include "store/sqlite.hpp"
#include "store/support/temp_folder.hpp"
#include "support/paths.hpp"
#include "support/peer_process.hpp"
#include "support/secret_service.hpp"

namespace korvale::logbooks {
namespace {

// One run of the session peer program.
struct Peer : testing_support::PeerProcess {
    explicit Peer(const std::vector<std::string>& args)
        : PeerProcess(testing_support::built_program(KORVALE_SESSION_PEER), args) {}
};
using testing_support::value_of;

// Rows per table: what a session could have written.
std::map<std::string, std::int64_t> rows(const std::filesystem::path& folder) {
    auto c = store::Connection::open(folder / std::string(kDatabaseFile), store::Connection::Mode::read_only);
    std::vector<std::string> tables;
    {
        store::Statement list(c, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
        while (list.step()) tables.push_back(list.text(0));
    }
    std::map<std::string, std::int64_t> out;
    for (const auto& t : tables) {
        // The names come from the database's own schema.
        store::Statement count(c, "SELECT count(*) FROM \"" + t + "\"");
        count.step();
        out[t] = count.integer(0);
    }
    return out;
}

class SessionPeers : public testing_support::SecretServiceTest {};

TEST_F(SessionPeers, HandshakeBetweenTwoProcessesAndItsRefusals) {
    store::testing::TempFolder dialer_folder, responder_folder;
    const std::string dialer_dir = (dialer_folder / "d").string(), responder_dir = (responder_folder / "r").string();
    std::string dialer_key = Peer({"init", dialer_dir}).result();
    std::string responder_key = Peer({"init", responder_dir}).result();
    ASSERT_EQ(dialer_key.substr(0, 3), "ok ") << dialer_key;
    ASSERT_EQ(responder_key.substr(0, 3), "ok ") << responder_key;
    dialer_key = dialer_key.substr(3);
    responder_key = responder_key.substr(3);
    const auto dialer_rows = rows(dialer_dir), responder_rows = rows(responder_dir);

    const std::string unreadable = "error: " + std::string(network::kHandshakeUnreadable) + ": ";
    const std::string ended = "error: failed to fill whole buffer";
    struct Case {
        const char* name;
        std::vector<std::string> dial, respond;
        std::string dial_result, respond_result;  // exact, or a prefix ending in ": "
    } cases[] = {
        {"wrong expected key",
         {"--expect", std::string(64, '0'), "--language", "en"},
         {},
         "error: a different device answers at this address — usually the same computer with korvale installed again",
         ended},
        {"wrong expected key, in Polish",
         {"--expect", dialer_key, "--language", "pl"},
         {},
         "error: pod tym adresem odpowiada inne urządzenie — zwykle ten sam komputer z korvaleem zainstalowanym od "
         "nowa",
         ended},
        {"expected key in upper case",
         {"--expect",
          [&] {
              std::string k = responder_key;
              for (auto& ch : k) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
              return k;
          }(),
          "--language", "en"},
         {},
         "error: a different device answers at this address — usually the same computer with korvale installed again",
         ended},
        {"wrong prologue", {"--prologue", "korvale/mesh/14"}, {}, unreadable, ended},
        {"altered message 2", {}, {"--alter", "1"}, unreadable, ended},
        {"truncated message 2", {}, {"--truncate", "1"}, unreadable, ended},
        {"altered message 3", {}, {}, "error: ", unreadable},
        {"truncated message 3", {}, {}, "error: ", unreadable},
    };
    cases[6].dial = {"--alter", "2"};
    cases[7].dial = {"--truncate", "2"};
    auto matches = [](const std::string& got, const std::string& want) {
        if (want.size() >= 2 && want.substr(want.size() - 2) == ": ") return got.rfind(want, 0) == 0;
        return got == want;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> respond_args{"respond", responder_dir};
        respond_args.insert(respond_args.end(), c.respond.begin(), c.respond.end());
        Peer responder(respond_args);
        const std::string listening = responder.line();
        ASSERT_EQ(listening.rfind("listening ", 0), 0u) << listening;
        std::vector<std::string> dial_args{"dial", dialer_dir, listening.substr(10), "--route"};
        dial_args.insert(dial_args.end(), c.dial.begin(), c.dial.end());
        const std::string dialled = Peer(dial_args).result();
        const std::string answered = responder.result();
        EXPECT_PRED2(matches, dialled, c.dial_result);
        EXPECT_PRED2(matches, answered, c.respond_result);
        EXPECT_EQ(rows(dialer_dir), dialer_rows);
        EXPECT_EQ(rows(responder_dir), responder_rows);
    }

    // The session itself: each side learns the other's key, both hold one
    // binding, the responder reads the dialler's collection from message 1.
    Peer responder({"respond", responder_dir});
    const std::string listening = responder.line();
    const std::string dialled =
        Peer({"dial", dialer_dir, listening.substr(10), "--route", "--expect", responder_key}).result();
    const std::string answered = responder.result();
    ASSERT_EQ(dialled.rfind("ok ", 0), 0u) << dialled;
    ASSERT_EQ(answered.rfind("ok ", 0), 0u) << answered;
    EXPECT_EQ(value_of(dialled, "peer"), responder_key);
    EXPECT_EQ(value_of(answered, "peer"), dialer_key);
    EXPECT_EQ(value_of(dialled, "binding"), value_of(answered, "binding"));
    EXPECT_EQ(value_of(dialled, "binding").size(), 64u);
    EXPECT_EQ(value_of(answered, "route"), value_of(dialled, "collection"));
    EXPECT_EQ(value_of(dialled, "message"), "pong");
    EXPECT_EQ(value_of(answered, "message"), "ping");
    EXPECT_EQ(rows(dialer_dir), dialer_rows);
    EXPECT_EQ(rows(responder_dir), responder_rows);
}

}  // namespace
}  // namespace korvale::logbooks

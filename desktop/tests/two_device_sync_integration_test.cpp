// Two devices end to end: two korvale-desktop back ends (--browser-host),
// each a process with its own data folder and its own identity in the
// Secret Service of the test session. The first founds the collection, the
// second is admitted through the membership calls while both are stopped,
// then each works on its own and they sync over loopback through each
// other's LAN listener, by the sync request in both directions, until
// their state hashes are equal; the logbook views, confirmations and
// settings the hosts answer are then the same on both.
#include <gtest/gtest.h>

#include <httplib.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "json/value.hpp"
#include "logbooks/apply.hpp"
#include "logbooks/membership.hpp"
#include "logbooks/registry.hpp"
#include "logbooks/store.hpp"
#include "platform/secure_storage.hpp"
#include "store/authorize.hpp"
#include "store/support/temp_folder.hpp"
#include "support/paths.hpp"
#include "support/secret_service.hpp"
#include "sync/peers.hpp"

extern char** environ;

namespace korvale::shell {
namespace {

namespace fs = std::filesystem;

// One korvale-desktop --browser-host process on a data folder. It prints its
// page URL first and ends when its standard input closes.
class DesktopHost {
public:
    explicit DesktopHost(const fs::path& data) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // The caller's sanitizer options stand, with the leak check off.
        const char* asan = std::getenv("ASAN_OPTIONS");
        std::vector<std::string> env{
            "KORVALE_DATA=" + data.string(),
            std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : "") + "detect_leaks=0"};
        for (char** e = environ; *e; ++e) {
            const std::string_view entry(*e);
            if (!entry.starts_with("KORVALE_DATA=") && !entry.starts_with("ASAN_OPTIONS=")) env.emplace_back(entry);
        }
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string binary = testing_support::built_program(KORVALE_DESKTOP_BIN), host = "--browser-host",
                    events = "--test-events";
        char* argv[] = {binary.data(), host.data(), events.data(), nullptr};
        const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        stdin_ = in[1];
        stdout_ = out[0];
        if (rc != 0) throw std::runtime_error("cannot start korvale-desktop");
        const std::string url = first_line();
        // http://127.0.0.1:PORT/SECRET/
        const auto port_at = url.rfind(':');
        const auto secret_at = url.find('/', port_at);
        if (port_at == std::string::npos || secret_at == std::string::npos)
            throw std::runtime_error("korvale-desktop printed no page URL: " + url);
        port_ = std::stoi(url.substr(port_at + 1, secret_at - port_at - 1));
        prefix_ = url.substr(secret_at, url.size() - secret_at - 1);
    }
    ~DesktopHost() { stop(); }
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    // Ends the host as the browser tests do, and waits for it.
    void stop() {
        if (stdin_ >= 0) close(stdin_);
        stdin_ = -1;
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
        pid_ = -1;
        if (stdout_ >= 0) close(stdout_);
        stdout_ = -1;
    }

    // A shell command's answer; a refused one fails the test with its text.
    json::Value command(const std::string& name, const std::string& args) {
        httplib::Client client("127.0.0.1", port_);
        client.set_read_timeout(std::chrono::seconds(120));
        const httplib::Headers headers{{"Origin", "http://127.0.0.1:" + std::to_string(port_)}};
        auto reply =
            client.Post((prefix_ + "/ipc/" + name + "?client=two-devices").c_str(), headers, args, "text/plain");
        if (!reply) throw std::runtime_error("no answer to " + name);
        if (reply->status != 200) throw std::runtime_error(name + " refused: " + reply->body);
        return json::parse_value(reply->body);
    }
    std::string active_logbook() {
        const json::Value list = command("logbooks", "{}");
        for (const auto& entry : list.items())
            if (entry.find("active")->as_bool()) return entry.find("id")->as_string();
        throw std::runtime_error("no active logbook");
    }
    json::Value request(const std::string& request_json) {
        return command("desktop_request",
                       R"({"logbook":")" + active_logbook() + R"(","request":)" + request_json + "}");
    }

private:
    std::string first_line() {
        std::string line;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            pollfd p{stdout_, POLLIN, 0};
            if (std::chrono::steady_clock::now() > limit) throw std::runtime_error("korvale-desktop did not start");
            if (poll(&p, 1, 200) <= 0) continue;
            char c;
            if (read(stdout_, &c, 1) != 1) throw std::runtime_error("korvale-desktop ended: " + line);
            if (c == '\n') return line;
            line.push_back(c);
        }
    }

    pid_t pid_ = -1;
    int stdin_ = -1, stdout_ = -1;
    int port_ = 0;
    std::string prefix_;
};

std::string text_of(const json::Value* v) { return v && v->is_string() ? v->as_string() : ""; }

class TwoDevices : public testing_support::SecretServiceTest {
protected:
    // A keyring the wrapper has just started may take a moment before it
    // stores anything; the hosts' first write must not be that moment.
    void SetUp() override {
        SecretServiceTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const auto backend = platform::secret_service_backend();
        const auto probe = platform::identity_entry(new_uuid_v4());
        const std::uint8_t byte = 1;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::optional<std::string> refused;
        while ((refused = backend->write(probe, ByteView(&byte, 1))) && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(refused, std::nullopt);
        std::string detail;
        backend->erase(probe, detail);
    }

    fs::path data_a() const { return dir_ / "a"; }
    fs::path data_b() const { return dir_ / "b"; }
    store::Store open(const fs::path& data, const std::string& logbook) {
        return logbooks::open_store(logbooks::logbook_folder(data, logbook), platform::system_identity_store());
    }
    std::string hash(const fs::path& data, const std::string& logbook) {
        store::Store s = open(data, logbook);
        return logbooks::sync_state_hash(s);
    }
    // Where a host's LAN listener answers on the loopback address.
    static std::string loopback(const json::Value& snapshot) {
        const std::string bound = text_of(snapshot.find("lan_address"));
        return "127.0.0.1" + bound.substr(bound.rfind(':'));
    }

    store::testing::TempFolder dir_;
};

// The rows of every page, in a fixed order: what each host shows.
const std::vector<std::string> kPages = {"active", "trash", "conflicts"};
std::string rows_request(const std::string& page) {
    return R"({"command":"rows","page":")" + page + R"(","sort":"call","limit":100})";
}

std::string save_request(const std::string& call, const std::string& start) {
    return R"({"command":"save","expected_heads":[],"restore":false,"qso":{"station_callsign":"SP5ABC",)"
           R"("operator":"SP5ABC","call":")" +
           call + R"(","start_utc":")" + start + R"(","band":"20m","mode":"CW"}})";
}

TEST_F(TwoDevices, SyncThroughTheListenersInBothDirectionsToEqualState) {
    std::string book_a, book_b;
    {
        DesktopHost a(data_a()), b(data_b());
        book_a = a.active_logbook();
        book_b = b.active_logbook();
        a.request(R"({"command":"init","name":"Shack","join_device":false,"logbook":"Field day"})");
        b.request(R"({"command":"init","name":"Laptop","join_device":true})");
    }
    {
        // What pairing will do: the founder grants the second device, which
        // joins the collection with those grants.
        store::Store a = open(data_a(), book_a);
        store::Store b = open(data_b(), book_b);
        const auto grants = logbooks::enroll_peer(a, store::load_identity(b.connection).device, std::nullopt);
        logbooks::join_collection(b, store::require_context(a), grants);
    }
    DesktopHost a(data_a()), b(data_b());
    const std::string device_a = text_of(a.request(R"({"command":"snapshot"})").find("device")->find("id"));
    const std::string device_b = text_of(b.request(R"({"command":"snapshot"})").find("device")->find("id"));
    ASSERT_FALSE(device_a.empty());
    ASSERT_NE(device_a, device_b);

    // Each works alone: contacts on both, a confirmation, a renamed logbook
    // and a work profile.
    a.request(save_request("DL1ABC", "2024-05-01T10:00:00Z"));
    a.request(save_request("OK2XYZ", "2024-05-01T11:00:00Z"));
    b.request(save_request("G4AAA", "2024-05-02T09:30:00Z"));
    const json::Value a_rows = a.request(rows_request("active"));
    const std::string first = a_rows.find("rows")->items().at(0).find("id")->as_string();
    a.request(R"({"command":"mark_confirmation","selection":{"ids":[")" + first +
              R"("]},"channels":["card_received"],"date":"2024-05-20"})");
    b.request(R"({"command":"rename_logbook","name":"Field day 2024"})");
    b.request(R"({"command":"save_preset","name":"Portable",)"
              R"("operating":{"station_callsign":"SP5ABC/P","band":"40m","mode":"SSB"}})");
    ASSERT_NE(hash(data_a(), book_a), hash(data_b(), book_b));

    // Both listen; each learns where the other answers, as `remember` will.
    const std::string at_a = loopback(a.request(R"({"command":"listen","port":0})"));
    const std::string at_b = loopback(b.request(R"({"command":"listen","port":0})"));
    {
        store::Store sa = open(data_a(), book_a);
        sync::record_peer(sa, store::Peer{*parse_uuid(device_b), at_b});
        store::Store sb = open(data_b(), book_b);
        sync::record_peer(sb, store::Peer{*parse_uuid(device_a), at_a});
    }

    const std::string ok_b = R"([{"device":")" + device_b + R"(","error":null,"ok":true}])";
    const std::string ok_a = R"([{"device":")" + device_a + R"(","error":null,"ok":true}])";
    for (int round = 0; round < 3 && hash(data_a(), book_a) != hash(data_b(), book_b); ++round) {
        EXPECT_EQ(json::write_compact(a.request(R"({"command":"sync"})")), ok_b);
        EXPECT_EQ(json::write_compact(b.request(R"({"command":"sync"})")), ok_a);
    }
    ASSERT_EQ(hash(data_a(), book_a), hash(data_b(), book_b));

    // What the hosts show: every page of rows, the logbook's name and the
    // confirmation on the contact that got it.
    for (const auto& page : kPages) {
        SCOPED_TRACE(page);
        EXPECT_EQ(json::write_compact(a.request(rows_request(page))),
                  json::write_compact(b.request(rows_request(page))));
    }
    // The confirmation marked on the first device shows on the second.
    const json::Value rows = b.request(rows_request("active"));
    ASSERT_EQ(rows.find("rows")->items().size(), 3u);
    bool confirmed = false;
    for (const auto& row : rows.find("rows")->items()) {
        if (row.find("id")->as_string() != first) continue;
        const json::Value* fields = row.find("variants")->items().at(0).find("change")->find("qso")->find("fields");
        confirmed = text_of(fields->find("QSL_RCVD")) == "Y" && text_of(fields->find("QSLRDATE")) == "20240520";
    }
    EXPECT_TRUE(confirmed) << json::write_compact(rows);
    // The settings: the logbook's name as the second device set it, and
    // the work profiles, the same on both.
    const json::Value snapshot_a = a.request(R"({"command":"snapshot"})");
    const json::Value snapshot_b = b.request(R"({"command":"snapshot"})");
    EXPECT_NE(json::write_compact(*snapshot_a.find("logbook")).find("Field day 2024"), std::string::npos);
    EXPECT_NE(json::write_compact(*snapshot_a.find("presets")).find("SP5ABC/P"), std::string::npos);
    for (const char* key : {"logbook", "listener", "counts", "presets"})
        EXPECT_EQ(json::write_compact(*snapshot_a.find(key)), json::write_compact(*snapshot_b.find(key))) << key;
}

}  // namespace
}  // namespace korvale::shell

// The update check through the real HTTPS client against a fake update
// server on loopback.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "composition/support/session_fixture.hpp"
#include "handlers/logbooks/update_check.hpp"
#include "http/web_fetch.hpp"
#include "support/error_of.hpp"
#include "support/fake_https.hpp"

namespace korvale::handlers {
namespace {

using namespace std::chrono_literals;
using testing_support::error_of;
using testing_support::FakeHttps;
using testing_support::Route;
using testing_support::TestAuthority;

// Runs the update check end to end: a handler call on the fixture's session goes through an HTTPS
// client to a fake server, and the test compares the returned status, the requests the server
// recorded and the exact bytes of the state file. An environment variable set for the length of
// each test points the check at that server, and the client trusts the authority made for the same
// test. The clock is fixed, so a new day comes only when the test sets it.
class UpdateServer : public testing::SessionTest {
public:
    void SetUp() override {
        // The variable is set after the base set-up and removed before the base tear-down, so it
        // does not leak into later tests of the same process.
        SessionTest::SetUp();
        ::setenv("KORVALE_SERVICE_UPDATE", server_.origin().c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("KORVALE_SERVICE_UPDATE");
        SessionTest::TearDown();
    }
    std::string state_text() {
        // Binary mode keeps the bytes as written; a file that cannot be opened reads as an empty
        // string.
        std::ifstream in(session().data_folder() / "update-check.json", std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    update::UpdateStatus check(bool now, const update::Getter& get) {
        return handle_check_update(session(), now, get, clock_);
    }
    update::UpdateStatus check(bool now) { return check(now, update_getter(client_)); }

protected:
    // The order of declaration matters: the server is built from ca_ and the client reads its
    // file, so ca_ must come first.
    TestAuthority ca_;
    FakeHttps server_{ca_};
    http::Client client_ = http::curl_client_trusting(ca_.ca_file());
    FixedClock clock_{parse_rfc3339("2026-12-17T10:00:00Z")->utc};
};

TEST_F(UpdateServer, ANewerVersionIsAnnouncedAndAFailedCheckLeavesTheStateFile) {
    server_.route("GET", "/v1/latest",
                  Route{.body = R"({"version":"0.49.2","url":"https://korvale.org/download","notes":"x"})",
                        .content_type = "application/json"});
    const update::UpdateStatus status = check(false);
    EXPECT_TRUE(status.newer);
    EXPECT_EQ(status.latest, "0.49.2");
    EXPECT_EQ(status.url, "https://korvale.org/download");
    ASSERT_EQ(server_.requests().size(), 1u);
    // first=1 goes out while announced is still false. The successful check saves announced as
    // true, so the later requests lack it.
    EXPECT_EQ(server_.requests()[0].query, "v=0.48.1&os=linux&first=1");
    EXPECT_EQ(server_.requests()[0].header("User-Agent"), "korvale/0.48.1");
    const std::string saved = state_text();
    EXPECT_EQ(saved, R"({"enabled":true,"checked_on":"2026-12-17","announced":true,)"
                     R"("latest":"0.49.2","url":"https://korvale.org/download"})");

    // The next day the server fails in every way; the file stays as it was.
    clock_.set(parse_rfc3339("2026-12-18T10:00:00Z")->utc);
    // An error status, a body that is not JSON and one that is not valid UTF-8; the last two end
    // in the same message.
    const std::vector<std::pair<Route, std::string>> failures{
        {Route::html_error(500), "the service answered 500 Internal Server Error"},
        {Route{.body = "<html>not json</html>"}, "update answer"},
        {Route{.body = "\xff\xfe{}"}, "update answer"},
    };
    for (const auto& [route, message] : failures) {
        server_.route("GET", "/v1/latest", route);
        // An unforced check swallows the failure and returns the stored version, while a forced
        // one raises it. As checked_on stays 2026-12-17, the check remains due on each pass.
        EXPECT_EQ(check(false).latest, "0.49.2");
        EXPECT_EQ(state_text(), saved);
        EXPECT_EQ(error_of([&] { check(true); }), message);
        EXPECT_EQ(state_text(), saved);
    }
    // A server that takes the request and never answers, under a short limit.
    server_.route("GET", "/v1/latest", Route{.hold_head = 60s});
    // The limit of 1500 ms cuts the 60 s hold short, so the two checks below wait about 3 s
    // instead of two minutes.
    const update::Getter slow = [&](const std::string& url) {
        const Bytes body = http::fetch_bytes(client_, http::FetchRequest{url, 1500ms});
        return std::string(body.begin(), body.end());
    };
    EXPECT_EQ(check(false, slow).latest, "0.49.2");
    EXPECT_NE(error_of([&] { check(true, slow); }), "no error");
    EXPECT_EQ(state_text(), saved);
    // Not announced again.
    EXPECT_EQ(server_.requests().back().query, "v=0.48.1&os=linux");
}

}  // namespace
}  // namespace korvale::handlers

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "http/client.hpp"
#include "http/ok_body.hpp"
#include "support/fake_https.hpp"

namespace korvale::http {
namespace {

using namespace std::chrono_literals;
using testing_support::closed_port;
using testing_support::FakeHttps;
using testing_support::Route;
using testing_support::TestAuthority;

Request get(std::string url, std::chrono::milliseconds limit = 5s) {
    Request r;
    r.url = std::move(url);
    r.total_limit = limit;
    return r;
}

// What a sink saw, in order: "head 200", then "piece <n bytes>" per piece.
struct Trace {
    std::vector<std::string> events;
    std::string body;
    Sink sink(bool continue_after_head = true, std::size_t stop_after_bytes = SIZE_MAX) {
        return Sink{
            [this, continue_after_head](const Head& head) {
                events.push_back("head " + std::to_string(head.status));
                return continue_after_head;
            },
            [this, stop_after_bytes](std::string_view piece) {
                if (events.empty() || events.back() != "body") events.push_back("body");
                body.append(piece);
                return body.size() < stop_after_bytes;
            },
        };
    }
};

class ClientTest : public ::testing::Test {
protected:
    TestAuthority ca;
    FakeHttps server{ca};
    Client client = curl_client_trusting(ca.ca_file());
};

TEST_F(ClientTest, HeadArrivesBeforeTheBodyWithTheDeclaredLength) {
    server.route("GET", "/a", Route{.body = "hello", .headers = {{"X-One", "1"}}});
    Trace trace;
    auto sink = trace.sink();
    const auto outcome = client.perform(get(server.url("/a?x=1")), sink);
    ASSERT_TRUE(outcome.has_value()) << outcome.error().description;
    EXPECT_EQ(trace.events, (std::vector<std::string>{"head 200", "body"}));
    EXPECT_EQ(trace.body, "hello");
    EXPECT_EQ(outcome->head.status, 200);
    EXPECT_EQ(outcome->head.content_length, 5u);
    EXPECT_EQ(outcome->head.header("x-one"), "1");
    EXPECT_EQ(outcome->head.header("content-type"), "text/plain; charset=utf-8");
    EXPECT_FALSE(outcome->stopped_by_sink);
    EXPECT_FALSE(outcome->body_failure);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/a");
    EXPECT_EQ(requests[0].query, "x=1");
    EXPECT_EQ(requests[0].header("User-Agent"), "korvale/0.48.1");
}

TEST_F(ClientTest, AnswersWithoutContentTypeOrLength) {
    server.route("GET", "/bare", Route{.body = "raw", .content_type = ""});
    server.route("GET", "/chunked", Route{.body_size = 200000, .chunked = true});
    Trace trace;
    auto sink = trace.sink();
    const auto bare = client.perform(get(server.url("/bare")), sink);
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(bare->head.header("Content-Type"), std::nullopt);
    EXPECT_EQ(trace.body, "raw");
    Trace chunked_trace;
    auto chunked_sink = chunked_trace.sink();
    const auto chunked = client.perform(get(server.url("/chunked")), chunked_sink);
    ASSERT_TRUE(chunked.has_value());
    EXPECT_EQ(chunked->head.content_length, std::nullopt);
    EXPECT_EQ(chunked_trace.body.size(), 200000u);
}

TEST_F(ClientTest, PostSendsBodyAndHeadersUnchanged) {
    server.route("POST", "/spot", Route{.status = 201, .body = "ok"});
    const std::string body = "{\"activator\":\"SP9XYZ\",\"comments\":\"zażółć\"}\r\n\0end";
    Request r = get(server.url("/spot"));
    r.method = Method::post;
    r.body = body;
    r.headers = {{"Content-Type", "application/json"}, {"X-Trace", "a b"}};
    Trace trace;
    auto sink = trace.sink();
    const auto outcome = client.perform(r, sink);
    ASSERT_TRUE(outcome.has_value()) << outcome.error().description;
    EXPECT_EQ(outcome->head.status, 201);
    const auto got = server.requests().at(0);
    EXPECT_EQ(got.method, "POST");
    EXPECT_EQ(got.body, body);
    EXPECT_EQ(got.header("Content-Type"), "application/json");
    EXPECT_EQ(got.header("X-Trace"), "a b");
    EXPECT_EQ(got.header("User-Agent"), "korvale/0.48.1");
    EXPECT_EQ(got.header("Expect"), "");
    EXPECT_EQ(got.header("Accept"), "");
}

TEST_F(ClientTest, RedirectIsAnAnswerAndNotFollowed) {
    server.route("GET", "/old", Route::redirect(server.url("/new")));
    server.route("GET", "/new", Route{.body = "moved here"});
    Trace trace;
    auto sink = trace.sink();
    const auto outcome = client.perform(get(server.url("/old")), sink);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->head.status, 302);
    EXPECT_EQ(outcome->head.header("Location"), server.url("/new"));
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(ClientTest, SinkStopsTheExchange) {
    server.route("GET", "/big", Route{.body_size = 4u << 20});
    {
        Trace trace;
        auto sink = trace.sink(false);
        const auto outcome = client.perform(get(server.url("/big")), sink);
        ASSERT_TRUE(outcome.has_value());
        EXPECT_TRUE(outcome->stopped_by_sink);
        EXPECT_FALSE(outcome->body_failure);
        EXPECT_EQ(outcome->head.content_length, 4u << 20);
        EXPECT_EQ(trace.events, std::vector<std::string>{"head 200"});
    }
    {
        Trace trace;
        auto sink = trace.sink(true, 1);
        const auto outcome = client.perform(get(server.url("/big")), sink);
        ASSERT_TRUE(outcome.has_value());
        EXPECT_TRUE(outcome->stopped_by_sink);
        EXPECT_LT(trace.body.size(), 4u << 20);
    }
}

TEST_F(ClientTest, FailuresTellTheirStage) {
    TestAuthority other("another authority");
    FakeHttps stranger(other);
    server.route("GET", "/held", Route{.hold_head = 60s});
    server.route("GET", "/stall", Route{.body_size = 1000, .stall_after = 10});
    server.route("GET", "/cut", Route{.body = "0123456789", .truncate_after = 4});
    const std::string port = std::to_string(closed_port());
    struct Case {
        const char* name;
        Request request;
        bool answered;  // a head arrived, the body then failed
        Stage stage;
        bool timed_out;
    };
    Request http_only = get("http://127.0.0.1:" + port + "/");
    Request http_allowed = http_only;
    http_allowed.https_only = false;
    testing_support::SilentListener silent;
    Request tls_never_answers = get("https://127.0.0.1:" + std::to_string(silent.port()) + "/", 5s);
    tls_never_answers.connect_limit = 300ms;
    // The connection is made well within its limit; the total limit then ends the wait for the head.
    // Limits that a loopback TLS set-up must beat leave room for a loaded machine.
    Request connect_limited = get(server.url("/held"), 1500ms);
    connect_limited.connect_limit = 1s;
    const Case cases[] = {
        {"http refused", http_only, false, Stage::refused, false},
        {"ftp refused even when http is allowed", get("ftp://127.0.0.1:" + port + "/"), false, Stage::refused, false},
        {"not an address", get("https://"), false, Stage::refused, false},
        {"closed port", get("https://127.0.0.1:" + port + "/"), false, Stage::connecting, false},
        {"closed port over http when allowed", http_allowed, false, Stage::connecting, false},
        {"another authority", get(stranger.url("/")), false, Stage::connecting, false},
        {"TLS set-up past the connect limit", tls_never_answers, false, Stage::connecting, true},
        {"TLS set-up past the total limit", get("https://127.0.0.1:" + std::to_string(silent.port()) + "/", 300ms),
         false, Stage::connecting, true},
        {"head held past the total limit", get(server.url("/held"), 1s), false, Stage::exchanging, true},
        {"connect limit does not cut a made connection", connect_limited, false, Stage::exchanging, true},
        {"body stalls", get(server.url("/stall"), 1s), true, Stage::exchanging, true},
        {"body cut short", get(server.url("/cut")), true, Stage::exchanging, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Trace trace;
        auto sink = trace.sink();
        const auto outcome = client.perform(c.request, sink);
        const auto failure = c.answered ? (outcome ? outcome->body_failure : std::nullopt)
                                        : (outcome ? std::nullopt : std::optional(outcome.error()));
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->stage, c.stage);
        EXPECT_EQ(failure->timed_out, c.timed_out);
        EXPECT_FALSE(failure->description.empty());
        EXPECT_EQ(failure->description.find("127.0.0.1"), std::string::npos) << failure->description;
    }
    // Nothing refused reached a server.
    EXPECT_TRUE(stranger.requests().empty());
}

TEST_F(ClientTest, FailureTextHoldsNoPartOfTheAddress) {
    const std::string port = std::to_string(closed_port());
    const std::vector<std::string> urls = {"https://127.0.0.1:" + port + "/login?username=sp9xyz&password=s3cret",
                                           "http://127.0.0.1:" + port + "/?password=s3cret",
                                           "https://localhost:" + port + "/s3cret/?password=s3cret",
                                           "https://s3cret:s3cret@/"};
    for (const auto& url : urls) {
        SCOPED_TRACE(url);
        Trace trace;
        auto sink = trace.sink();
        const auto outcome = client.perform(get(url, 2s), sink);
        ASSERT_FALSE(outcome.has_value());
        EXPECT_EQ(outcome.error().description.find("s3cret"), std::string::npos) << outcome.error().description;
    }
}

TEST_F(ClientTest, EnvironmentAuthorityReplacesTheSystemOnes) {
    server.route("GET", "/", Route{.body = "ok"});
    Trace trace;
    auto sink = trace.sink();
    unsetenv("KORVALE_CA_FILE");
    const auto untrusted = curl_client().perform(get(server.url("/")), sink);
    ASSERT_FALSE(untrusted.has_value());
    EXPECT_EQ(untrusted.error().stage, Stage::connecting);
    setenv("KORVALE_CA_FILE", ca.ca_file().c_str(), 1);
    const auto trusted = curl_client().perform(get(server.url("/")), sink);
    unsetenv("KORVALE_CA_FILE");
    ASSERT_TRUE(trusted.has_value()) << trusted.error().description;
    EXPECT_EQ(trusted->head.status, 200);
}

TEST_F(ClientTest, ReadAllKeepsToTheBodyLimit) {
    server.route("GET", "/exact", Route{.body_size = 1000});
    server.route("GET", "/declared", Route{.body_size = 1001});
    struct Case {
        const char* path;
        ReadProblem problem;
        std::size_t read;
    };
    for (const auto& c : {Case{"/exact", ReadProblem::none, 1000}, Case{"/declared", ReadProblem::too_large, 0}}) {
        SCOPED_TRACE(c.path);
        const auto result = read_all(client, get(server.url(c.path)), 1000);
        ASSERT_TRUE(result.has_value()) << result.error().description;
        EXPECT_EQ(result->problem, c.problem);
        EXPECT_EQ(result->response.body.size(), c.read);
        EXPECT_EQ(result->response.head.status, 200);
    }
}

TEST_F(ClientTest, ReadOkBodyTakesOnlyA2xxBodyUpToTheCap) {
    server.route("GET", "/exact", Route{.body_size = 1000});
    server.route("GET", "/over", Route{.body_size = 1001, .chunked = true});
    server.route("GET", "/created", Route{.status = 201, .body = "made"});
    server.route("GET", "/missing", Route{.status = 404, .body = "not here"});
    server.route("GET", "/moved", Route::redirect("/exact"));
    server.route("GET", "/cut", Route{.body = "0123456789", .truncate_after = 4});
    const struct {
        const char* path;
        int status;
        bool ok, too_large, body_failure;
        std::size_t read;
    } cases[] = {
        {"/exact", 200, true, false, false, 1000},
        {"/over", 200, true, true, false, 1000},  // what came before the piece that passed the cap
        {"/created", 201, true, false, false, 4},
        {"/missing", 404, false, false, false, 0},
        {"/moved", 302, false, false, false, 0},
        {"/cut", 200, true, false, true, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto result = read_ok_body(client, get(server.url(c.path)), 1000);
        ASSERT_TRUE(result.has_value()) << result.error().description;
        EXPECT_EQ(result->status, c.status);
        EXPECT_EQ(result->ok(), c.ok);
        EXPECT_EQ(result->too_large, c.too_large);
        EXPECT_EQ(result->body_failure.has_value(), c.body_failure);
        if (c.too_large) {
            EXPECT_LE(result->body.size(), c.read);
        } else {
            EXPECT_EQ(result->body.size(), c.read);
        }
    }
}

TEST_F(ClientTest, ReadOkBodyGivesTheClientsFailureWhenNothingAnswers) {
    const auto result = read_ok_body(client, get("https://127.0.0.1:" + std::to_string(closed_port()) + "/"), 10);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().stage, Stage::connecting);
}

}  // namespace
}  // namespace korvale::http

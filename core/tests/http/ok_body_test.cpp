#include "http/ok_body.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/fake_https.hpp"

namespace korvale::http {
namespace {

using namespace std::chrono_literals;
using testing_support::closed_port;
using testing_support::FakeHttps;
using testing_support::Route;
using testing_support::TestAuthority;

Request get(std::string url) {
    Request r;
    r.url = std::move(url);
    r.total_limit = 5s;
    return r;
}

TEST(ReadOkBody, TakesOnlyA2xxBodyUpToTheCap) {
    TestAuthority ca;
    FakeHttps server{ca};
    const Client client = curl_client_trusting(ca.ca_file());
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

TEST(ReadOkBody, NoAnswerIsTheClientsFailure) {
    const TestAuthority ca;
    const Client client = curl_client_trusting(ca.ca_file());
    const auto result = read_ok_body(client, get("https://127.0.0.1:" + std::to_string(closed_port()) + "/"), 10);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().stage, Stage::connecting);
}

}  // namespace
}  // namespace korvale::http

// Posting self-spots through the real HTTPS client to a fake POTA service on
// loopback: what each kind of answer, and each kind of missing answer,
// becomes for the operator.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/messages.hpp"
#include "spotting/self_spot.hpp"
#include "support/fake_https.hpp"

namespace korvale::spotting {
namespace {

using namespace std::chrono_literals;
using testing_support::FakeHttps;
using testing_support::Route;
using testing_support::TestAuthority;

// Both texts are the English messages, so they match only while the message language is 1.
const std::string kNoConnection = "No connection to POTA — the spot was not sent.";
const std::string kBroke = "It is not known whether the spot arrived: the connection broke after sending.";

// Activator and mode are in lower case here, while the body read back at the end of the first test
// has SP9ABC and SSB: normalizing happens on the way to the service.
Spot spot() { return Spot{"sp9abc", "SP9XYZ", 14'285'500, "ssb", "SP-0123", "QRV"}; }

// GoogleTest builds a new fixture object for each test, so routes and recorded requests do not
// carry over. The message language lives outside the object, which is why SetUp sets it each time.
class SelfSpotPost : public ::testing::Test {
protected:
    void SetUp() override { set_message_language(1); }

    // The outcome of one post to url, as the spot command answers it.
    std::string outcome(const std::string& url, SpotLimits limits = {}) {
        // Posts with the send flag on, through a client that trusts the fixture's own authority,
        // and keeps the outcome member alone. Keys are sorted on both sides of the comparison, so
        // member order plays no part.
        const json::Value answer = json::to_tree(
            post_pota_spot(spot(), true, http_spot_sender(http::curl_client_trusting(ca_.ca_file()), limits), url));
        return json::write_sorted(*answer.find("outcome"));
    }
    // Leaves the message member out when it is empty, because an accepted outcome has none.
    static std::string expect(std::string_view status, std::string_view message = {}) {
        json::Value v = json::Value::object({{"status", json::Value(status)}});
        if (!message.empty()) v.members().push_back({"message", json::Value(message)});
        return json::write_sorted(v);
    }

    // Must stay declared before pota_: members are built in this order, and pota_ is built from
    // ca_.
    TestAuthority ca_;
    FakeHttps pota_{ca_};
};

TEST_F(SelfSpotPost, AnswersBecomeOutcomes) {
    const std::string long_message(300, 'm');
    struct Case {
        Route route;
        std::string outcome;
    };
    // A 400 is a refusal whatever its body says; the body only decides the message. A 500 is a
    // refusal only when its body is a JSON string with text in it, so "Duplicate spot" rejects
    // while an empty string or an HTML page leaves the outcome unknown. The redirect is not
    // followed, and its 302 is reported as it stands. Of the 300 letters, 200 are kept.
    const std::vector<Case> cases{
        {Route{.status = 201, .body = "{}"}, expect("accepted")},
        {Route{.status = 204}, expect("accepted")},
        {Route{.status = 400, .body = R"({"message":"  Invalid reference  "})", .content_type = "application/json"},
         expect("rejected", "Invalid reference")},
        {Route{.status = 400, .body = R"({"message":7})"}, expect("rejected", R"({"message":7})")},
        {Route{.status = 400, .body = R"({"error":"Unknown park"})"}, expect("rejected", "Unknown park")},
        {Route{.status = 400, .body = "  spotted too often  "}, expect("rejected", "spotted too often")},
        {Route{.status = 400, .body = long_message}, expect("rejected", std::string(200, 'm'))},
        {Route{.status = 400, .body = " \n "}, expect("rejected", "POTA refused the spot (HTTP 400).")},
        {Route{.status = 500, .body = R"("Duplicate spot")"}, expect("rejected", "Duplicate spot")},
        {Route{.status = 500, .body = R"("")"}, expect("unknown", "POTA answered HTTP 500.")},
        {Route::html_error(500), expect("unknown", "POTA answered HTTP 500.")},
        {Route::html_error(502), expect("unknown", "POTA answered HTTP 502.")},
        {Route::html_error(503), expect("unknown", "POTA answered HTTP 503.")},
        {Route::redirect("https://elsewhere.example/spot"), expect("unknown", "POTA answered HTTP 302.")},
        // Cut off mid-body: the status alone decides.
        {Route{.status = 400, .body = R"({"message":"Invalid reference"})", .truncate_after = 5},
         expect("rejected", "POTA refused the spot (HTTP 400).")},
    };
    for (const auto& c : cases) {
        // Replaces the route before each post, so one path serves all cases in turn and requests()
        // lists them in table order.
        pota_.route("POST", "/spot", c.route);
        EXPECT_EQ(outcome(pota_.url("/spot")), c.outcome) << c.route.status << " " << c.route.body;
    }

    // Each post went once, as the body the service expects.
    const auto requests = pota_.requests();
    // Equal counts show that no answer, a 5xx included, led to a second post. It also guards
    // requests[0] below.
    ASSERT_EQ(requests.size(), cases.size());
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    // Members come in the order of the body type, not sorted, and 14'285'500 Hz goes out as
    // kilohertz text.
    EXPECT_EQ(requests[0].body,
              R"({"activator":"SP9ABC","spotter":"SP9XYZ","frequency":"14285.5","reference":"SP-0123",)"
              R"("mode":"SSB","source":"korvale","comments":"QRV"})");
}

TEST_F(SelfSpotPost, NoConnectionIsNotSentAndASilentServiceIsUnknown) {
    // The failure comes while connecting, before any of the request could leave, so the operator
    // is told outright that nothing was sent.
    EXPECT_EQ(outcome("https://127.0.0.1:" + std::to_string(testing_support::closed_port()) + "/spot"),
              expect("not_sent", kNoConnection));
    // A plain address is refused before anything leaves.
    EXPECT_EQ(outcome("http://127.0.0.1:" + std::to_string(pota_.port()) + "/spot"), expect("not_sent", kNoConnection));
    // No TLS set-up within the connect limit: never sent.
    testing_support::SilentListener silent;
    // The total limit comes first and the connect limit second, so it is the 300 ms that ends this
    // attempt, long before the 5 s.
    EXPECT_EQ(outcome("https://127.0.0.1:" + std::to_string(silent.port()) + "/spot", {5000ms, 300ms}),
              expect("not_sent", kNoConnection));

    // Connected and sent, but no answer within the whole limit.
    pota_.route("POST", "/spot", Route{.status = 201, .hold_head = 60s});
    // The head is held back for 60 s, far past the 3 s total limit. The request is out by then, so
    // the 201 that is never read could still have been a stored spot: unknown, not not_sent.
    EXPECT_EQ(outcome(pota_.url("/spot"), {3000ms, 2500ms}), expect("unknown", kBroke));
    set_message_language(0);
    EXPECT_EQ(outcome("https://127.0.0.1:" + std::to_string(testing_support::closed_port()) + "/spot"),
              expect("not_sent", "Brak połączenia z POTA — spot nie został wysłany."));
    // Set back by hand, as this fixture has no TearDown. A failed EXPECT above does not end the
    // test, so this line is still reached.
    set_message_language(1);
}

TEST_F(SelfSpotPost, APreviewOrAFormWithProblemsNeverConnects) {
    // The route would accept a post, so one that slipped through would be recorded and show up in
    // requests().
    pota_.route("POST", "/spot", Route{.status = 201});
    const SpotSender sender = http_spot_sender(http::curl_client_trusting(ca_.ca_file()));
    Spot without_park = spot();
    without_park.reference = "";
    // A valid form with the send flag off. The answer is dropped, as only the lack of a request
    // matters here; the next call has the flag on but no reference.
    post_pota_spot(spot(), false, sender, pota_.url("/spot"));
    const json::Value refused = json::to_tree(post_pota_spot(without_park, true, sender, pota_.url("/spot")));
    // The member is present and null rather than missing, so find gives something to look at.
    EXPECT_TRUE(refused.find("outcome")->is_null());
    EXPECT_TRUE(pota_.requests().empty());
}

}  // namespace
}  // namespace korvale::spotting

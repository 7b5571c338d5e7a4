// heard over the real HTTPS client against fake POTA and WWFF services on
// 127.0.0.1: a source that fails in any of the ways a service can is listed
// under its name, the other source's spots still arrive, and nothing waits
// past the fetch limit.
#include <cstdlib>

#include <gtest/gtest.h>

#include "fixtures.hpp"

#include "base/messages.hpp"
#include "base/time.hpp"
#include "http/client.hpp"
#include "spotting/heard.hpp"
#include "support/fake_https.hpp"

namespace korvale::spotting {
namespace {

using testing_support::FakeHttps;
using testing_support::Route;
using testing_support::TestAuthority;

constexpr std::int64_t T = kFixtureNow;


// Two HTTPS servers on this machine stand in for the services, each with a good list on its path;
// a test replaces a route to make that source fail. Calls go through the real client, which trusts
// the test authority.
class HeardOverHttps : public ::testing::Test {
protected:
    void SetUp() override {
        set_message_language(1);
        pota.route("GET", "/spot/activator",
                   Route{.body = spot_fixture("pota_activator.json"), .content_type = "application/json"});
        wwff.route("GET", "/static/spots.json",
                   Route{.body = spot_fixture("wwff_spots.json"), .content_type = "application/json"});
        // The service's address is taken from this variable, so it must be set before heard()
        // runs; TearDown removes it so that later tests do not turn to a server that is gone.
        setenv("KORVALE_SERVICE_POTA", pota.origin().c_str(), 1);
        setenv("KORVALE_SERVICE_WWFF", wwff.origin().c_str(), 1);
    }
    void TearDown() override {
        unsetenv("KORVALE_SERVICE_POTA");
        unsetenv("KORVALE_SERVICE_WWFF");
    }
    SpotList heard(std::vector<SpotProgram> sources) {
        return heard_spots(http::curl_client_trusting(ca.ca_file()), sources, FixedClock({T, 0}));
    }

    // Declared before the servers, which are built from it, and so destroyed after them.
    TestAuthority ca;
    FakeHttps pota{ca};
    FakeHttps wwff{ca};
};

TEST_F(HeardOverHttps, BothListsReadAndMerged) {
    const SpotList list = heard({SpotProgram::pota, SpotProgram::wwff});
    EXPECT_TRUE(list.failed.empty());
    // The lists give 4 and 3 spots when the other source fails. Merged they give 6, because one
    // activation stands in both and becomes one row with two references.
    ASSERT_EQ(list.spots.size(), 6u);
    EXPECT_EQ(list.spots[3].call, "SP9XYZ");
    EXPECT_EQ(list.spots[3].references.size(), 2u);
    ASSERT_EQ(pota.requests().size(), 1u);
    EXPECT_EQ(pota.requests()[0].header("User-Agent"), "korvale/0.48.1");
    EXPECT_EQ(wwff.requests().size(), 1u);
}

TEST_F(HeardOverHttps, AFailingSourceIsListedWhileTheOtherArrives) {
    struct Case {
        const char* what;
        Route route;
        std::string error;
    };
    // Both huge bodies are 3 MiB against a limit of 2 MiB. The chunked one announces no length, so
    // the limit has to be kept by counting the bytes as they arrive.
    const Case cases[] = {
        {"server error", Route{.status = 500, .body = "oops"}, "the service answered 500 Internal Server Error"},
        {"HTML error page",
         Route{.body = "<html><body>Down for maintenance</body></html>", .content_type = "text/html"}, "WWFF"},
        {"truncated JSON", Route{.body = spot_fixture("wwff_spots.json"), .truncate_after = 100}, ""},
        {"huge body", Route{.body_size = 3 * 1024 * 1024}, "the service response exceeds 2 MiB"},
        {"huge body without a length", Route{.body_size = 3 * 1024 * 1024, .chunked = true},
         "the service response exceeds 2 MiB"},
    };
    for (const auto& c : cases) {
        wwff.route("GET", "/static/spots.json", c.route);
        const SpotList list = heard({SpotProgram::wwff, SpotProgram::pota});
        ASSERT_EQ(list.failed.size(), 1u) << c.what;
        EXPECT_EQ(list.failed[0].source, "WWFF") << c.what;
        // A body cut short fails in the transfer or in the reader, by timing.
        if (!c.error.empty()) {
            EXPECT_EQ(list.failed[0].error, c.error) << c.what;
        }
        EXPECT_EQ(list.spots.size(), 4u) << c.what;
    }
}

TEST_F(HeardOverHttps, ASourceThatNeverAnswersIsGivenUpAtTheLimit) {
    // The head is held back for 30 seconds, so the fetch limit has to end the wait. The error's
    // text is not compared, only that there is one.
    pota.route("GET", "/spot/activator", Route{.hold_head = std::chrono::seconds(30)});
    const SpotList list = heard({SpotProgram::pota, SpotProgram::wwff});
    ASSERT_EQ(list.failed.size(), 1u);
    EXPECT_EQ(list.failed[0].source, "POTA");
    EXPECT_FALSE(list.failed[0].error.empty());
    EXPECT_EQ(list.spots.size(), 3u);
}

TEST_F(HeardOverHttps, AClosedPortIsThatSourcesFailure) {
    // Replaces the address from SetUp with a port where nothing listens, so the connection itself
    // fails.
    setenv("KORVALE_SERVICE_POTA", ("https://127.0.0.1:" + std::to_string(testing_support::closed_port())).c_str(), 1);
    const SpotList list = heard({SpotProgram::pota, SpotProgram::wwff});
    ASSERT_EQ(list.failed.size(), 1u);
    EXPECT_EQ(list.failed[0].source, "POTA");
    EXPECT_EQ(list.spots.size(), 3u);
}

}  // namespace
}  // namespace korvale::spotting

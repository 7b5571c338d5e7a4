// The directory protocol and lookup runs over real HTTPS against the fake
// QRZ XML and HamQTH services on 127.0.0.1: answers as the services send
// them, and the ways a service misbehaves (slow, an HTML error page, a cut
// answer, another character set, a 500).
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/messages.hpp"
#include "http/web_fetch.hpp"
#include "lookup/directory.hpp"
#include "lookup/run.hpp"
#include "lookup/support/fake_directory.hpp"
#include "support/error_of.hpp"
#include "support/fake_https.hpp"

namespace korvale::lookup {
namespace {

using namespace std::chrono_literals;
using testing::FakeDirectory;
using testing_support::FakeHttps;
using testing_support::full_error_of;
using testing_support::RecordedRequest;
using testing_support::Route;
using testing_support::TestAuthority;

// A fixed lookup time handed to each lookup, so profiles do not depend on the clock. Deadlines are
// separate and come from steady_clock.
const UtcTime kAt{1714564800, 0};

// Two local HTTPS servers present certificates from one test authority, and the client is built to
// trust that authority's file. Declaration order matters: ca_ has to exist before the servers and
// the fetcher that take it in their initialisers.
class DirectoriesOverHttps : public ::testing::Test {
protected:
    // The servers are already running as members, so their origins are known here. Both variables
    // have to be set before the first lookup, or it would go to the public services.
    void SetUp() override {
        // Language 1 gives the English messages that the expected texts use; TearDown goes back to
        // 0.
        set_message_language(1);
        ::setenv("KORVALE_SERVICE_QRZ_XML", qrz_server_.origin().c_str(), 1);
        ::setenv("KORVALE_SERVICE_HAMQTH", hamqth_server_.origin().c_str(), 1);
        serve(qrz_server_, "/xml/current/", qrz_);
        serve(hamqth_server_, "/xml.php", hamqth_);
        // Keyed by the upper-case call, while lookup() asks for "sp/dl1abc": a hit also proves
        // that the call is upper-cased before it is sent.
        qrz_.records["SP/DL1ABC"] = "<call>SP/DL1ABC</call><fname>Jan</fname><addr2>Warszawa</addr2>";
        hamqth_.records["SP/DL1ABC"] = "<callsign>sp/dl1abc</callsign><nick>Janek</nick><grid>jo91AB</grid>";
    }
    // Environment and message language belong to the whole process, so a value left set would leak
    // into later tests, such as ones that expect the public addresses.
    void TearDown() override {
        ::unsetenv("KORVALE_SERVICE_QRZ_XML");
        ::unsetenv("KORVALE_SERVICE_HAMQTH");
        set_message_language(0);
    }
    // The handler runs for each request and holds the directory by reference, so a change to
    // records or expire_next between two lookups takes effect at once. The path is captured by
    // value because the caller's string may be gone by the time a request arrives.
    static void serve(FakeHttps& server, const std::string& path, FakeDirectory& directory) {
        server.route("GET", path, Route{.handler = [&directory, path](const RecordedRequest& r) {
                         return Route{.body = directory.answer(path + "?" + r.query), .content_type = "text/xml"};
                     }});
    }
    std::optional<model::Profile> lookup(LookupContext& context, Deadline deadline = std::nullopt) {
        return lookup_with_session(context, "sp/dl1abc", kAt, deadline);
    }

    TestAuthority ca_;
    FakeHttps qrz_server_{ca_};
    FakeHttps hamqth_server_{ca_};
    FakeDirectory qrz_{model::Provider::qrz};
    FakeDirectory hamqth_{model::Provider::ham_qth};
    std::shared_ptr<const http::WebFetcher> fetcher_ = web_fetcher(http::curl_client_trusting(ca_.ca_file()));
    std::shared_ptr<LookupContext> qrz_context_ =
        std::make_shared<LookupContext>(model::Provider::qrz, "sp5abc", SecretBytes::from_text("pa;ss&w=rd"), fetcher_);
    std::shared_ptr<LookupContext> hamqth_context_ = std::make_shared<LookupContext>(
        model::Provider::ham_qth, "sp5abc", SecretBytes::from_text("pa;ss&w=rd"), fetcher_);
};

// The first lookup costs two requests and leaves its key in the context. The second finds that key
// expired and costs three: refused query, new sign-in, repeated query.
TEST_F(DirectoriesOverHttps, SignInQueryAndReloginAsTheServicesSeeThem) {
    ASSERT_EQ(lookup(*qrz_context_)->qth, "Warszawa");
    qrz_.expire_next = 1;
    ASSERT_EQ(lookup(*qrz_context_)->name, "Jan");
    EXPECT_EQ(qrz_.sign_ins(), 2);
    const auto seen = qrz_server_.requests();
    ASSERT_EQ(seen.size(), 5u);  // sign-in, query, expired query, sign-in, query
    // QRZ separates the sign-in values with semicolons, so a raw ";" would cut the password at
    // "pa". The query is compared as received, still encoded.
    EXPECT_EQ(seen[0].query, "username=sp5abc;password=pa%3Bss%26w%3Drd;agent=korvale/0.48.1");
    EXPECT_EQ(seen[1].query, "s=QrzSessKey1&callsign=SP%2FDL1ABC");
    // The repeated query carries the second key, so the new sign-in replaced the expired one.
    EXPECT_EQ(seen[4].query, "s=QrzSessKey2&callsign=SP%2FDL1ABC");

    ASSERT_EQ(lookup(*hamqth_context_)->gridsquare, "JO91ab");
    // Index 0 is the HamQTH sign-in, index 1 the query that uses the key it returned.
    EXPECT_EQ(hamqth_server_.requests().at(1).query, "id=HqSessId1&callsign=SP%2FDL1ABC&prg=korvale/0.48.1");

    // Only QRZ has a town and only HamQTH a grid, so both checks hold whichever answer arrives
    // first. The name would depend on the order and is left out.
    const auto both = lookup_callsign_thread({qrz_context_, hamqth_context_}, "SP/DL1ABC", kAt, kLookupRunLimit);
    ASSERT_TRUE(both);
    EXPECT_EQ(both->profile.gridsquare, "JO91ab");
    EXPECT_EQ(both->profile.qth, "Warszawa");
}

// Each case already fails at the sign-in, so no key is stored and the next case starts with a
// sign-in again.
TEST_F(DirectoriesOverHttps, MisbehavingServices) {
    struct Case {
        std::string name;
        Route route;
        std::string error;  // the start of the whole error chain
    } cases[] = {
        {"500", Route::html_error(500), "could not connect to qrz.com: the service answered 500 Internal Server Error"},
        {"HTML page", Route{.body = "<html><body>Maintenance</body></html>", .content_type = "text/html"},
         "qrz.com did not return a session key"},
        {"cut XML", Route{.body = "<QRZDatabase><Session><Key>QrzSess", .content_type = "text/xml"},
         "qrz.com did not return a session key"},
        {"cut connection",
         Route{.body = "<QRZDatabase><Session><Key>k</Key></Session></QRZDatabase>", .truncate_after = 10},
         "could not connect to qrz.com: "},
        {"slow", Route{.body = "<QRZDatabase/>", .hold_head = 10s}, "could not connect to qrz.com: "},
    };
    for (const auto& c : cases) {
        qrz_server_.route("GET", "/xml/current/", c.route);
        // The deadline is taken anew for each case. At 1.5 seconds it ends well before the 10
        // second hold of the slow case.
        const std::string got =
            full_error_of([&] { lookup(*qrz_context_, std::chrono::steady_clock::now() + 1500ms); });
        EXPECT_EQ(got.substr(0, c.error.size()), c.error) << c.name << ": " << got;
        // The sign-in address contains the password, so neither its encoded form nor the server
        // address may appear anywhere in the error chain.
        EXPECT_EQ(got.find("pa%3Bss"), std::string::npos) << c.name;
        EXPECT_EQ(got.find("127.0.0.1"), std::string::npos) << c.name;
    }
}

TEST_F(DirectoriesOverHttps, AnswersInAnotherCharacterSet) {
    // Signs in first: the routes set below answer every request with a record and no key, so the
    // later lookups rely on the kept one.
    ASSERT_TRUE(lookup(*hamqth_context_));
    // "Łódź" in ISO-8859-2, as the header declares it.
    hamqth_server_.route("GET", "/xml.php",
                         Route{.body = "<HamQTH><search><callsign>SP/DL1ABC</callsign><qth>\xA3\xF3"
                                       "d\xBC</qth>"
                                       "</search></HamQTH>",
                               .content_type = "text/xml; charset=ISO-8859-2"});
    EXPECT_EQ(lookup(*hamqth_context_)->qth, "Łódź");
    // Undeclared, the same bytes are not UTF-8: replaced, never a failure.
    hamqth_server_.route("GET", "/xml.php",
                         Route{.body = "<search><qth>\xA3\xF3"
                                       "d\xBC</qth></search>",
                               .content_type = "text/xml"});
    // A3 and BC are stray continuation bytes and F3 opens a sequence that "d" does not continue.
    // Each becomes one U+FFFD and the "d" survives.
    EXPECT_EQ(lookup(*hamqth_context_)->qth, "\uFFFD\uFFFDd\uFFFD");
}

// The first run has one answering directory and returns its profile although QRZ is still holding
// its reply. In the second run both are held, so there is no profile to return.
TEST_F(DirectoriesOverHttps, AStalledServiceDoesNotHoldTheRun) {
    qrz_server_.route("GET", "/xml/current/", Route{.body = "<QRZDatabase/>", .hold_head = 30s});
    const auto one = lookup_callsign_thread({qrz_context_, hamqth_context_}, "SP/DL1ABC", kAt, 1s);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->profile.provider, "hamqth.com");

    hamqth_server_.route("GET", "/xml.php", Route{.body = "<HamQTH/>", .hold_head = 30s});
    // Without a kept key the HamQTH side also begins with a sign-in, which the new route holds.
    hamqth_context_->session.with([](auto& k) { k.reset(); });
    // The run's own deadline and the requests' limits end together; either
    // word may come first, neither waits for the held answers.
    const std::string got = testing_support::error_of([&] {
        lookup_callsign_thread({qrz_context_, hamqth_context_}, "X", kAt, 1s);
    });
    // The message names 3 seconds whatever limit was passed, so a run of 1 second yields the same
    // words.
    EXPECT_TRUE(got == "The directory did not respond within 3 seconds." || got.starts_with("could not connect to"))
        << got;
}

}  // namespace
}  // namespace korvale::lookup

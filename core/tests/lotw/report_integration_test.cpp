// The report download over HTTPS to fakes on 127.0.0.1: what reaches the
// server, and each way a download fails, in both languages. The password
// rides in the address, so no failure may carry it.
#include <gtest/gtest.h>

#include <string>

#include "base/messages.hpp"
#include "lotw/report.hpp"
#include "support/error_of.hpp"
#include "support/fake_https.hpp"
#include "support/fake_lotw.hpp"

namespace korvale::lotw {
namespace {

using namespace std::chrono_literals;
using testing_support::closed_port;
using testing_support::FakeHttps;
using testing_support::FakeLotw;
using testing_support::FakeLotwQsl;
using testing_support::FakeLotwSwitches;
using testing_support::full_error_of;
using testing_support::Route;
using testing_support::SilentListener;
using testing_support::TestAuthority;

// Holds the characters that break a query when left bare (space, &, + and =) and ł, which takes
// two bytes in UTF-8.
const std::string kPassword = "Pa ss&w+rd=ł";

class LotwDownload : public ::testing::Test {
protected:
    // The message language is shared by the whole process, so it is set to English (1) for each
    // test and put back to 0 afterwards.
    void SetUp() override { set_message_language(1); }
    void TearDown() override { set_message_language(0); }
    // The client trusts the test authority's certificate file, which lets it accept the fakes on
    // 127.0.0.1. Without limits given, the defaults of ReportLimits apply.
    LotwReportService service(const std::string& base, ReportLimits limits = {}) {
        return lotw_report_service(http::curl_client_trusting(ca_.ca_file()), base, limits);
    }
    // The whole error chain of a download from a server answering route.
    std::string download_error(Route route, ReportLimits limits = {}) {
        // The route is set anew for each call, so one server can play the cases of a table one
        // after another. A download that succeeds comes back as "no error".
        server_.route("GET", std::string(kReportPath), std::move(route));
        return full_error_of([&] { service(server_.origin(), limits).lotw_report_request("Q5ABC", kPassword, ""); });
    }
    // Must stay declared before the server: members are built in this order, and the server is
    // constructed from the authority.
    TestAuthority ca_;
    FakeHttps server_{ca_};
};

TEST_F(LotwDownload, TheQueryArrivesIntactAndTheReportComesBack) {
    FakeLotw lotw(ca_);
    lotw.add_account("Q5ABC", kPassword);
    lotw.add("Q5ABC", FakeLotwQsl{.call = "Q1ABC",
                                  .band = "20M",
                                  .mode = "CW",
                                  .qso_date = "20240501",
                                  .time_on = "120000",
                                  .qslrdate = "20240502",
                                  .rxqsl = "2024-05-02 11:22:33"});
    const LotwReportService lotw_service = service(lotw.origin());

    const std::string first = lotw_service.lotw_report_request("Q5ABC", kPassword, "");
    // An empty since is sent as 1900-01-01, so the answer equals the fake's own report from that
    // date.
    EXPECT_EQ(first, lotw.report("Q5ABC", "1900-01-01"));
    EXPECT_NE(first.find("<CALL:5>Q1ABC"), std::string::npos);
    lotw_service.lotw_report_request("Q5ABC", kPassword, "2024-05-02 11:22:33");

    const auto sent = lotw.requests();
    ASSERT_EQ(sent.size(), 2u);
    // The decoded pairs show that the server reads back the exact password; the raw query below
    // shows how it was encoded on the way.
    EXPECT_EQ(sent[0].query, (std::vector<std::pair<std::string, std::string>>{{"login", "Q5ABC"},
                                                                               {"password", kPassword},
                                                                               {"qso_query", "1"},
                                                                               {"qso_qsl", "yes"},
                                                                               {"qso_qsldetail", "yes"},
                                                                               {"qso_qslsince", "1900-01-01"}}));
    // Space becomes +, a real + becomes %2B, & becomes %26, = becomes %3D, and ł becomes its two
    // bytes %C5%82.
    EXPECT_NE(sent[0].raw_query.find("password=Pa+ss%26w%2Brd%3D%C5%82&"), std::string::npos);
    // The agent carries a version number, so this text has to change whenever that number does.
    EXPECT_EQ(sent[0].user_agent, "korvale/0.48.1");
    EXPECT_NE(sent[1].raw_query.find("qso_qslsince=2024-05-02+11%3A22%3A33"), std::string::npos);
}

// The download judges only the status, not the content: a refused login arrives as an ordinary
// page. Telling it from a report is left to the receive.
TEST_F(LotwDownload, AnyPageOfASuccessfulStatusIsTheAnswer) {
    FakeLotw lotw(ca_);
    lotw.add_account("Q5ABC", kPassword);
    EXPECT_NE(service(lotw.origin()).lotw_report_request("Q5ABC", "wrong", "").find("Username/password incorrect"),
              std::string::npos);
    lotw.set_switches(FakeLotwSwitches{.maintenance_page = true});
    EXPECT_NE(service(lotw.origin()).lotw_report_request("Q5ABC", kPassword, "").find("maintenance"),
              std::string::npos);

    // A byte that is not valid UTF-8 is replaced by U+FFFD and the text around it is kept, so a
    // stray byte does not fail the download.
    server_.route("GET", std::string(kReportPath), Route{.body = "<eoh>\xff<eor>"});
    EXPECT_EQ(service(server_.origin()).lotw_report_request("Q5ABC", kPassword, ""), "<eoh>\uFFFD<eor>");
}

TEST_F(LotwDownload, FailuresGiveTheirMessages) {
    // The cap is inclusive: 1000 bytes pass and 1001 fail. A chunked answer announces no length up
    // front, so there the limit can only be enforced by counting bytes as they arrive.
    const ReportLimits small{.cap = 1000};
    // In the stalling case the connection succeeds and 10 of 100 bytes arrive, so the connect
    // limit does not help and the total of 600 ms has to end it.
    const ReportLimits short_limits{.connect = 300ms, .total = 600ms};
    // The redirect case expects the 302 itself as the error: following it would send the request
    // on to another host.
    const struct {
        const char* name;
        Route route;
        ReportLimits limits;
        std::string en, pl;
    } cases[] = {
        {"exactly the cap", Route{.body_size = 1000}, small, "no error", "no error"},
        {"exactly the cap in chunks", Route{.body_size = 1000, .chunked = true}, small, "no error", "no error"},
        {"a byte over the cap", Route{.body_size = 1001}, small, "LoTW answer too large", "LoTW answer too large"},
        {"a byte over the cap in chunks", Route{.body_size = 1001, .chunked = true}, small, "LoTW answer too large",
         "LoTW answer too large"},
        {"a redirect",
         Route::redirect("https://elsewhere.example/"),
         {},
         "LoTW answered with error 302 Found.",
         "LoTW odpowiedział błędem 302 Found."},
        {"not found",
         Route::html_error(404),
         {},
         "LoTW answered with error 404 Not Found.",
         "LoTW odpowiedział błędem 404 Not Found."},
        {"a status without a phrase",
         Route::html_error(599),
         {},
         "LoTW answered with error 599 <unknown status code>.",
         "LoTW odpowiedział błędem 599 <unknown status code>."},
        {"a download cut short",
         Route{.body = "<eoh><CALL:5>Q1ABC<eor>", .truncate_after = 7},
         {},
         "Cannot connect to LoTW. Try again.",
         "Nie można połączyć się z LoTW. Spróbuj ponownie."},
        {"a body that stalls", Route{.body_size = 100, .stall_after = 10}, short_limits,
         "Cannot connect to LoTW. Try again.", "Nie można połączyć się z LoTW. Spróbuj ponownie."},
    };
    for (const auto& c : cases) {
        // The route is copied into each download, so the same case can run once per language: 1
        // compares with en, 0 with pl.
        for (const std::uint8_t language : {1, 0}) {
            SCOPED_TRACE(c.name);
            set_message_language(language);
            const std::string error = download_error(c.route, c.limits);
            EXPECT_EQ(error, language ? c.en : c.pl);
            // Pa is the start of the password and encoding leaves it unchanged, so this search
            // finds both the plain and the encoded form.
            EXPECT_EQ(error.find("Pa"), std::string::npos);
        }
    }
}

TEST_F(LotwDownload, NoConnectionGivesTheConnectionMessage) {
    SilentListener silent;
    const ReportLimits short_limits{.connect = 300ms, .total = 2s};
    // Three ways to get no connection: a port where nobody listens, a listener that stays silent,
    // and plain HTTP to the port of the running HTTPS server.
    for (const std::string& base :
         {"https://127.0.0.1:" + std::to_string(closed_port()), "https://127.0.0.1:" + std::to_string(silent.port()),
          "http://127.0.0.1:" + std::to_string(server_.port())}) {
        SCOPED_TRACE(base);
        // The comparison covers the full error chain, so an inner error that quoted the address,
        // and with it the password, would fail here.
        EXPECT_EQ(full_error_of([&] { service(base, short_limits).lotw_report_request("Q5ABC", kPassword, ""); }),
                  "Cannot connect to LoTW. Try again.");
    }
    EXPECT_TRUE(server_.requests().empty());  // never sent over plain HTTP
}

}  // namespace
}  // namespace korvale::lotw

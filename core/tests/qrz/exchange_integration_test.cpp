// The form POST over HTTPS to fakes on 127.0.0.1: what reaches the server,
// and each way an exchange fails, in both languages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/messages.hpp"
#include "qrz/reply.hpp"
#include "qrz/service.hpp"
#include "support/error_of.hpp"
#include "support/fake_https.hpp"
#include "support/fake_qrz.hpp"

namespace korvale::qrz {
namespace {

using namespace std::chrono_literals;
using testing_support::error_of;
using testing_support::FakeHttps;
using testing_support::FakeQrz;
using testing_support::FakeQrzSwitches;
using testing_support::full_error_of;
using testing_support::Route;
using testing_support::TestAuthority;

class QrzExchange : public ::testing::Test {
protected:
    // Language 1 gives the English texts and 0 the Polish ones. The setting outlives a test, so
    // TearDown puts 0 back for whatever runs next.
    void SetUp() override { set_message_language(1); }
    void TearDown() override { set_message_language(0); }
    // The client trusts the fixture's own authority, which the fakes built from ca_ present. Tests
    // of slow servers pass a short limit so they need not wait out the default.
    QrzLogbookService service(const std::string& base, std::chrono::milliseconds limit = kExchangeLimit) {
        return qrz_logbook_service(http::curl_client_trusting(ca_.ca_file()), base, limit);
    }
    // Posts one field to a server answering route.
    std::string post_error(Route route, std::chrono::milliseconds limit = kExchangeLimit) {
        // Setting the route again replaces the earlier answer, which lets one server serve a whole
        // table of cases.
        server_.route("POST", "/api", std::move(route));
        const std::vector<FormField> fields{{"KEY", "k"}};
        // The result is the message of the error thrown, or "no error" when the exchange succeeds.
        return error_of([&] { service(server_.origin(), limit).post_form(fields); });
    }
    // Must stay above server_, which is built from it: members are initialised in the order they
    // are declared.
    TestAuthority ca_;
    FakeHttps server_{ca_};
};

TEST_F(QrzExchange, FieldsArriveIntact) {
    FakeQrz qrz(ca_, "KEY-1");
    const std::string adif = "<CALL:6>SP5XYZ<NAME:9>Łukasz &=+ <eor>";
    const std::vector<FormField> fields{{"KEY", "KEY-1"}, {"ACTION", "INSERT"}, {"ADIF", adif}};
    EXPECT_EQ(parse_qrz_reply(service(qrz.origin()).post_form(fields)).at("RESULT"), "OK");
    // The fake keeps both the decoded fields and the raw body, so the round trip and the exact
    // encoding can be checked apart.
    const auto sent = qrz.requests().at(0);
    EXPECT_EQ(sent.fields, (std::vector<std::pair<std::string, std::string>>{
                               {"KEY", "KEY-1"}, {"ACTION", "INSERT"}, {"ADIF", adif}}));
    // Ł travels as its two UTF-8 bytes, C5 81, and a space as %20. Unescaped, the & and = in the
    // name would break the field up and the + could be read as a space.
    EXPECT_NE(sent.body.find("%C5%81ukasz%20%26%3D%2B%20%3Ceor%3E"), std::string::npos) << sent.body;

    server_.route("POST", "/api", Route{.body = "RESULT=OK"});
    service(server_.origin()).post_form(fields);
    const auto head = server_.requests().at(0);
    EXPECT_EQ(head.path, "/api");
    EXPECT_EQ(head.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(head.header("User-Agent"), "korvale/0.48.1");
}

TEST_F(QrzExchange, RepliesTakenOrRefused) {
    // A body of exactly kReplyLimit bytes is taken and one byte more is refused, also when
    // chunked, where no length is announced ahead. An empty body is no error at this level, since
    // parsing is a separate step. Redirects are reported by their status and not followed.
    const struct {
        Route route;
        std::string en, pl;
    } cases[] = {
        {Route{.body = ""}, "no error", "no error"},
        {Route{.body_size = kReplyLimit}, "no error", "no error"},
        {Route{.body_size = kReplyLimit, .chunked = true}, "no error", "no error"},
        {Route{.body_size = kReplyLimit + 1}, "The QRZ response is too large.", "Odpowiedź QRZ jest za duża."},
        {Route{.body_size = kReplyLimit + 1, .chunked = true}, "The QRZ response is too large.",
         "Odpowiedź QRZ jest za duża."},
        {Route::redirect("https://elsewhere.example/api"), "QRZ returned HTTP error 302.",
         "QRZ zwrócił błąd HTTP 302."},
        {Route::redirect("https://elsewhere.example/api", 301), "QRZ returned HTTP error 301.",
         "QRZ zwrócił błąd HTTP 301."},
        {Route::html_error(503), "QRZ returned HTTP error 503.", "QRZ zwrócił błąd HTTP 503."},
        {Route{.body = "RESULT=OK&X=\xff"}, "Invalid QRZ response encoding.",
         "Nieprawidłowe kodowanie odpowiedzi QRZ."},
        {Route{.body = "RESULT=OK&COUNT=12", .truncate_after = 5}, "Incomplete QRZ response.",
         "Niepełna odpowiedź QRZ."},
    };
    // Every row is posted once in each language. The route is passed by value, so the row is still
    // whole for the second post.
    for (const auto& c : cases) {
        set_message_language(1);
        EXPECT_EQ(post_error(c.route), c.en);
        set_message_language(0);
        EXPECT_EQ(post_error(c.route), c.pl);
    }
    // The loop ends in Polish, and the text expected below is English.
    set_message_language(1);
    // RESULT=OK fills bytes 0 to 8, so the lone lead byte stands at index 9, the position named in
    // the message. Here full_error_of is needed, because error_of leaves out the detail after the
    // message.
    server_.route("POST", "/api", Route{.body = "RESULT=OK\xc3"});
    const std::vector<FormField> fields{{"KEY", "k"}};
    EXPECT_EQ(full_error_of([&] { service(server_.origin()).post_form(fields); }),
              "Invalid QRZ response encoding.: incomplete utf-8 byte sequence from index 9");
}

TEST_F(QrzExchange, SlowAndSilentServers) {
    // The limit is shortened here; production keeps 25 s.
    EXPECT_EQ(post_error(Route{.body = "RESULT=OK", .hold_head = 5s}, 300ms), "Cannot connect to QRZ. Try again.");
    // Part of the body has arrived before the limit runs out, so the error is an incomplete reply.
    // Above, not even the head came in time, which counts as no connection.
    EXPECT_EQ(post_error(Route{.body = "RESULT=OK&COUNT=1", .stall_after = 4}, 300ms), "Incomplete QRZ response.");
    const std::vector<FormField> fields{{"KEY", "k"}};
    const std::string closed = "https://127.0.0.1:" + std::to_string(testing_support::closed_port());
    EXPECT_EQ(error_of([&] { service(closed).post_form(fields); }), "Cannot connect to QRZ. Try again.");
    // A server whose certificate no trusted authority signed.
    FakeQrz other(ca_, "k");
    // The server's certificate comes from ca_, while this client trusts a different authority, so
    // the TLS handshake fails before any field is sent.
    const auto untrusting =
        qrz_logbook_service(http::curl_client_trusting(TestAuthority("other").ca_file()), other.origin());
    EXPECT_EQ(error_of([&] { untrusting.post_form(fields); }), "Cannot connect to QRZ. Try again.");
}

TEST_F(QrzExchange, FakeSwitchesSurfaceAsTheirErrors) {
    FakeQrz qrz(ca_, "KEY-1");
    const auto svc = service(qrz.origin(), 300ms);
    const auto status = [&] { return error_of([&] { qrz_request(svc, "KEY-1", "STATUS"); }); };
    // The plain request succeeds first, which shows that the errors below come from the switches
    // and not from the setup.
    EXPECT_EQ(status(), "no error");
    qrz.set_switches({.slow = 5s});
    EXPECT_EQ(status(), "Cannot connect to QRZ. Try again.");
    // The new set replaces the old one whole: slow is back at its default, otherwise the
    // connection error would come up again.
    qrz.set_switches({.cut_after = 3});
    EXPECT_EQ(status(), "Incomplete QRZ response.");
}

}  // namespace
}  // namespace korvale::qrz

// The eQSL service over the one HTTPS client against a fake eQSL on
// 127.0.0.1 with a test authority: the upload form and the inbox's two
// requests as eQSL receives them, the caps, statuses and broken answers,
// and a whole send and receive whose password reaches no error, no log
// and no file.
#include <gtest/gtest.h>

#include "eqsl/receive.hpp"
#include "eqsl/send.hpp"
#include "eqsl/upload.hpp"
#include "support/english.hpp"
#include "support/eqsl_logbook.hpp"
#include "support/error_of.hpp"
#include "support/fake_eqsl.hpp"

namespace korvale::eqsl {
namespace {

using namespace std::chrono_literals;
using testing_support::error_of;
using testing_support::FakeEqsl;
using testing_support::FakeEqslSwitches;
using testing_support::FakeHttps;
using testing_support::Route;
using testing_support::TestAuthority;

// Holds a space, characters with a meaning in URLs and a letter outside ASCII, so a missing or
// doubled encoding changes what the fake service receives.
const std::string kPassword = "Pa ss&/~wörd";
const std::string kConnect = "Cannot connect to eQSL. Try again.";
const std::string kLogin =
    "eQSL did not accept the user name or password. Check them in Settings → Confirmations → eQSL.";

class EqslExchange : public testing::English {
protected:
    // Must stay above client: members are initialised in the order they are declared, and the
    // client needs the authority's file.
    TestAuthority ca;
    http::Client client = http::curl_client_trusting(ca.ca_file());
};

TEST_F(EqslExchange, UploadIsTheMultipartFormEqslReads) {
    FakeEqsl fake(ca);
    fake.add_account("SP5ABC", kPassword);
    const EqslService service = eqsl_service(client, fake.origin());
    const std::string adif = "h<EOH>\n<CALL:6>DL1XYZ<QSO_DATE:8>20240501<TIME_ON:6>100000<BAND:3>20m<MODE:2>CW<EOR>\n";
    const std::string reply = service.eqsl_upload_request("SP5ABC", kPassword, adif);
    EXPECT_EQ(eqsl_parse_upload_reply(reply).added, 1u);
    // The same record sent again is answered as a duplicate, so the parser has to tell a repeat
    // from a new record.
    EXPECT_EQ(eqsl_parse_upload_reply(service.eqsl_upload_request("SP5ABC", kPassword, adif)).duplicates, 1u);

    const auto uploads = fake.uploads();
    ASSERT_EQ(uploads.size(), 2u);
    const auto& up = uploads[0];
    EXPECT_EQ(up.parts.at("EQSL_USER"), "SP5ABC");
    // A multipart field carries its bytes as they are, so the password arrives unencoded here,
    // unlike in the inbox query further down.
    EXPECT_EQ(up.parts.at("EQSL_PSWD"), kPassword);
    EXPECT_EQ(up.parts.at("Filename"), adif);
    EXPECT_EQ(up.file_name, "korvale.adi");
    EXPECT_EQ(up.file_type, "text/plain");
    ASSERT_EQ(up.records.size(), 1u);
    EXPECT_EQ(up.records[0].at("CALL"), "DL1XYZ");
    EXPECT_TRUE(up.content_type.starts_with("multipart/form-data; boundary=korvale-"));
    // Each upload gets a boundary of its own, so two uploads of the same content still differ in
    // their content type.
    EXPECT_NE(up.content_type, uploads[1].content_type);
    const auto requests = fake.requests();
    EXPECT_EQ(requests[0].path, "/qslcard/ImportADIF.cfm");
    EXPECT_EQ(requests[0].query, "");
    // Contains the program's version, so this text has to change together with it.
    EXPECT_EQ(requests[0].header("User-Agent"), "korvale/0.48.1");

    fake.set_switches({.wrong_password = true});
    EXPECT_EQ(error_of([&] { eqsl_parse_upload_reply(service.eqsl_upload_request("SP5ABC", kPassword, adif)); }),
              kLogin);
}

TEST_F(EqslExchange, AnswersAreReadUnderTheirCapAndStatus) {
    FakeHttps server(ca);
    const std::string path = "/qslcard/ImportADIF.cfm";
    // Short limits let the case that stalls in its body end within seconds.
    const EqslService service = eqsl_service(client, server.origin(), Limits{2s, 2s});
    struct Case {
        const char* name;
        Route route;
        std::string result;  // the text, or the error
    };
    const std::string big(kUploadReplyCap, 'x');
    // A body of exactly kUploadReplyCap bytes is accepted and one byte more is refused. The
    // chunked case announces no length, so the limit has to be enforced while the body arrives. A
    // redirect counts as an error status, an empty answer is valid, and each ill-formed UTF-8
    // sequence becomes one replacement character, with the "(" after the first one kept.
    const std::vector<Case> cases = {
        {"exactly the cap", Route{.body_size = kUploadReplyCap}, big},
        {"one byte more", Route{.body_size = kUploadReplyCap + 1}, "eQSL answer too large"},
        {"one byte more, chunked", Route{.body_size = kUploadReplyCap + 1, .chunked = true}, "eQSL answer too large"},
        {"a redirect is not followed", Route::redirect("https://elsewhere.example/"),
         "eQSL answered with error 302 Found."},
        {"an error page", Route::html_error(404), "eQSL answered with error 404 Not Found."},
        {"a code without a phrase", Route{.status = 599, .body = "?"},
         "eQSL answered with error 599 <unknown status code>."},
        {"no content", Route{.status = 204}, ""},
        {"empty", Route{.body = ""}, ""},
        {"ill-formed UTF-8", Route{.body = "a\xC3(b\xF0\x9F\x98"}, "a\uFFFD(b\uFFFD"},
        {"cut short", Route{.body = std::string(1000, 'r'), .truncate_after = 10}, kConnect},
        {"stalled in its body", Route{.body = std::string(1000, 'r'), .stall_after = 10}, kConnect},
    };
    for (const Case& c : cases) {
        server.route("POST", path, c.route);
        std::string got;
        try {
            got = service.eqsl_upload_request("U", "P", "A");
        } catch (const Error& e) {
            got = e.message();
        }
        // Sizes are compared first and the text with a plain ==, because a failing EXPECT_EQ on
        // the large bodies would print them whole. The message shows at most 80 characters.
        EXPECT_EQ(got.size(), c.result.size()) << c.name;
        EXPECT_TRUE(got == c.result) << c.name << ": " << got.substr(0, 80);
    }
    const EqslService nowhere =
        eqsl_service(client, "https://127.0.0.1:" + std::to_string(testing_support::closed_port()), Limits{2s, 1s});
    EXPECT_EQ(error_of([&] { nowhere.eqsl_upload_request("U", "P", "A"); }), kConnect);
    EXPECT_EQ(error_of([&] { eqsl_service(client, "http://127.0.0.1:1").eqsl_upload_request("U", "P", "A"); }),
              kConnect);
}

TEST_F(EqslExchange, InboxIsThePageAndThenTheFileItLinks) {
    FakeEqsl fake(ca);
    fake.add_account("SP5ABC", kPassword);
    fake.add_card("SP5ABC", {{"CALL", "DL1XYZ"},
                             {"QSO_DATE", "20240501"},
                             {"TIME_ON", "1000"},
                             {"BAND", "20M"},
                             {"MODE", "CW"},
                             {"EQSL_QSLRDATE", "20240610"}});
    const EqslService service = eqsl_service(client, fake.origin(), Limits{3s, 2s});
    // Returns the text or the error together with the number of requests this call caused. The
    // count shows how far the call got: 1 means it ended at the page, 2 that it also asked for the
    // file.
    auto inbox = [&](const std::string& password, const std::string& nickname) {
        const std::size_t before = fake.requests().size();
        std::string got;
        try {
            got = service.eqsl_inbox_request("SP5ABC", password, nickname);
        } catch (const Error& e) {
            got = "error: " + e.message();
        }
        return std::pair(got, fake.requests().size() - before);
    };

    auto [file, requests] = inbox(kPassword, "");
    EXPECT_NE(file.find("<CALL:6>DL1XYZ"), std::string::npos);
    EXPECT_EQ(requests, 2u);
    auto recorded = fake.requests();
    EXPECT_EQ(recorded[0].path, "/qslcard/DownloadInBox.cfm");
    // The form encoding turns the space into +, the ~ into %7E and the ö into its two UTF-8 bytes,
    // %C3%B6. An empty nickname leaves the QTHNickname parameter out altogether.
    EXPECT_EQ(recorded[0].query, "UserName=SP5ABC&Password=Pa+ss%26%2F%7Ew%C3%B6rd&HamOnly=1");
    EXPECT_EQ(recorded[1].path, "/downloadedfiles/sp5abc.adi");
    inbox(kPassword, "Home QTH");
    // Index 2 is the page request of this second call, as the first call made requests 0 and 1.
    EXPECT_EQ(fake.requests()[2].query,
              "UserName=SP5ABC&Password=Pa+ss%26%2F%7Ew%C3%B6rd&HamOnly=1&QTHNickname=Home+QTH");

    struct Case {
        const char* name;
        FakeEqslSwitches switches;
        std::string result;
        std::size_t requests;
    };
    // An empty inbox is a result without text, not an error. The two links with a foreign port or
    // scheme stop after one request, so the address is judged before anything is sent to it; the
    // relative link is allowed and fails later with the server's 404.
    const std::vector<Case> cases = {
        {"empty inbox", {.empty_inbox = true}, "", 1},
        {"wrong password", {.wrong_password = true}, "error: " + kLogin, 1},
        {"cut download", {.cut_download = 20}, "error: " + kConnect, 2},
        {"HTML error page", {.html_error = 500}, "error: eQSL answered with error 500 Internal Server Error.", 1},
        {"link to another port",
         {.link = "https://127.0.0.1:8443/x.adi"},
         "error: eQSL gave a disallowed address for the confirmations file.",
         1},
        {"link to plain http",
         {.link = "http://127.0.0.1/x.adi"},
         "error: eQSL gave a disallowed address for the confirmations file.",
         1},
        {"link to a missing file", {.link = "/nothing.adi"}, "error: eQSL answered with error 404 Not Found.", 2},
    };
    for (const Case& c : cases) {
        fake.set_switches(c.switches);
        EXPECT_EQ(inbox(kPassword, ""), std::pair(c.result, c.requests)) << c.name;
    }
    // The switches are cleared first, so the oversized page put on the route is the one thing
    // wrong. It is refused after a single request.
    fake.set_switches({});
    fake.server().route("GET", "/qslcard/DownloadInBox.cfm", Route{.body_size = kInboxPageCap + 1});
    EXPECT_EQ(inbox(kPassword, ""), std::pair(std::string("error: eQSL answer too large"), std::size_t{1}));
}

class EqslSecrets : public testing::EqslLogbook {
protected:
    TestAuthority ca;
};

TEST_F(EqslSecrets, ThePasswordReachesNoErrorLogOrFile) {
    FakeEqsl fake(ca);
    fake.add_account("SP5ABC", kPassword);
    fake.add_card("SP5ABC",
                  {{"CALL", "DL1XYZ"}, {"QSO_DATE", "20240501"}, {"TIME_ON", "1000"}, {"BAND", "20M"}, {"MODE", "CW"}});
    account("SP5ABC", kPassword, "Home");
    contact("2024-05-01T10:00:00Z");
    const EqslService service = eqsl_service(http::curl_client_trusting(ca.ca_file()), fake.origin(), Limits{2s, 2s});

    ::testing::internal::CaptureStderr();
    std::string texts;
    // Gathers the full text of each failure instead of stopping, so one search at the end covers
    // them all. Anything thrown that is not an Error still fails the test.
    auto run = [&](const std::function<void()>& f) {
        try {
            f();
        } catch (const Error& e) {
            texts += e.full_text() + "\n";
        }
    };
    auto both = [&] {
        run([&] { eqsl_receive(s(), service, "2024-06-30", {}); });
        run([&] { eqsl_send(s(), service, std::nullopt, "2024-06-30", {}); });
    };
    // Each entry breaks the exchange at another point: the login, the download, the status, the
    // linked address and the time, where 3 s of delay exceed the 2 s limits.
    for (const FakeEqslSwitches& switches :
         {FakeEqslSwitches{.wrong_password = true}, FakeEqslSwitches{.cut_download = 30},
          FakeEqslSwitches{.html_error = 503}, FakeEqslSwitches{.link = "https://evil.example/x.adi"},
          FakeEqslSwitches{.slow = 3s}}) {
        fake.set_switches(switches);
        both();
    }
    fake.set_switches({});
    both();
    const std::string logged = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(eqsl_waiting(s()), (EqslWaiting{0, 0}));  // the last run went through
    // Finding both messages proves that the failures happened and were collected; with an empty
    // text the searches below would pass without showing anything.
    EXPECT_NE(texts.find(kLogin), std::string::npos);
    EXPECT_NE(texts.find(kConnect), std::string::npos);
    const std::string files = testing::all_files(dir_.path());
    // Besides the plain and the form-encoded password, a piece from its middle is searched for. It
    // has neither the space nor the ö, so it is found even where those two were written
    // differently.
    for (const std::string& form : {kPassword, std::string("Pa+ss%26%2F%7Ew%C3%B6rd"), std::string("ss&/~w")}) {
        EXPECT_EQ(texts.find(form), std::string::npos) << form;
        EXPECT_EQ(logged.find(form), std::string::npos) << form;
        EXPECT_EQ(files.find(form), std::string::npos) << form;
    }
}

// eQSL counts fewer records than went up and refuses none: the send finds
// the ones it left out one by one, marks the rest, and shows eQSL's words.
class EqslSendOverHttps : public EqslSecrets {};

TEST_F(EqslSendOverHttps, ContactsEqslLeavesUncountedStayWaiting) {
    FakeEqsl fake(ca);
    fake.add_account("SP5ABC", kPassword);
    account("SP5ABC", kPassword);
    const Uuid a = contact("2024-05-01T10:00:00Z", "DL1AAA");
    const Uuid b = contact("2024-05-01T10:01:00Z", "DL1BBB");
    const Uuid c = contact("2024-05-01T10:02:00Z", "DL1CCC");
    const EqslService service = eqsl_service(http::curl_client_trusting(ca.ca_file()), fake.origin());
    // With no list of contacts the send takes those still waiting, which is why the later calls
    // deal with DL1BBB alone.
    const auto send = [&] { return eqsl_send(s(), service, std::nullopt, "2024-06-30", {}); };

    fake.set_switches({.uncounted_calls = {"DL1BBB"}});
    auto result = send();
    EXPECT_EQ(result.added, 2u);
    // Without a warning from eQSL, the reason shown is the result line of the reply to the single
    // record.
    EXPECT_EQ(result.rejected,
              (std::vector<confirmations::RejectedRow>{{b, "DL1BBB", "Result: 0 out of 1 records added"}}));
    // One upload with all three contacts, then one for each of them alone: 1 + 3 = 4. The two that
    // eQSL took are still counted once in added.
    EXPECT_EQ(fake.uploads().size(), 4u);
    EXPECT_EQ(field(a, "EQSL_QSL_SENT"), "Y");
    EXPECT_EQ(field(b, "EQSL_QSL_SENT"), "-");
    EXPECT_EQ(field(c, "EQSL_QSL_SENT"), "Y");
    EXPECT_EQ(fake.taken("SP5ABC").size(), 2u);

    // Now eQSL gives a warning, and its words take the place of the plain result line as the
    // reason.
    fake.set_switches({.uncounted_calls = {"DL1BBB"}, .uncounted_warning = "Date out of range for this account"});
    result = send();
    EXPECT_EQ(result.rejected, (std::vector<confirmations::RejectedRow>{
                                   {b, "DL1BBB", "Warning: Y=2024 DL1BBB 20m CW Date out of range for this account"}}));
    EXPECT_EQ(eqsl_waiting(s()), (EqslWaiting{1, 0}));

    fake.set_switches({});
    // With the switches cleared the contact left waiting goes through, so a rejection does not
    // keep it from a later send.
    EXPECT_EQ(send(), (confirmations::EqslUploadResult{1, 0, {}, 0}));
    EXPECT_EQ(field(b, "EQSL_QSL_SENT"), "Y");
    EXPECT_EQ(eqsl_waiting(s()), (EqslWaiting{0, 0}));
}

// A batch with a refused record goes again one by one. Whether eQSL took
// the batch's other records there or takes them only alone, the reply
// counts each record eQSL took once, and a record eQSL held before once as
// a duplicate; the refused one stays waiting with eQSL's words.
TEST_F(EqslSendOverHttps, EveryRecordEqslTakesIsCountedInTheBatchOrAlone) {
    account("SP5ABC", kPassword);
    // Moves on by 4 in each round, so the second round logs contacts from 10:04 on. The logbook is
    // shared by both rounds, while the fake service and what it has taken start anew.
    int minute = 0;
    for (const bool takes_none : {false, true}) {
        SCOPED_TRACE(takes_none ? "a refusal takes none of the batch" : "a refusal takes the rest of the batch");
        FakeEqsl fake(ca);
        fake.add_account("SP5ABC", kPassword);
        // Builds the start time from minute and second: at(3, 30) gives "2024-05-01T10:03:30Z".
        const auto at = [](int m, int sec = 0) { return fmt::format("2024-05-01T10:{:02}:{:02}Z", m, sec); };
        const Uuid a = contact(at(minute), "DL1AAA");
        const Uuid bad = contact(at(minute + 1), "DL1BBB");
        const Uuid c = contact(at(minute + 2), "DL1CCC");
        const Uuid d = contact(at(minute + 3), "DL1DDD");
        // The same contact for eQSL, logged twice: the second is held already.
        const Uuid again = contact(at(minute + 3, 30), "DL1DDD");
        minute += 4;
        fake.set_switches({.refused_calls = {"DL1BBB"}, .refusal_takes_none = takes_none});
        const EqslService service = eqsl_service(http::curl_client_trusting(ca.ca_file()), fake.origin());

        // The contacts are named, in this order, so the DL1BBB left waiting by the first round is
        // not sent again in the second.
        const auto result = eqsl_send(s(), service, std::vector<Uuid>{a, bad, c, d, again}, "2024-06-30", {});
        // The batch goes once and then each of its five records alone.
        EXPECT_EQ(fake.uploads().size(), 1u + 5u);
        EXPECT_EQ(fake.taken("SP5ABC").size(), 3u);
        // When the batch already took a, c and d, sending them alone meets records eQSL holds by
        // then. They must still count as added, not as duplicates, so both rounds end with 3 added
        // and 1 duplicate, the second DL1DDD.
        EXPECT_EQ(result.added, 3u);
        EXPECT_EQ(result.duplicates, 1u);
        EXPECT_EQ(result.rejected, (std::vector<confirmations::RejectedRow>{
                                       {bad, "DL1BBB", "Warning: Y=2024 DL1BBB 20m CW Bad record: Invalid CALL"}}));
        // The duplicate is marked as sent too, since eQSL holds that contact; the refused record
        // keeps "-" and so stays waiting.
        for (const Uuid& id : {a, c, d, again}) EXPECT_EQ(field(id, "EQSL_QSL_SENT"), "Y");
        EXPECT_EQ(field(bad, "EQSL_QSL_SENT"), "-");
    }
}

}  // namespace
}  // namespace korvale::eqsl

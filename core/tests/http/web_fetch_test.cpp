/*
 * Checks the fetch functions at two depths. The earlier tests pass them a scripted client, which
 * plays an answer into the sink and records the requests, so limits, size checks and error texts
 * are compared without a network. The last two use the real curl client against local TLS servers
 * or a closed port. Failures are compared as text, and service messages depend on
 * set_message_language, so tests that expect one set the language first, and those that switch to
 * 0 put 1 back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/messages.hpp"
#include "http/service_failure.hpp"
#include "http/web_fetch.hpp"
#include "support/error_of.hpp"
#include "support/fake_https.hpp"

namespace korvale::http {
namespace {

using testing_support::error_of;
using testing_support::full_error_of;
using namespace std::chrono_literals;

// A client that answers from a script and keeps the requests it was given.
struct ScriptedClient {
    struct Answer {
        int status = 200;
        http::Headers headers;
        std::vector<std::string> pieces;
        std::optional<std::uint64_t> declared;
        std::optional<http::Failure> failure;       // no answer at all
        std::optional<http::Failure> body_failure;  // the body broke off after the pieces
    };
    Answer answer;
    std::vector<http::Request> requests;
    std::size_t pieces_taken = 0;

    // The returned client captures this, so the ScriptedClient has to stay alive and in place
    // while the client is used. The answer is read at each call, so one script serves several
    // fetches.
    http::Client client() {
        return http::Client{
            [this](const http::Request& request, http::Sink& sink) -> std::expected<http::Outcome, http::Failure> {
                requests.push_back(request);
                if (answer.failure) return std::unexpected(*answer.failure);
                http::Outcome outcome;
                outcome.head.status = answer.status;
                outcome.head.headers = answer.headers;
                outcome.head.content_length = answer.declared;
                // Status and declared length are known here, before any body. A sink that refuses
                // the head leaves pieces_taken at 0, which is how the table below tells that no
                // body was read.
                if (!sink.on_head(outcome.head)) {
                    outcome.stopped_by_sink = true;
                    return outcome;
                }
                for (const auto& piece : answer.pieces) {
                    // Counted before the sink decides, so the piece it refuses is included: pieces
                    // of 5, 5 and 1 bytes against a limit of 10 give 3.
                    ++pieces_taken;
                    if (!sink.on_piece(piece)) {
                        outcome.stopped_by_sink = true;
                        return outcome;
                    }
                }
                // Reached only when the sink accepted every piece. A broken body travels inside an
                // outcome that already has a head, and a sink that stopped earlier hides it.
                outcome.body_failure = answer.body_failure;
                return outcome;
            }};
    }
};

TEST(WebFetcher, EachOperationFixesItsLimits) {
    ScriptedClient scripted;
    scripted.answer.pieces = {"<a/>"};
    const auto fetcher = web_fetcher(scripted.client());
    EXPECT_EQ(fetcher->fetch_text("https://example.test/x"), "<a/>");
    fetcher->fetch_text_within("https://example.test/x", 3s);
    // A caller's limit is kept while it is short and capped at 8s: 3s stays 3s, 8.5s becomes 8s.
    fetcher->fetch_text_within("https://example.test/x", 8500ms);
    fetcher->fetch_large("https://example.test/x", 10);
    ASSERT_EQ(scripted.requests.size(), 4u);
    EXPECT_EQ(scripted.requests[0].total_limit, 8s);
    EXPECT_EQ(scripted.requests[1].total_limit, 3s);
    EXPECT_EQ(scripted.requests[2].total_limit, 8s);
    EXPECT_EQ(scripted.requests[3].total_limit, 120s);
    for (const auto& r : scripted.requests) {
        EXPECT_EQ(r.method, http::Method::get);
        EXPECT_TRUE(r.https_only);
        EXPECT_TRUE(r.headers.empty());
        EXPECT_EQ(r.url, "https://example.test/x");
    }
}

TEST(WebFetcher, LargeFetchTakesItsOwnSizeLimit) {
    set_message_language(1);
    ScriptedClient scripted;
    const std::string mib(1024 * 1024, 'x');
    scripted.answer.pieces = {mib, mib, "tail"};
    const auto fetcher = web_fetcher(scripted.client());
    EXPECT_EQ(fetcher->fetch_large("https://example.test/map", 3 * 1024 * 1024).size(), 2 * mib.size() + 4);
    EXPECT_EQ(error_of([&] { fetcher->fetch_text("https://example.test/map"); }), "the service response exceeds 2 MiB");
    // The limit is 1,048,586 bytes, so the first piece fits and the second breaks it. The text
    // gives whole MiB rounded down, hence 1.
    EXPECT_EQ(error_of([&] { fetcher->fetch_large("https://example.test/map", 1024 * 1024 + 10); }),
              "the service response exceeds 1 MiB");
}

TEST(WebFetch, StatusSizeAndTransportFailures) {
    const http::Failure timeout{http::Stage::exchanging, true, "Timeout was reached"};
    const std::optional<http::Failure> none;
    struct Case {
        const char* name;
        int status;
        std::optional<std::uint64_t> declared;
        std::vector<std::string> pieces;
        std::optional<http::Failure> failure;
        std::optional<http::Failure> body_failure;
        std::uint64_t limit;
        const char* english;
        const char* polish;
        std::size_t pieces_taken;
    };
    // The rows also fix which failure wins. The 500 declares 1 GiB against a limit of 100 bytes
    // and still expects the status text, so status outranks size. A declared 3 MiB against 2 MiB
    // fails on the head alone, while a body with no declared length is measured as it arrives: 10
    // bytes pass a limit of 10, and the eleventh fails.
    const Case cases[] = {
        {"404",
         404,
         {},
         {"gone"},
         none,
         none,
         100,
         "the service answered 404 Not Found",
         "usługa odpowiedziała 404 Not Found",
         1},
        {"unknown status",
         599,
         {},
         {},
         none,
         none,
         100,
         "the service answered 599 <unknown status code>",
         "usługa odpowiedziała 599 <unknown status code>",
         0},
        {"a 500 whose declared length is over the limit",
         500,
         1u << 30,
         {},
         none,
         none,
         100,
         "the service answered 500 Internal Server Error",
         "usługa odpowiedziała 500 Internal Server Error",
         0},
        {"declared length over the limit, no body read",
         200,
         3u << 20,
         {"x"},
         none,
         none,
         2u << 20,
         "the service response exceeds 2 MiB",
         "odpowiedź usługi przekracza 2 MiB",
         0},
        {"received body over the limit",
         200,
         {},
         {"12345", "67890", "1"},
         none,
         none,
         10,
         "the service response exceeds 0 MiB",
         "odpowiedź usługi przekracza 0 MiB",
         3},
        {"exactly the limit", 200, {}, {"12345", "67890"}, none, none, 10, "no error", "no error", 2},
        {"no answer",
         200,
         {},
         {},
         timeout,
         none,
         100,
         "the service did not answer in time",
         "usługa nie odpowiedziała w czasie",
         0},
        {"body broke off",
         200,
         {},
         {"12"},
         none,
         timeout,
         100,
         "the service did not answer in time",
         "usługa nie odpowiedziała w czasie",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto language : {std::uint8_t{1}, std::uint8_t{0}}) {
            set_message_language(language);
            // A new client for each language; a shared one would add the second run's pieces to
            // the first run's count.
            ScriptedClient scripted;
            scripted.answer.status = c.status;
            scripted.answer.declared = c.declared;
            scripted.answer.pieces = c.pieces;
            scripted.answer.failure = c.failure;
            scripted.answer.body_failure = c.body_failure;
            EXPECT_EQ(error_of([&] {
                          fetch_bytes(scripted.client(), {"https://example.test/", 1s, c.limit});
                      }),
                      language ? c.english : c.polish);
            EXPECT_EQ(scripted.pieces_taken, c.pieces_taken);
        }
    }
    set_message_language(1);
}

TEST(WebFetch, DecodesTextAndKeepsBytes) {
    ScriptedClient scripted;
    scripted.answer.headers = {{"content-type", "text/xml; charset=ISO-8859-2"}};
    // In ISO-8859-2 the bytes A3 F3 are Ł and ó. They are not valid UTF-8, so the right text comes
    // out only if the charset of the header is applied.
    scripted.answer.pieces = {"\xA3\xF3", "dz"};
    EXPECT_EQ(fetch_decoded_text_blocking(scripted.client(), {"https://example.test/"}), "Łódz");
    // http_get returns the four bytes undecoded. The literal is split because a hex escape
    // swallows every hex digit after it, and d is one.
    EXPECT_EQ(http_get(scripted.client(), "https://example.test/"), to_bytes("\xA3\xF3"
                                                                             "dz"));
    EXPECT_EQ(scripted.requests.back().total_limit, 8s);
}

TEST(WebFetch, ExchangeThreadFailureReachesTheCaller) {
    const http::Client throwing{[](const http::Request&, http::Sink&) -> std::expected<http::Outcome, http::Failure> {
        // Thrown instead of returned as a Failure, so it has to come out with its own text and not
        // as a service message; the fetcher and http_get are both tried.
        throw Error("exchange broke");
    }};
    EXPECT_EQ(error_of([&] { web_fetcher(throwing)->fetch_text("https://example.test/"); }), "exchange broke");
    EXPECT_EQ(error_of([&] { http_get(throwing, "https://example.test/"); }), "exchange broke");
}

// The whole exchange through the real client against a local service.
TEST(WebFetch, ExchangeOverHttps) {
    using testing_support::FakeHttps;
    using testing_support::Route;
    using testing_support::TestAuthority;
    set_message_language(1);
    TestAuthority ca;
    TestAuthority other("another authority");
    FakeHttps server(ca);
    FakeHttps stranger(other);
    // The client is given the file of ca alone, so the certificate of stranger, issued under the
    // other authority, has to be refused.
    const auto client = http::curl_client_trusting(ca.ca_file());
    const std::string closed = "https://127.0.0.1:" + std::to_string(testing_support::closed_port()) + "/";
    // FF FE is the UTF-16LE byte order mark; 41 01 is U+0141, Ł, and 7C 01 is U+017C, ż. Its row
    // declares ISO-8859-2, so the mark outranks the header.
    const std::string utf16le_body("\xFF\xFE\x41\x01\x7C\x01", 6);
    struct Case {
        const char* name;
        Route route;
        std::string url;  // empty: the route's own path on the server
        std::string text;
        std::string error;  // the whole chain: a transport failure keeps the client's text under its own
    };
    // The charset rows show the order of choice: an unknown label is passed over for the next one,
    // a Content-Type with non-ASCII bytes is ignored whole, and the bytes are then read as UTF-8,
    // with U+FFFD for an invalid one. In the size rows a body of exactly kFetchSizeLimit passes
    // and one byte more fails, whether the length is declared or, when chunked, only found by
    // counting.
    const Case cases[] = {
        {"2xx", Route{.status = 203, .body = "<ok/>"}, "", "<ok/>", "no error"},
        {"404", Route::html_error(404), "", "", "the service answered 404 Not Found"},
        {"302, location not fetched", Route::redirect("/elsewhere"), "", "", "the service answered 302 Found"},
        {"unknown status", Route{.status = 599}, "", "", "the service answered 599 <unknown status code>"},
        {"ISO-8859-2",
         Route{.body = "\xA3\xF3"
                       "d\xBC",
               .content_type = "text/xml; charset=ISO-8859-2"},
         "", "Łódź", "no error"},
        {"unknown label, then windows-1250",
         Route{.body = "\x8C\x9F", .content_type = "text/xml; charset=x-klingon; charset=windows-1250"}, "", "Śź",
         "no error"},
        {"quoted charset", Route{.body = "\xC5\x81", .content_type = "text/xml; charset=\"utf-8\""}, "", "Ł",
         "no error"},
        {"non-ASCII Content-Type ignored",
         Route{.body = "\xC5\x81", .content_type = "text/xml; charset=latin2; q=\xC3\xA9"}, "", "Ł", "no error"},
        {"FF FE is UTF-16LE", Route{.body = utf16le_body, .content_type = "text/xml; charset=ISO-8859-2"}, "", "Łż",
         "no error"},
        {"no Content-Type, invalid UTF-8", Route{.body = "a\xE9z", .content_type = ""}, "", "a\uFFFDz", "no error"},
        {"exactly the limit", Route{.body_size = kFetchSizeLimit}, "", std::string(kFetchSizeLimit, 'x'), "no error"},
        {"one byte over, declared", Route{.body_size = kFetchSizeLimit + 1}, "", "",
         "the service response exceeds 2 MiB"},
        {"one byte over, received", Route{.body_size = kFetchSizeLimit + 1, .chunked = true}, "", "",
         "the service response exceeds 2 MiB"},
        // A client that read on would wait for the stalled body until its time limit.
        {"declared over the limit, refused before the body", Route{.body_size = 3u << 20, .stall_after = 0}, "", "",
         "the service response exceeds 2 MiB"},
        {"truncated body", Route{.body = "<a>0123456789</a>", .truncate_after = 5}, "", "",
         "the service's answer broke off: Transferred a partial file"},
        {"stalled body", Route{.body = "<a>0123456789</a>", .stall_after = 5}, "", "",
         "the service did not answer in time: Timeout was reached"},
        {"stalled head", Route{.hold_head = std::chrono::minutes(1)}, "", "",
         "the service did not answer in time: Timeout was reached"},
        {"http refused", Route{}, "http://127.0.0.1:" + std::to_string(server.port()) + "/x", "",
         "the service could not be reached: Unsupported protocol"},
        {"closed port", Route{}, closed, "", "the service could not be reached: Couldn't connect to server"},
        {"another authority", Route{}, stranger.url("/x"), "",
         "the service could not be reached: SSL peer certificate or SSH remote key was not OK"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "/case" + std::to_string(n++);
        server.route("GET", path, c.route);
        const auto before = server.requests().size();
        std::string text;
        // Only a stalled answer waits out its limit, and its text is the same at either stage.
        const auto limit = c.route.hold_head || (c.route.stall_after && *c.route.stall_after > 0) ? 300ms : 10000ms;
        std::string error = "no error";
        try {
            // No size limit is given, so the default applies; the rows built on kFetchSizeLimit
            // depend on that.
            text = fetch_decoded_text_blocking(client, {c.url.empty() ? server.url(path) : c.url, limit});
        } catch (const Error& e) {
            // full_text adds the cause after a colon. A timeout has a cause and is marked as a
            // service failure; a 404 or an oversized body has neither.
            error = e.full_text();
            // Only what happened on the way is a failure of the service itself.
            EXPECT_EQ(e.marked(http::kServiceFailure), e.cause() != nullptr);
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(text, c.text);
        const auto requests = server.requests();
        // Such a case must not go on to the checks below: back() would give the request of an
        // earlier case.
        if (!c.url.empty()) {
            EXPECT_EQ(requests.size(), before);  // nothing reached our server
            continue;
        }
        ASSERT_EQ(requests.size(), before + 1);  // one request, no redirect followed
        EXPECT_EQ(requests.back().path, path);
        EXPECT_EQ(requests.back().header("User-Agent"), "korvale/0.48.1");
    }
    EXPECT_TRUE(stranger.requests().empty());
}

TEST(WebFetch, FailureTextNeverHoldsTheAddress) {
    set_message_language(1);
    testing_support::TestAuthority ca;
    const auto client = http::curl_client_trusting(ca.ca_file());
    // The query carries credentials and the port is closed, so the fetch fails and an address
    // copied into the text would show.
    const std::string url =
        "https://127.0.0.1:" + std::to_string(testing_support::closed_port()) + "/xml?username=sp9xyz&password=s3cret";
    const auto fetch = [&] { web_fetcher(client)->fetch_text_within(url, 1s); };
    const auto error = full_error_of(fetch);
    EXPECT_EQ(error, "the service could not be reached: Couldn't connect to server");
    // Already implied by the match above, but EXPECT goes on after a mismatch, so a reworded text
    // is still searched for the password.
    EXPECT_EQ(error.find("s3cret"), std::string::npos);
    // The operator reads it in the interface language.
    set_message_language(0);
    EXPECT_EQ(error_of(fetch), "nie udało się połączyć z usługą");
    set_message_language(1);
}

}  // namespace
}  // namespace korvale::http

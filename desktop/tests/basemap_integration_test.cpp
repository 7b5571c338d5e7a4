// The base-map proxy against a local HTTPS download server: the pieces it
// fetches, the answers it refuses and the bounds it keeps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "base/messages.hpp"
#include "http/service_failure.hpp"
#include "shell/basemap.hpp"
#include "support.hpp"
#include "support/fake_https.hpp"

namespace korvale::shell {
namespace {

using requests::MapGlyphs;
using requests::MapRange;
using testing_support::FakeHttps;
using testing_support::Route;
using testing_support::TestAuthority;

constexpr std::string_view kArchive = "/map/basemap-v4.pmtiles";
constexpr std::string_view kRegular = "/map/fonts/Noto Sans Regular/0-255.pbf";

// An archive of 64 KiB whose every byte tells its offset apart.
std::string archive_bytes() {
    std::string out(65536, '\0');
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>((i * 7 + i / 256) & 0xff);
    return out;
}

// A download server's answer to range requests: the server library cuts
// the asked-for bytes out of the file and answers 206.
Route ranges_of(std::string file) {
    return Route{.status = 206, .body = std::move(file), .content_type = "application/octet-stream"};
}

// A client that answers every request with this head and these pieces, for
// the answers a real server library would not send.
http::Client answering(http::Head head, std::vector<std::string> pieces, int* pieces_read) {
    return http::Client{[=](const http::Request&, http::Sink& sink) -> std::expected<http::Outcome, http::Failure> {
        http::Outcome out{head, false, std::nullopt};
        if (sink.on_head && !sink.on_head(head)) return out.stopped_by_sink = true, out;
        for (const auto& p : pieces) {
            ++*pieces_read;
            if (!sink.on_piece(p)) return out.stopped_by_sink = true, out;
        }
        return out;
    }};
}

struct Server {
    TestAuthority ca;
    FakeHttps https{ca};
    http::Client client = http::curl_client_trusting(ca.ca_file());
    std::string fetch(const requests::MapPart& part) { return fetch_map_part(client, part, https.origin()); }
    std::string refusal(const requests::MapPart& part) {
        try {
            fetch(part);
        } catch (const Error& e) {
            return e.message();
        }
        return "(accepted)";
    }
};

TEST(BasemapProxy, FetchesRangesAndGlyphFiles) {
    Server s;
    const std::string file = archive_bytes();
    s.https.route("GET", std::string(kArchive), ranges_of(file));
    EXPECT_EQ(s.fetch(MapRange{0, 16384}), file.substr(0, 16384));
    EXPECT_EQ(s.fetch(MapRange{40000, 127}), file.substr(40000, 127));
    // A shorter answer than asked for (the end of the file) is passed on.
    EXPECT_EQ(s.fetch(MapRange{65000, 4096}), file.substr(65000));

    const std::string glyphs("\x0a\x15\x0a\x11Noto Sans Regular\x12\x00", 24);
    s.https.route("GET", std::string(kRegular), Route{.body = glyphs, .content_type = "application/x-protobuf"});
    EXPECT_EQ(s.fetch(MapGlyphs{"Noto Sans Regular", "+0-0255"}), glyphs);

    const auto sent = s.https.requests();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].header("Range"), "bytes=0-16383");
    EXPECT_EQ(sent[1].header("Range"), "bytes=40000-40126");
    EXPECT_EQ(sent[3].path, kRegular);
    EXPECT_EQ(sent[3].header("Range"), "");
    EXPECT_EQ(sent[3].header("User-Agent"), "korvale/0.48.1");
}

TEST(BasemapProxy, RefusesWrongAndOversizedAnswers) {
    Server s;
    struct Case {
        const char* what;
        Route route;
        requests::MapPart part;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"the whole file instead of a range", Route{.body = archive_bytes()}, MapRange{0, 1024},
         "map server answered 200 OK"},
        {"no such file", Route::html_error(404), MapRange{0, 1024}, "map server answered 404 Not Found"},
        {"a redirect is not followed", Route::redirect("https://elsewhere.example/map.pmtiles"), MapRange{0, 1024},
         "map server answered 302 Found"},
        {"a status without a phrase", Route{.status = 599}, MapGlyphs{"Noto Sans Regular", "0-255"},
         "map server answered 599 <unknown status code>"},
        {"a glyph file over 512 KiB", Route{.body_size = 524'289, .chunked = true},
         MapGlyphs{"Noto Sans Regular", "0-255"}, "map answer too large"},
    };
    for (const auto& c : cases) {
        const bool range = std::holds_alternative<MapRange>(c.part);
        s.https.route("GET", std::string(range ? kArchive : kRegular), c.route);
        EXPECT_EQ(s.refusal(c.part), c.expected) << c.what;
    }
    // Exactly at the cap is taken.
    s.https.route("GET", std::string(kRegular), Route{.body_size = 524'288, .chunked = true});
    EXPECT_EQ(s.fetch(MapGlyphs{"Noto Sans Regular", "0-255"}).size(), 524'288u);
    // The redirect's target was never asked for.
    for (const auto& r : s.https.requests()) EXPECT_NE(r.path, "/map.pmtiles");
}

TEST(BasemapProxy, ARangeLongerThanAskedForIsRefused) {
    const auto head = [](std::optional<std::uint64_t> length) {
        http::Head h;
        h.status = 206;
        h.content_length = length;
        return h;
    };
    int read = 0;
    // Declared: refused before any of the body is read.
    auto declared = answering(head(2048), {std::string(2048, 'x')}, &read);
    try {
        fetch_map_part(declared, MapRange{0, 1024}, "https://maps.example");
        ADD_FAILURE() << "a declared 2048 bytes taken for 1024";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "map answer too large");
    }
    EXPECT_EQ(read, 0);
    // Undeclared: refused at the piece that passes the length.
    auto streamed =
        answering(head(std::nullopt), {std::string(1000, 'x'), std::string(24, 'y'), std::string(1, 'z')}, &read);
    try {
        fetch_map_part(streamed, MapRange{0, 1024}, "https://maps.example");
        ADD_FAILURE() << "1025 bytes taken for 1024";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "map answer too large");
    }
    EXPECT_EQ(read, 3);
    // Exactly the length asked for is the piece.
    auto exact = answering(head(1024), {std::string(1000, 'x'), std::string(24, 'y')}, &read);
    EXPECT_EQ(fetch_map_part(exact, MapRange{0, 1024}, "https://maps.example").size(), 1024u);
}

// The page reads that the map service could not be reached, in its
// language; the client's own text stays beneath it for the log.
TEST(BasemapProxy, ATransportFailureIsAServiceFailureOverTheClientsText) {
    TestAuthority ca;
    const auto client = http::curl_client_trusting(ca.ca_file());
    const std::string server = "https://127.0.0.1:" + std::to_string(testing_support::closed_port());
    for (const auto& [language, text] : {std::pair{std::uint8_t{1}, "the service could not be reached"},
                                         std::pair{std::uint8_t{0}, "nie udało się połączyć z usługą"}}) {
        set_message_language(language);
        try {
            fetch_map_part(client, MapRange{0, 16}, server);
            ADD_FAILURE() << "a closed port answered";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), text);
            EXPECT_TRUE(e.marked(http::kServiceFailure));
            ASSERT_NE(e.cause(), nullptr);
            EXPECT_EQ(e.cause()->message(), "Couldn't connect to server");
        }
    }
    set_message_language(0);
}

TEST(BasemapCommand, AnswersRawBytesFromTheDownloadServer) {
    Server s;
    const std::string file = archive_bytes();
    s.https.route("GET", std::string(kArchive), ranges_of(file));
    ::setenv("KORVALE_SERVICE_BASEMAP", s.https.origin().c_str(), 1);
    ::setenv("KORVALE_CA_FILE", s.ca.ca_file().c_str(), 1);
    testing::Shell shell;
    const Reply r = shell.call("basemap", R"({"part":{"kind":"range","offset":127,"length":300}})");
    ::unsetenv("KORVALE_SERVICE_BASEMAP");
    ::unsetenv("KORVALE_CA_FILE");
    ASSERT_TRUE(r.ok) << r.body();
    EXPECT_TRUE(r.bytes);
    EXPECT_EQ(r.body(), file.substr(127, 300));
    // Waiting on the network never takes a blocking worker.
    EXPECT_EQ(shell.pool.thread_count(), 0u);
}

}  // namespace
}  // namespace korvale::shell

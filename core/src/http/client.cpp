/*
 * Runs single HTTP exchanges on libcurl and streams the answer to the caller's sink. perform_with
 * checks the scheme, sets up a fresh handle and gives libcurl two callbacks that write into one
 * Exchange on its stack. After the blocking transfer it turns that state and libcurl's code into
 * an Outcome, once a final head was delivered, or else into a Failure with the stage reached. The
 * two public clients differ in the trust they pass in. read_all works on top of whichever Client
 * it is given and collects the body through a sink that enforces the limit.
 */
#include "http/client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>

#include "base/error.hpp"
#include "base/text.hpp"

namespace korvale::http {

// The view points into `headers`, so it is valid only while this Head lives and its headers stay
// unchanged.
std::optional<std::string_view> Head::header(std::string_view name) const {
    for (const auto& [n, v] : headers)
        if (text::ascii_iequals(n, name)) return std::string_view(v);
    return std::nullopt;
}

namespace {

void init_curl_once() {
    static std::once_flag once;
    // When the initialiser throws, call_once leaves the flag unset, so the next exchange tries
    // again.
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw Error("the HTTP client could not be initialised");
    });
}

struct EasyCloser {
    void operator()(CURL* c) const noexcept { curl_easy_cleanup(c); }
};
struct ListCloser {
    void operator()(curl_slist* l) const noexcept { curl_slist_free_all(l); }
};
struct UrlCloser {
    void operator()(CURLU* u) const noexcept { curl_url_cleanup(u); }
};

Failure failure(Stage stage, CURLcode code) {
    return Failure{stage, code == CURLE_OPERATION_TIMEDOUT, curl_easy_strerror(code)};
}

// The scheme of an address libcurl can parse, lower-case; none when it cannot.
std::optional<std::string> scheme_of(const std::string& url) {
    std::unique_ptr<CURLU, UrlCloser> handle(curl_url());
    // With flags 0 libcurl does not guess a scheme, so "example.org/x" fails here instead of
    // passing as http.
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
    char* scheme = nullptr;
    if (curl_url_get(handle.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK || !scheme) return std::nullopt;
    std::string out = text::ascii_lower(scheme);
    // libcurl allocated the string; it is freed only after the lower-case copy was taken.
    curl_free(scheme);
    return out;
}

// Line ends are stripped from the back only. A bare "\r\n" thus becomes empty, which
// on_header_line takes as the end of a head.
std::string_view trim_ows(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// What one exchange has seen so far; libcurl's callbacks write it.
struct Exchange {
    Sink* sink = nullptr;
    Head head;
    bool head_delivered = false;
    bool stopped_by_sink = false;
    std::exception_ptr error;  // thrown by a sink; raised again once libcurl has returned

    // A header line, the status line included. Interim answers (1xx) start
    // over at their status line, so only the final answer's head remains.
    bool on_header_line(std::string_view line) {
        if (head_delivered) return true;  // trailers of a chunked body
        if (line.starts_with("HTTP/")) {
            head = Head{};
            const auto space = line.find(' ');
            if (space != std::string_view::npos) {
                // For "HTTP/1.1 200 OK" the space is at 8 and the three characters after it give
                // 200. Without a readable number the status stays 0, which counts as interim
                // below, and no head is delivered.
                auto code = line.substr(space + 1, 3);
                std::from_chars(code.data(), code.data() + code.size(), head.status);
            }
            return true;
        }
        const auto content = trim_ows(line);
        if (content.empty()) {
            if (head.status < 200) return true;  // the end of an interim answer
            head_delivered = true;
            // Returning false makes the callback report 0 bytes taken, and libcurl aborts with an
            // error code. The flag is what later tells this stop from a real failure.
            if (sink->on_head && !sink->on_head(head)) {
                stopped_by_sink = true;
                return false;
            }
            return true;
        }
        const auto colon = content.find(':');
        if (colon == std::string_view::npos) return true;
        std::string name(content.substr(0, colon));
        std::string value(trim_ows(content.substr(colon + 1)));
        if (text::ascii_iequals(name, "content-length")) {
            std::uint64_t length = 0;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
            // The whole value must be one number that fits 64 bits: "12" is taken, "12, 12" leaves
            // the length unset. The header itself is kept in the list either way.
            if (ec == std::errc() && end == value.data() + value.size() && !value.empty()) head.content_length = length;
        }
        head.headers.emplace_back(std::move(name), std::move(value));
        return true;
    }

    bool on_body(std::string_view piece) {
        if (sink->on_piece && !sink->on_piece(piece)) {
            stopped_by_sink = true;
            return false;
        }
        return true;
    }
};

// libcurl's header and write callbacks: a sink's exception must not cross C code.
template <bool (Exchange::*handle)(std::string_view)>
std::size_t exchange_callback(char* data, std::size_t size, std::size_t count, void* user) noexcept {
    auto* exchange = static_cast<Exchange*>(user);
    const std::size_t n = size * count;
    try {
        return (exchange->*handle)(std::string_view(data, n)) ? n : 0;
    } catch (...) {
        // Kept here while libcurl unwinds; perform_with raises it again after curl_easy_perform
        // returns.
        exchange->error = std::current_exception();
        return 0;
    }
}

// libcurl takes 0 as "no limit"; a limit of nothing must still end the exchange.
long limit_ms(std::chrono::milliseconds limit) {
    // Both 0 and negative limits become 1 ms.
    return static_cast<long>(std::max<std::chrono::milliseconds::rep>(limit.count(), 1));
}

// How the exchange decides whom to trust.
struct Trust {
    std::optional<std::string> ca_file;  // only this file; none is the system's authorities
};

std::expected<Outcome, Failure> perform_with(const Trust& trust, const Request& request, Sink& sink) {
    init_curl_once();
    const auto scheme = scheme_of(request.url);
    if (!scheme) return std::unexpected(failure(Stage::refused, CURLE_URL_MALFORMAT));
    const bool https = *scheme == "https";
    // "http" passes only when the request clears https_only; a scheme such as "ftp" is refused in
    // both cases.
    if (!https && (request.https_only || *scheme != "http"))
        return std::unexpected(failure(Stage::refused, CURLE_UNSUPPORTED_PROTOCOL));

    std::unique_ptr<CURL, EasyCloser> easy(curl_easy_init());
    if (!easy) return std::unexpected(failure(Stage::refused, CURLE_FAILED_INIT));
    CURL* h = easy.get();
    Exchange exchange;
    exchange.sink = &sink;

    std::unique_ptr<curl_slist, ListCloser> headers;
    auto add_header = [&](const std::string& line) {
        curl_slist* next = curl_slist_append(headers.get(), line.c_str());
        if (!next) throw Error("out of memory");
        // Appending to a non-empty list returns the same head pointer, so ownership is released
        // first: reset alone would free the list just extended. When the append fails, the old
        // list is still owned and gets freed.
        headers.release();
        headers.reset(next);
    };
    bool has_content_type = false;
    for (const auto& [name, value] : request.headers) {
        // "Name;" is libcurl's way of sending a header with an empty value.
        add_header(value.empty() ? name + ";" : name + ": " + value);
        has_content_type = has_content_type || text::ascii_iequals(name, "content-type");
    }
    // Only the headers the caller asked for: no Accept, no Expect handshake
    // and no guessed form type on a POST.
    add_header("Accept:");
    // A name with a bare colon tells libcurl to leave out its own header of that name, unlike the
    // "Name;" form above.
    add_header("Expect:");
    if (request.method == Method::post && !has_content_type) add_header("Content-Type:");

    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, https ? "https" : "http");
    // Keeps libcurl from using signals for its timeouts, which is needed when exchanges run on
    // several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // libcurl copies string options, so a temporary is enough here. The POST body further down is
    // the exception.
    curl_easy_setopt(h, CURLOPT_USERAGENT, std::string(kUserAgent).c_str());
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    // Otherwise a proxy's reply to CONNECT would reach on_header_line and its 200 would be
    // delivered as the answer's head.
    curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, limit_ms(request.total_limit));
    if (request.connect_limit) curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, limit_ms(*request.connect_limit));
    if (trust.ca_file) {
        curl_easy_setopt(h, CURLOPT_CAINFO, trust.ca_file->c_str());
        // Clears the default authority directory as well, so that the named file is the only
        // source of trust.
        curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
    }
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    if (request.method == Method::post) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        // The explicit size lets a body contain zero bytes. libcurl keeps only the pointer set
        // next, so `request.body` must stay unchanged until the transfer ends.
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
    }
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, exchange_callback<&Exchange::on_header_line>);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, exchange_callback<&Exchange::on_body>);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &exchange);

    const CURLcode code = curl_easy_perform(h);
    // Checked before the result code, because a sink that threw also shows up there as a failed
    // write.
    if (exchange.error) std::rethrow_exception(exchange.error);

    if (exchange.head_delivered) {
        Outcome outcome{std::move(exchange.head), exchange.stopped_by_sink, std::nullopt};
        // Once a head was delivered the caller gets an Outcome even if the body broke off; the
        // error code caused by the sink's own stop is not reported as a failure.
        if (code != CURLE_OK && !exchange.stopped_by_sink) outcome.body_failure = failure(Stage::exchanging, code);
        return outcome;
    }
    if (code == CURLE_OK) {
        // A transfer that ended without a final answer's head (HTTP/0.9 is off).
        return std::unexpected(failure(Stage::exchanging, CURLE_WEIRD_SERVER_REPLY));
    }
    // Whether the connection (TLS included) was made decides between "never
    // sent" and "may have arrived".
    curl_off_t connected_at = 0;
    // The time stays 0 when that step was never completed. For https it is the TLS handshake that
    // counts: a refused certificate after a good TCP connection is still `connecting`.
    curl_easy_getinfo(h, https ? CURLINFO_APPCONNECT_TIME_T : CURLINFO_CONNECT_TIME_T, &connected_at);
    return std::unexpected(failure(connected_at > 0 ? Stage::exchanging : Stage::connecting, code));
}

Client client_with(Trust trust) {
    return Client{
        [trust = std::move(trust)](const Request& request, Sink& sink) { return perform_with(trust, request, sink); }};
}

}  // namespace

const Client& curl_client() {
    static const Client client{[](const Request& request, Sink& sink) {
        Trust trust;
        // Read again for each exchange, so a change takes effect without a new client; an empty
        // value counts as unset.
        if (const char* file = std::getenv("KORVALE_CA_FILE"); file && *file) trust.ca_file = file;
        return perform_with(trust, request, sink);
    }};
    return client;
}

Client curl_client_trusting(std::string ca_file) { return client_with(Trust{std::move(ca_file)}); }

std::expected<ReadAll, Failure> read_all(const Client& client, const Request& request, std::uint64_t body_limit) {
    ReadAll result;
    Sink sink{
        [&](const Head& head) {
            // A length equal to the limit passes. An undeclared or understated length is caught by
            // the piece check below.
            if (head.content_length && *head.content_length > body_limit) {
                result.problem = ReadProblem::too_large;
                return false;
            }
            return true;
        },
        [&](std::string_view piece) {
            // Tested before appending: with a limit of 10 and 8 bytes held, a piece of 3 is
            // dropped whole and the 8 bytes remain.
            if (result.response.body.size() + piece.size() > body_limit) {
                result.problem = ReadProblem::too_large;
                return false;
            }
            result.response.body.append(piece);
            return true;
        },
    };
    auto outcome = client.perform(request, sink);
    // A stop for size does not arrive here as an error, since the head had already been delivered;
    // `problem` carries it instead.
    if (!outcome) return std::unexpected(std::move(outcome.error()));
    result.response.head = std::move(outcome->head);
    result.body_failure = std::move(outcome->body_failure);
    return result;
}

}  // namespace korvale::http

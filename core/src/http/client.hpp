#pragma once
// The one HTTPS client of the back end. Every outside service (callbooks,
// spot lists, the update server, QRZ, eQSL, LoTW, published programs, the
// base map) goes through a Client, so tests can put a fake behind it or
// point it at a local server that trusts only a test authority.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvale::http {

inline constexpr std::string_view kUserAgent = "korvale/0.48.1";

enum class Method { get, post };

using Headers = std::vector<std::pair<std::string, std::string>>;

// One exchange. Redirects are never followed: a 3xx is an answer like any
// other. The user agent is always kUserAgent; `headers` are the request's
// only other headers.
struct Request {
    Method method = Method::get;
    std::string url;
    Headers headers;
    std::string body;  // sent unchanged with a POST
    std::chrono::milliseconds total_limit{8000};
    // Name lookup, TCP and TLS set-up; none means only total_limit applies.
    std::optional<std::chrono::milliseconds> connect_limit;
    // Anything but an https address fails before anything is sent.
    bool https_only = true;
};

// Where an exchange failed without an answer, so that callers can tell
// "never sent" from "may have arrived".
enum class Stage {
    refused,     // before anything was sent: an address that does not parse or is not https
    connecting,  // name lookup, TCP or TLS set-up, the connect limit
    exchanging,  // after the connection was made: sending, awaiting or reading the answer
};

struct Failure {
    Stage stage = Stage::exchanging;
    bool timed_out = false;
    // The client's own description of the failure kind; never the address,
    // a header or the body.
    std::string description;
};

// The status line and headers of an answer.
struct Head {
    int status = 0;
    Headers headers;  // in the order received, names as sent
    // Content-Length when the answer declared one.
    std::optional<std::uint64_t> content_length;
    // The first header of that name, ASCII case ignored.
    std::optional<std::string_view> header(std::string_view name) const;
};

// What the caller does with an answer as it arrives. Returning false from
// either stops the exchange there; perform then gives the Head it has.
struct Sink {
    std::function<bool(const Head&)> on_head;
    std::function<bool(std::string_view piece)> on_piece;
};

struct Outcome {
    Head head;
    bool stopped_by_sink = false;
    // The answer broke off or timed out while its body was read; what was
    // read reached the sink.
    std::optional<Failure> body_failure;
};

// The service object: one operation, so a test can substitute a fake.
struct Client {
    std::function<std::expected<Outcome, Failure>(const Request&, Sink&)> perform;
};

// The real client on libcurl with OpenSSL. Nothing is shared between
// exchanges: no connection, cookie or TLS session is reused. It trusts the
// system's authorities, or only the PEM file that KORVALE_CA_FILE names.
const Client& curl_client();
// The same client trusting only the authorities of one PEM file (tests).
Client curl_client_trusting(std::string ca_file);

// A whole answer read under a body limit.
struct Response {
    Head head;
    std::string body;
};

enum class ReadProblem { none, too_large };

// perform, collecting the body. A declared length above body_limit stops
// before any body byte is read; a body that would pass the limit stops at
// that piece. Both give too_large with what was read so far (the head
// always). A body of exactly body_limit bytes is taken.
struct ReadAll {
    Response response;
    ReadProblem problem = ReadProblem::none;
    std::optional<Failure> body_failure;
};
std::expected<ReadAll, Failure> read_all(const Client& client, const Request& request, std::uint64_t body_limit);

// The standard reason phrase of a status code, empty when it has none.
std::string_view reason_phrase(int status);
// "404 Not Found", or "599 <unknown status code>".
std::string status_text(int status);

// The body as text: a byte order mark (UTF-8, UTF-16LE, UTF-16BE) decides
// and is dropped; otherwise the first known WHATWG charset label of the
// Content-Type (used only when it is visible ASCII and tabs); otherwise
// UTF-8. Malformed sequences become U+FFFD; never fails.
std::string decode_body(std::optional<std::string_view> content_type, std::string_view bytes);

}  // namespace korvale::http

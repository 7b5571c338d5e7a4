#pragma once
// The web fetcher, and the one bounded GET behind it and the logbook session's
// getter: status 200 to 299 only, a body within its size limit, no redirect
// followed. Failures throw korvale::Error with "the service answered 404 Not
// Found", "the service response exceeds 2 MiB", or, for a transport
// failure, "the service could not be reached" (or did not answer in time,
// or broke off) over the client's own description. Never the address: it
// may carry a password in its query. Transport failures are
// http::service_failure.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "base/bytes.hpp"
#include "http/client.hpp"

namespace korvale::http {

inline constexpr std::chrono::milliseconds kFetchTimeLimit{8000};
inline constexpr std::uint64_t kFetchSizeLimit = 2 * 1024 * 1024;

struct FetchRequest {
    std::string url;  // an absolute https address
    std::chrono::milliseconds time_limit = kFetchTimeLimit;
    std::uint64_t size_limit = kFetchSizeLimit;
};

// The body as it arrived, on the calling thread.
Bytes fetch_bytes(const http::Client& client, const FetchRequest& request);
// The body decoded by its byte order mark or its Content-Type charset, on the calling thread.
std::string fetch_decoded_text(const http::Client& client, const FetchRequest& request);
// fetch_decoded_text on an exchange thread of its own; the caller waits, and
// whatever the exchange throws is thrown here.
std::string fetch_decoded_text_blocking(const http::Client& client, const FetchRequest& request);

// The logbook session's getter: 8 s, 2 MiB, the body's bytes, on an
// exchange thread of its own.
Bytes http_get(const http::Client& client, const std::string& url);

// Blocking web fetches for the callsign directories, the spot lists and the
// published catalogs. Each operation fixes its own time and body limits and
// gives the answer's body decoded as text, or throws korvale::Error with the
// exchange's failure ("the service answered 404 Not Found", "the service
// response exceeds 2 MiB", or the client's own description, never the
// address).
class WebFetcher {
public:
    virtual ~WebFetcher() = default;
    // 8 s, 2 MiB.
    virtual std::string fetch_text(const std::string& url) const = 0;
    // The given time, at most 8 s; 2 MiB.
    virtual std::string fetch_text_within(const std::string& url, std::chrono::milliseconds limit) const = 0;
    // 120 s, the given body limit.
    virtual std::string fetch_large(const std::string& url, std::uint64_t body_limit) const = 0;
};

// The fetcher over an HTTP client (the real one, or one that trusts only a
// test authority).
std::shared_ptr<const WebFetcher> web_fetcher(http::Client client);

}  // namespace korvale::http

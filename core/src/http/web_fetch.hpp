#pragma once
// The one bounded GET behind the web fetcher and the logbook session's
// getter: status 200 to 299 only, a body within its size limit, no redirect
// followed. Failures throw korvale::Error with "the service answered 404 Not
// Found", "the service response exceeds 2 MiB", or, for a transport
// failure, "the service could not be reached" (or did not answer in time,
// or broke off) over the client's own description. Never the address: it
// may carry a password in its query. Transport failures are
// http::service_failure.
#include <chrono>
#include <cstdint>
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

}  // namespace korvale::http

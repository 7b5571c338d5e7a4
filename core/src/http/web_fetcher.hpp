#pragma once
// Blocking web fetches for the callsign directories, the spot lists and the
// published catalogs.
// Each operation fixes its own time and body limits and gives the answer's
// body decoded as text, or throws korvale::Error with the exchange's
// failure ("the service answered 404 Not Found", "the service response
// exceeds 2 MiB", or the client's own description, never the address).
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "http/client.hpp"

namespace korvale::http {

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

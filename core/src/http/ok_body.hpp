#pragma once
// The body of a successful answer, read under a cap: the shape the
// outside services share, each keeping its own messages around it.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "http/client.hpp"

namespace korvale::http {

struct OkBody {
    int status = 0;
    std::string body;
    // A piece would have taken the body past the cap; the exchange stopped
    // there and body holds what came before it.
    bool too_large = false;
    std::optional<Failure> body_failure;
    bool ok() const { return status >= 200 && status <= 299; }
};

// perform, reading the body only of a 2xx answer: the body of a failed
// status is not read (body stays empty). The cap is checked before each
// piece is kept; a body of exactly cap bytes is taken.
std::expected<OkBody, Failure> read_ok_body(const Client& client, const Request& request, std::uint64_t cap);

}  // namespace korvale::http

#pragma once
// The socket addresses the device requests take: read as a.b.c.d:port or
// [IPv6]:port, and checked to name one host.
#include <optional>
#include <string_view>

#include "network/relay_url.hpp"

namespace korvale::handlers {

// The parse error of a text that is no socket address.
inline constexpr std::string_view kSocketAddressSyntax = "invalid socket address syntax";

// The address, or kSocketAddressSyntax, wrapped in `wrap` when one is given.
model::DirectAddress parse_socket_address_or(std::string_view text,
                                             std::optional<std::string_view> wrap = std::nullopt);

// The unspecified address (0.0.0.0, ::) is no host.
bool is_unspecified(const model::DirectAddress& address) noexcept;

// Neither unspecified nor multicast (224.0.0.0/4, ff00::/8), and a port
// other than 0.
bool points_to_a_host(const model::DirectAddress& address) noexcept;

}  // namespace korvale::handlers

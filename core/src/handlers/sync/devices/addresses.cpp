/*
 * Parses socket addresses for the device requests and tests whether one can stand for a single
 * host.
 */
#include "handlers/sync/devices/addresses.hpp"

#include <string>

#include "base/error.hpp"

namespace korvale::handlers {

model::DirectAddress parse_socket_address_or(std::string_view text, std::optional<std::string_view> wrap) {
    if (auto parsed = model::parse_socket_address(text)) return *parsed;
    const Error syntax{std::string(kSocketAddressSyntax)};
    if (wrap) throw Error(std::string(*wrap), syntax);
    throw syntax;
}

bool is_unspecified(const model::DirectAddress& address) noexcept {
    // An IPv4 address fills just the first four bytes, so the rest are not looked at.
    const std::size_t length = address.v6 ? 16 : 4;
    for (std::size_t i = 0; i < length; ++i)
        if (address.address[i] != 0) return false;
    return true;
}

bool points_to_a_host(const model::DirectAddress& address) noexcept {
    // The mask keeps the top four bits: 239 (0xef) gives 0xe0 and is multicast, 240 (0xf0) is not.
    const bool multicast = address.v6 ? address.address[0] == 0xff : (address.address[0] & 0xf0) == 0xe0;
    return !is_unspecified(address) && !multicast && address.port != 0;
}

}  // namespace korvale::handlers

#include "sync/route.hpp"

#include <fmt/format.h>

#include "network/relay_url.hpp"

namespace korvale::sync {

std::string_view transport_name(TransportKind kind) noexcept {
    return kind == TransportKind::p2p ? "p2p" : "direct-tcp";
}

Error sync_route_error(TransportKind kind, std::string_view address, const Error& cause) {
    if (model::is_route_address(address)) return Error(fmt::format("{} route failed", transport_name(kind)), cause);
    return pairing_route_error(kind, address, cause);
}

Error pairing_route_error(TransportKind kind, std::string_view address, const Error& cause) {
    return Error(fmt::format("{} route to {} failed", transport_name(kind), address), cause);
}

}  // namespace korvale::sync

#include "sync/route.hpp"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <variant>

#include "network/relay_protocol.hpp"
#include "network/relay_url.hpp"

namespace korvale::sync {

std::string_view transport_name(TransportKind kind) noexcept {
    return kind == TransportKind::p2p ? "p2p" : "direct-tcp";
}

Error sync_route_error(TransportKind kind, std::string_view address, const Error& cause) {
    if (model::is_route_address(address)) return Error(fmt::format("{} route failed", transport_name(kind)), cause);
    return pairing_route_error(kind, address, cause);
}

namespace {

// Where a route address leads, as the operator can read it: its relay's
// host:port, else its direct addresses; none for one that does not parse.
std::optional<std::string> route_destination(std::string_view address) {
    model::EndpointAddress route;
    try {
        route = model::parse_route_address(address);
    } catch (const Error&) {
        return std::nullopt;
    }
    std::string direct;
    for (const auto& entry : route.addrs) {
        if (const auto* relay = std::get_if<model::RelayAddress>(&entry)) {
            if (const auto url = http::parse_url(relay->url)) return "relay " + network::relay_socket_address(*url);
        } else if (const auto* d = std::get_if<model::DirectAddress>(&entry)) {
            direct += (direct.empty() ? "" : ", ") + d->text();
        }
    }
    if (direct.empty()) return std::nullopt;
    return direct;
}

}  // namespace

Error pairing_route_error(TransportKind kind, std::string_view address, const Error& cause) {
    // A route address is a long base64 text that tells the operator
    // nothing; where it leads does.
    if (model::is_route_address(address)) {
        const auto destination = route_destination(address);
        if (!destination) return Error(fmt::format("{} route failed", transport_name(kind)), cause);
        return Error(fmt::format("{} route to {} failed", transport_name(kind), *destination), cause);
    }
    return Error(fmt::format("{} route to {} failed", transport_name(kind), address), cause);
}

}  // namespace korvale::sync

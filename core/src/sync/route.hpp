#pragma once
// How a sync round or a pairing reaches a peer's address, and what a failed
// connection says: the transport's own error stays inside, wrapped.
#include <string_view>

#include "base/error.hpp"

namespace korvale::sync {

enum class TransportKind { direct_tcp, p2p };

// "direct-tcp" or "p2p".
std::string_view transport_name(TransportKind kind) noexcept;

// "<transport> route failed" for a peer-to-peer route address, whose text
// says nothing to the operator, else "<transport> route to <address> failed".
Error sync_route_error(TransportKind kind, std::string_view address, const Error& cause);
// A pairing's error names where the ticket's address leads: a route
// address by its relay's host:port or its direct addresses, any other
// address as written.
Error pairing_route_error(TransportKind kind, std::string_view address, const Error& cause);

// Runs connect() (the chosen transport's dialler) and gives its session
// stream; its failure comes back as the error above.
template <class Connect>
auto connect_sync_route(TransportKind kind, std::string_view address, Connect&& connect) -> decltype(connect()) {
    try {
        return connect();
    } catch (const Error& e) {
        throw sync_route_error(kind, address, e);
    }
}
template <class Connect>
auto connect_pairing_route(TransportKind kind, std::string_view address, Connect&& connect) -> decltype(connect()) {
    try {
        return connect();
    } catch (const Error& e) {
        throw pairing_route_error(kind, address, e);
    }
}

}  // namespace korvale::sync

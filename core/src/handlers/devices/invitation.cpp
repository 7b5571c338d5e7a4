/*
 * Chooses the address an invitation carries, checks it against the running connection and issues
 * the ticket for it. The connection state is copied first; a p2p address takes precedence over the
 * LAN listener, and a listener bound to the unspecified address is made concrete by asking the
 * system which local address it would use towards the target. An address given by the caller
 * replaces this choice but passes the same checks. The store is opened only after they succeed, so
 * a refused address issues no ticket.
 */
#include "handlers/devices/invitation.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "base/error.hpp"
#include "base/hash.hpp"
#include "base/messages.hpp"
#include "crypto/keys.hpp"
#include "handlers/devices/addresses.hpp"
#include "network/tcp.hpp"
#include "pairing/ticket.hpp"
#include "store/authorize.hpp"
#include "store/sqlite.hpp"

namespace korvale::handlers {

namespace {

constexpr Message kNoAddress{"nie można ustalić adresu tego komputera; włącz połączenia lub wpisz adres ręcznie",
                             "cannot determine this computer's address; turn on connections or enter the address by "
                             "hand"};
constexpr Message kNotTheRoute{"adres zaproszenia musi być adresem uruchomionego endpointu p2p",
                               "the invitation address must be the address of a running p2p endpoint"};
constexpr Message kTurnOnConnections{"najpierw włącz połączenia", "turn on connections first"};
constexpr Message kMustPointHere{"adres zaproszenia musi wskazywać ten komputer",
                                 "the invitation address must point to this computer"};
constexpr Message kPortDiffers{"port zaproszenia różni się od portu nasłuchu",
                               "the invitation port differs from the listening port"};
// One text in both languages.
constexpr std::string_view kEnterOwnAddress = "podaj adres IPv4:port lub [IPv6]:port tego komputera";


// The local address of a UDP socket connected towards target; connecting
// a datagram socket only picks the route, nothing is sent.
std::optional<network::DirectAddress> local_address_towards(const network::DirectAddress& target) {
    // An IPv4 socket, so the target must be IPv4 too; reachable_lan_address turns IPv6 targets
    // away before calling.
    network::Socket s(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!s) return std::nullopt;
    sockaddr_in any{};
    any.sin_family = AF_INET;
    // Binding to the unspecified address and port 0 leaves the local address open until connect
    // settles it from the route.
    if (::bind(s.fd(), reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) return std::nullopt;
    // Linux refuses to connect a datagram socket to a broadcast address without this option. The
    // result is ignored because other targets do not need it.
    const int on = 1;
    ::setsockopt(s.fd(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(target.port);
    // The address bytes are already in network order and are copied as they stand; only the port
    // needs converting.
    std::memcpy(&to.sin_addr, target.address.data(), 4);
    if (::connect(s.fd(), reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) return std::nullopt;
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(s.fd(), reinterpret_cast<sockaddr*>(&local), &length) != 0 || local.sin_family != AF_INET)
        return std::nullopt;
    network::DirectAddress out;
    std::memcpy(out.address.data(), &local.sin_addr, 4);
    out.port = ntohs(local.sin_port);
    return out;
}

}  // namespace

std::optional<std::string> reachable_lan_address(std::string_view listener, std::string_view target) {
    const auto listening = network::parse_socket_address(listener);
    if (!listening) return std::nullopt;
    // A listener on a concrete address is the answer by itself, and the target is not even parsed.
    if (!is_unspecified(*listening)) return listening->text();
    const auto towards = network::parse_socket_address(target);
    if (!towards || towards->v6 || is_unspecified(*towards) || towards->port == 0) return std::nullopt;
    auto local = local_address_towards(*towards);
    if (!local || is_unspecified(*local)) return std::nullopt;
    // The lookup returned the temporary socket's own port. With the listener on port 4000 and the
    // temporary socket on 51000, the result must say 4000.
    local->port = listening->port;
    return local->text();
}

std::optional<std::string> invitation_address(const session::ConnectionState& state, std::string_view target) {
    // The p2p address is returned as stored, without consulting the target.
    if (state.p2p_address) return state.p2p_address;
    if (state.lan_address) return reachable_lan_address(*state.lan_address, target);
    return std::nullopt;
}

InviteAnswer handle_invite(session::Session& session, const std::optional<std::string>& address,
                           std::string_view target, const Clock& clock) {
    // Copies taken inside the callback, so the checks below work on one consistent snapshot. The
    // fallback is worked out even when the caller gave an address.
    std::optional<std::string> lan, route, fallback;
    try {
        session.connection_state().with([&](const session::ConnectionState& state) {
            lan = state.lan_address;
            route = state.p2p_address;
            fallback = invitation_address(state, target);
        });
    } catch (const Error&) {
        // Any Error raised while reading the state is replaced by this one message.
        throw Error("listener unavailable");
    }
    // Binds to one of the two without copying. A given address that fails the checks is an error;
    // the fallback does not step in for it.
    const std::optional<std::string>& chosen = address ? address : fallback;
    if (!chosen) throw Error(tr(kNoAddress));
    if (route) {
        // Compared as text, so another spelling of the same endpoint is refused; the fallback
        // passes because it is this very string.
        if (*chosen != *route) throw Error(tr(kNotTheRoute));
    } else {
        if (!lan) throw Error(tr(kTurnOnConnections));
        const network::DirectAddress invited = parse_socket_address_or(*chosen, kEnterOwnAddress);
        if (!points_to_a_host(invited)) throw Error(tr(kMustPointHere));
        // An invitation for port 4001 is refused while the listener has 4000. The fallback passes,
        // since it already carries the listener's port.
        if (parse_socket_address_or(*lan).port != invited.port) throw Error(tr(kPortDiffers));
    }
    store::Store store = session::open_joined_store(session);
    const store::Ticket ticket = pairing::issue_invitation(store, *chosen, pairing::kInviteLifetime, clock);
    return InviteAnswer{pairing::write_ticket(ticket), crypto::key_fingerprint(ticket.context.authority),
                        ticket.expires};
}

}  // namespace korvale::handlers

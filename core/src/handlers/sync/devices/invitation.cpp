/*
 * Issues the invitation another computer joins with, after making sure that the address in it is
 * one this device answers on. The running route and listener addresses are copied out of the
 * connection state, a default is derived from them, and the chosen address is checked against
 * whichever of the two applies. The joined store is opened only once the address has passed, so a
 * refused request issues no ticket.
 */
#include "handlers/sync/devices/invitation.hpp"


#include "base/error.hpp"
#include "base/hash.hpp"
#include "base/messages.hpp"
#include "crypto/keys.hpp"
#include "handlers/sync/devices/addresses.hpp"
#include "network/tcp.hpp"
#include "pairing/ticket.hpp"
#include "session_network/discovery.hpp"
#include "store/authorize.hpp"
#include "store/sqlite.hpp"

namespace korvale::handlers {

namespace {

constexpr Message kNoOwnAddress{"nie można ustalić adresu tego komputera; włącz połączenia lub wpisz adres ręcznie",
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


}  // namespace

InviteAnswer handle_invite(session::Session& session, const std::optional<std::string>& address, const Clock& clock) {
    std::optional<std::string> lan, route;
    try {
        // Both addresses are copied in one guarded step, so they belong to the same moment, and
        // the checks below can throw without holding the state.
        session.connection_state().with([&](const session::ConnectionState& state) {
            lan = state.lan_address;
            route = state.p2p_address;
        });
    } catch (const Error&) {
        throw Error("listener unavailable");
    }
    // The route address, else the listener as devices on the way to the
    // discovery target dial it.
    std::optional<std::string> fallback = route;
    if (!fallback && lan) fallback = session_network::lan_pairing_address(session, *lan);
    // A given address wins even when it is an empty string, which then has to pass the same
    // checks. The reference binds to one of two optionals that both live until the return.
    const std::optional<std::string>& chosen = address ? address : fallback;
    if (!chosen) throw Error(tr(kNoOwnAddress));
    if (route) {
        // While a route runs, the texts must be identical, so even a correct LAN address is
        // refused. The default passes by itself, being that very route address.
        if (*chosen != *route) throw Error(tr(kNotTheRoute));
    } else {
        // This is reached without a listener only when the caller gave an address; with none
        // given, the missing default was refused above.
        if (!lan) throw Error(tr(kTurnOnConnections));
        const model::DirectAddress invited = parse_socket_address_or(*chosen, kEnterOwnAddress);
        if (!points_to_a_host(invited)) throw Error(tr(kMustPointHere));
        if (parse_socket_address_or(*lan).port != invited.port) throw Error(tr(kPortDiffers));
    }
    store::Store store = session::open_joined_store(session);
    const store::Ticket ticket = pairing::issue_invitation(store, *chosen, pairing::kInviteLifetime, clock);
    return InviteAnswer{pairing::write_ticket(ticket), crypto::key_fingerprint(ticket.context.authority),
                        ticket.expires};
}

}  // namespace korvale::handlers

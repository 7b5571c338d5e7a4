/*
 * Joins a collection with an invitation ticket. The ticket, the authority's fingerprint and any
 * context already held are checked first; only then is the issuing device dialled, the token sent
 * and the reply compared with the ticket. The membership is stored after those comparisons,
 * followed by the server as a peer and the log's name.
 */
#include "pairing/join.hpp"

#include <algorithm>
#include <variant>

#include "base/error.hpp"
#include "crypto/keys.hpp"
#include "logbooks/membership.hpp"
#include "network/relay_url.hpp"
#include "pairing/log_name.hpp"
#include "pairing/messages.hpp"
#include "store/authorize.hpp"
#include "sync/answer.hpp"
#include "sync/message.hpp"
#include "sync/peers.hpp"
#include "sync/route.hpp"
#include "sync/session_messages.hpp"

namespace korvale::pairing {

void check_pairing_response(store::Store& store, const Ticket& ticket, std::string_view fingerprint,
                            const sync::ConnectFn& connect, const std::optional<std::string>& own_address,
                            const Clock& clock) {
    if (own_address) sync::check_peer_address(*own_address);
    // The expiry second itself still counts: with expires at 1000, a clock at 1000 passes and one
    // at 1001 is refused.
    if (ticket.protocol != sync::kMeshProtocol || ticket.expires < clock.now().seconds)
        throw Error("invalid or expired ticket");
    if (crypto::key_fingerprint(ticket.context.authority) != fingerprint) throw Error("authority fingerprint mismatch");
    store::check_device(ticket.server);
    // Holding the ticket's own context is allowed, so a device may join its collection again;
    // join_by_code refuses when any context is held.
    if (store::has_context(store.connection)) {
        const store::Context held = store::load_context(store.connection);
        if (held != ticket.context) throw Error("device already belongs to another collection");
    }
    const store::DeviceSecrets own = store::check_secure_storage(store);

    const auto transport =
        model::is_route_address(ticket.address) ? sync::TransportKind::p2p : sync::TransportKind::direct_tcp;
    std::unique_ptr<network::SessionStream> stream = sync::connect_pairing_route(transport, ticket.address, connect);
    // The ticket carries the server's transport key, so the dial is given it to expect, where
    // pairing by code has none to give.
    network::NoiseSession session = network::dial_noise_session(std::move(stream), own.secrets.transport_secret.text(),
                                                                ticket.server.transport_key, ByteView{});
    sync::write_message(
        session, sync::Message(sync::Pair{std::string(sync::kMeshProtocol), ticket.token, own.device, own_address}));
    sync::Message reply;
    try {
        reply = sync::read_message(session);
    } catch (const Error& e) {
        // Of the server's refusals only a spent invitation says why.
        if (e.carries(logbooks::kInvitationUsed)) throw Error(tr(messages::kInvitationUsed));
        throw Error("unexpected pairing response", e);
    }
    const auto* paired = std::get_if<sync::Paired>(&reply);
    if (!paired) throw Error("unexpected pairing response");
    if (paired->context != ticket.context) throw Error("pairing context mismatch");
    // The whole device record must match, not just its id, so the ticket's server has a grant in
    // the reply before it is recorded as a peer.
    if (std::none_of(paired->grants.begin(), paired->grants.end(),
                     [&](const auto& g) { return g.body.device == ticket.server; }))
        throw Error("missing server grant");
    logbooks::join_collection(store, paired->context, paired->grants, paired->logbook);
    sync::record_peer(store, store::Peer{ticket.server.id, ticket.address});
    receive_log_name(session, store);
}

}  // namespace korvale::pairing

/*
 * Carries out both ends of a sync round over an encrypted session. The dialling end sends its
 * grant and inventory and gets back the peer's inventory with grants and revocations; then the two
 * exchange deltas and compare state hashes. Membership is checked before the exchange and again
 * once the store may have changed. One end writes where the other reads, so a change to the
 * message order at one end needs the matching change at the other.
 */
#include "sync/round.hpp"

#include <optional>
#include <utility>

#include "base/error.hpp"
#include "json/json.hpp"
#include "logbooks/apply.hpp"
#include "network/tcp.hpp"
#include "store/authorize.hpp"
#include "store/replicated.hpp"
#include "store/rows.hpp"
#include "store/sync_state.hpp"
#include "sync/delta.hpp"
#include "sync/inventory.hpp"
#include "sync/peers.hpp"
#include "sync/section_checks.hpp"
#include "sync/session_messages.hpp"

namespace korvale::sync {
namespace {

store::SignedRevocation read_revocation(std::string_view text) {
    return json::from_text<store::SignedRevocation>(text);
}

// Steps every round repeats: this device is still a member.
store::SignedGrant check_own_grant(store::Store& store, std::string_view own_transport_key) {
    store::SignedGrant own = store::own_device_grant(store);
    store::check_device_grant(store, own, own_transport_key);
    return own;
}

}  // namespace

const ErrorMark kStatesApart{"states apart"};

std::string sync_until_agreed(const std::function<std::string()>& round) {
    for (int attempt = 1;; ++attempt) {
        try {
            return round();
        } catch (const Error& e) {
            // Only an error carrying the mark is retried. With a limit of 3, attempts 1 and 2 that
            // end apart go round again and attempt 3 rethrows; any other error leaves at once.
            if (attempt >= kRoundsWhileApart || !e.carries(kStatesApart)) throw;
        }
    }
}

void apply_peer_revocation(store::Store& store, const store::SignedRevocation& revocation) {
    if (!store::has_context(store.connection)) throw Error("device has not joined a collection");
    const store::Context context = store::load_context(store.connection);
    store::verify_envelope_revocation(revocation, context.authority);
    // The authority's signature does not show that the revocation is meant for this device, so the
    // target is compared before anything is imported.
    if (store::load_identity(store.connection).device.id != revocation.body.device)
        throw Error("revocation targets another device");
    store::Bundle bundle;
    bundle.revocations.push_back(revocation);
    logbooks::import_bundle(store, bundle, peer_record_checks());
}

std::string sync_with_peer(store::Store& store, const Uuid& peer, std::string_view address, TransportKind transport,
                           const ConnectFn& connect, const network::HandshakeOptions& options) {
    const auto peer_grant =
        store::load_json_by_id(store.connection, store::Table::grants, peer.to_string(), read_stored_grant);
    if (!peer_grant) throw Error("peer grant unavailable");
    const std::string& peer_key = peer_grant->body.device.transport_key;
    store::check_device_grant(store, *peer_grant, peer_key);
    const store::DeviceSecrets own = store::check_secure_storage(store);
    const std::string own_key = own.device.transport_key;
    const store::SignedGrant own_grant = check_own_grant(store, own_key);

    auto stream = connect_sync_route(transport, address, connect);
    const store::Context context = store::require_context(store);
    network::NoiseSession session =
        network::dial_noise_session(std::move(stream), own.secrets.transport_secret.text(), peer_key,
                                    network::route_payload(context.collection), options);

    const store::Inventory mine = build_inventory(store.connection);
    write_message(session, Message(Sync{std::string(kMeshProtocol), own_grant, mine}));
    Message reply = read_message(session);
    if (auto* revoked = std::get_if<Revoked>(&reply)) {
        apply_peer_revocation(store, revoked->revocation);
        throw Error("device revoked");
    }
    auto* answer = std::get_if<InventoryReply>(&reply);
    if (!answer) throw Error("expected peer inventory");
    store::check_inventory(answer->inventory);
    // Metadata brings grants and revocations ahead of the deltas; events and packs are refused
    // before the import, so neither enters the store by this step.
    if (!answer->metadata.events.empty() || !answer->metadata.packs.empty()) throw Error("invalid inventory metadata");
    logbooks::import_bundle(store, answer->metadata, peer_record_checks());
    // The import may just have stored a revocation of the peer or of this device, so both grants
    // are checked again before any delta is sent, the peer's now against the key of the live
    // session.
    store::check_device_grant(store, *peer_grant, session.peer_key);
    check_own_grant(store, own_key);

    network::extend_session_deadline(session);
    {
        // A first sync's deltas take minutes on a slow link; the deadline
        // follows their records.
        const network::DeadlineFollowsRecords moving(session);
        // The dialling end sends first and the answering end receives first. If both began by
        // receiving, each would wait for the other.
        send_deltas(session, store, answer->inventory);
        receive_deltas(session, store);
    }
    // Hashed after the peer's deltas are received; an earlier hash would leave out what they
    // brought.
    const std::string state_hash = logbooks::sync_state_hash(store);
    write_message(session, Message(Ack{state_hash}));
    const Message last = read_message(session);
    const auto* ack = std::get_if<Ack>(&last);
    if (!ack) throw Error("expected durable peer acknowledgement");
    if (ack->state_hash != state_hash)
        throw Error("peer acknowledgement differs from local durable state; retry synchronization", kStatesApart);
    record_peer_sync(store, peer, state_hash);
    return state_hash;
}

std::string sync_with_peer(store::Store& store, const Uuid& peer, std::string_view address, TransportKind transport) {
    return sync_with_peer(store, peer, address, transport, [&]() -> std::unique_ptr<network::SessionStream> {
        if (transport == TransportKind::p2p) throw Error("p2p transport unavailable");
        return network::dial_tcp_sync(address);
    });
}

void answer_sync(store::Store& store, network::NoiseSession& session, const Sync& request) {
    if (request.protocol != kMeshProtocol) throw Error("unsupported protocol");
    store::check_inventory(request.inventory);
    const store::Context context = store::require_context(store);
    const store::SignedGrant& grant = request.grant;
    store::check_record_device(grant, context);
    // Grants are passed between devices in the metadata, so presenting one is not enough: its
    // transport key must be the one the caller holds in this session.
    if (grant.body.device.transport_key != session.peer_key) throw Error("transport key does not match device grant");
    const std::string caller = grant.body.device.id.to_string();
    // Looked up before the device check below, which throws for a revoked device; in the other
    // order the caller would never be sent its revocation.
    if (auto revocation =
            store::load_json_by_id(store.connection, store::Table::revocations, caller, read_revocation)) {
        write_message(session, Message(Revoked{std::move(*revocation)}));
        return;
    }
    store::check_device_grant(store, grant, session.peer_key);
    // Stored before the reply is built, so the caller's grant is among those sent back and its
    // signed records find a granted signer when its deltas arrive.
    store::Bundle caller_grant;
    caller_grant.grants.push_back(grant);
    logbooks::import_bundle(store, caller_grant, peer_record_checks());

    InventoryReply reply;
    reply.inventory = build_inventory(store.connection);
    reply.metadata.grants = store::load_table_json(store.connection, store::Table::grants, read_stored_grant);
    reply.metadata.revocations = store::load_table_json(store.connection, store::Table::revocations, read_revocation);
    write_message(session, Message(std::move(reply)));
    network::extend_session_deadline(session);

    {
        const network::DeadlineFollowsRecords moving(session);
        receive_deltas(session, store);
        // The store may have changed while the deltas came in, so the caller's membership is
        // checked once more before it is sent any.
        store::check_device_grant(store, grant, session.peer_key);
        send_deltas(session, store, request.inventory);
    }
    // This side's share of the round is stored once its last delta is
    // sent: its hash is taken while the caller still applies those deltas.
    const std::string state_hash = logbooks::sync_state_hash(store);
    const Message last = read_message(session);
    const auto* ack = std::get_if<Ack>(&last);
    if (!ack) throw Error("expected receiver acknowledgement");
    // Unequal hashes are not an error at this end: no sync record is written, but the hash is
    // still sent, so that the caller sees the difference and can start another round.
    if (ack->state_hash == state_hash) record_peer_sync(store, grant.body.device.id, state_hash);
    write_message(session, Message(Ack{state_hash}));
}

}  // namespace korvale::sync

/*
 * Makes, sends and accepts signed statements that a device can be reached at an address for a
 * short time. The sending path signs the body with this device's key, encodes it as compact JSON
 * and sends it as one datagram. The receiving path parses it, then checks protocol, collection,
 * time and address before it looks up the sender's stored grant and verifies the signature with
 * the key found there. Just an announcement that passes them all is recorded as a peer route.
 */
#include "discovery/announcement.hpp"

#include <fmt/format.h>

#include "base/error.hpp"
#include "crypto/signature.hpp"
#include "store/authorize.hpp"
#include "store/bundle.hpp"
#include "store/rows.hpp"
#include "sync/peers.hpp"

namespace korvale::discovery {

namespace {

void check_address(std::string_view address) {
    if (!sync::is_printable_address(address))
        throw Error(fmt::format("peer address must be printable and at most {} characters", sync::kPeerAddressLimit));
}

// Replaces the store's error with one message that both the sending and the receiving side report.
store::Context context_of(store::Store& store) {
    try {
        return store::require_context(store);
    } catch (const Error&) {
        throw Error("device has not joined a collection");
    }
}


}  // namespace

SignedAnnouncement make_announcement(store::Store& store, std::string_view address, std::int64_t lifetime,
                                     const Clock& clock) {
    if (lifetime < 1 || lifetime > kLongestLifetime) throw Error("announcement lifetime must be 1..60 seconds");
    check_address(address);
    const store::DeviceSecrets own = store::check_secure_storage(store);
    const store::Context context = context_of(store);
    // One clock reading serves both times, so expires_at minus issued_at is exactly the lifetime,
    // which the receiver limits to the same 60 seconds.
    const std::int64_t now = clock.now().seconds;
    Announcement body{
        std::string(kMeshProtocol), context.collection, own.device.id, std::string(address), now, now + lifetime};
    return crypto::sign_envelope(std::move(body), own.secrets.signing_secret.text(), crypto::tag::discovery);
}

std::string encode_announcement(store::Store& store, std::string_view address, std::int64_t lifetime,
                                const Clock& clock) {
    std::string datagram = json::to_compact(make_announcement(store, address, lifetime, clock));
    // The discovery loop receives into a buffer of this same size, so a longer datagram would not
    // fit there.
    if (datagram.size() > kDatagramLimit) throw Error("announcement exceeds discovery datagram limit");
    return datagram;
}

void send_announcement(store::Store& store, const network::Socket& socket, const SocketAddress& target,
                       std::string_view address, std::int64_t lifetime, const Clock& clock) {
    const std::string datagram = encode_announcement(store, address, lifetime, clock);
    send_datagram(socket, as_bytes(datagram), target);
}

store::Peer receive_announcement(store::Store& store, ByteView datagram, const Clock& clock) {
    SignedAnnouncement signed_announcement;
    try {
        signed_announcement = parse_announcement(datagram);
    } catch (const Error& e) {
        throw Error("malformed announcement", e);
    }
    return accept_announcement(store, signed_announcement, clock);
}

store::Peer accept_announcement(store::Store& store, const SignedAnnouncement& signed_announcement,
                                const Clock& clock) {
    const Announcement& a = signed_announcement.body;
    const store::Context context = context_of(store);
    const std::int64_t now = clock.now().seconds;
    if (a.protocol != kMeshProtocol || a.collection != context.collection)
        throw Error("announcement belongs to another protocol or collection");
    // Differences without overflow: a hostile sender picks the integers.
    std::int64_t ahead = 0;
    std::int64_t span = 0;
    // An overflowing difference is decided by comparing the two values directly. Otherwise up to
    // 30 seconds ahead is allowed: with now at 1000, an issue time of 1030 passes and 1031 does
    // not.
    const bool issued_in_time =
        __builtin_sub_overflow(a.issued_at, now, &ahead) ? a.issued_at < now : ahead <= kClockSkewSeconds;
    // The lifetime must be 1 to 60 seconds. This also bounds how old an accepted announcement can
    // be, because expires_at may not lie before now.
    const bool span_ok =
        !__builtin_sub_overflow(a.expires_at, a.issued_at, &span) && span > 0 && span <= kLongestLifetime;
    const bool in_window = issued_in_time && a.expires_at >= now && span_ok;
    if (!in_window) throw Error("announcement is expired or outside the allowed clock skew");
    check_address(a.address);
    const auto grant =
        store::load_json_by_id(store.connection, store::Table::grants, a.device.to_string(), sync::read_stored_grant);
    if (!grant) throw Error("announcement device is not an authorized collection member");
    // An announcement carries no transport key, so the grant's own is passed.
    store::check_device_grant(store, *grant, grant->body.device.transport_key);
    // The signing key comes from the stored grant and not from the datagram, so the signature ties
    // the address to a member this store already knows.
    crypto::verify_envelope(signed_announcement, grant->body.device.signing_key, crypto::tag::discovery);
    if (store::load_identity(store.connection).device.id == a.device) throw Error("ignoring own announcement");
    store::Peer peer{a.device, a.address};
    // Comes last, so a rejected announcement leaves the stored routes as they were.
    sync::record_peer(store, peer);
    return peer;
}

// Gives nothing for a datagram that does not parse. The result is fit for routing a datagram, not
// for believing it.
std::optional<Uuid> peek_announcement_collection(ByteView datagram) {
    try {
        return parse_announcement(datagram).body.collection;
    } catch (const Error&) {
        return std::nullopt;
    }
}

}  // namespace korvale::discovery

/*
 * Changes what the logbook records about its other devices and about the relay of the Internet
 * route. The relay setting, the hidden mark and a peer's address are written through
 * in_write_transaction, which opens the joined store and commits after the write has returned.
 * Revocation opens the store itself, because it must first compare the typed name with the one on
 * record. Refusals leave as Error, mostly with a text that tr picks from a Polish and English
 * pair.
 */
#include "handlers/sync/devices/devices.hpp"

#include "base/error.hpp"
#include "base/messages.hpp"
#include "base/text.hpp"
#include "handlers/sync/devices/addresses.hpp"
#include "logbooks/membership.hpp"
#include "logbooks/routes.hpp"
#include "network/relay_url.hpp"
#include "store/bundle.hpp"
#include "store/rows.hpp"
#include "store/settings.hpp"
#include "store/sqlite.hpp"
#include "sync/peers.hpp"

namespace korvale::handlers {

namespace {

constexpr Message kRouteRunning{
    "trasa internetowa już działa; zmiana przekaźnika zadziała po ponownym uruchomieniu aplikacji",
    "the Internet route is already running; a relay change takes effect after restarting the application"};
constexpr Message kNotInThisLog{"to urządzenie nie należy do tego logu", "this device does not belong to this log"};
constexpr Message kNameMismatch{"nazwa nie zgadza się z odwoływanym urządzeniem",
                                "the name does not match the device being revoked"};
constexpr Message kCannotRevoke{"nie można odwołać dostępu urządzenia", "cannot revoke the device's access"};
constexpr Message kInvalidP2p{"nieprawidłowy adres p2p", "invalid p2p address"};
constexpr Message kInvalidPeer{"nieprawidłowy adres peera", "invalid peer address"};
// One text in both languages.
constexpr std::string_view kEnterPeerAddress = "podaj adres IP:port lub adres p2p";

// A throw from `write` skips the commit. The store is declared before the transaction, so the
// transaction is destroyed first, while its connection still exists. An immediate transaction
// takes SQLite's write lock at the start, so what `write` reads cannot be changed by another
// writer before it commits.
template <class Write>
void in_write_transaction(session::Session& session, Write&& write) {
    store::Store store = session::open_joined_store(session);
    store::Transaction tx(store.connection, store::Transaction::Kind::immediate);
    write(store);
    tx.commit();
}

}  // namespace

bool endpoint_in_use(const session::ConnectionState& state) noexcept { return state.p2p_address.has_value(); }

bool endpoint_in_use(session::Session& session) {
    try {
        return session.connection_state().with(
            [](const session::ConnectionState& state) { return endpoint_in_use(state); });
    } catch (const Error&) {
        // An unreadable state must not look like a stopped route: answering true makes set_relay
        // refuse instead of storing a change.
        return true;
    }
}

void set_relay(session::Session& session, const std::optional<std::string>& url) {
    if (endpoint_in_use(session)) throw Error(tr(kRouteRunning));
    // `kept` stays empty for an absent url and for one of blanks only, and that empty value is
    // what removes the setting. Parsing happens before the store is opened, so a malformed url
    // throws without starting a transaction.
    std::optional<std::string> kept;
    if (url) {
        const std::string_view trimmed = text::trim(*url);
        if (!trimmed.empty()) kept = network::parse_relay_url(trimmed).text();
    }
    in_write_transaction(session, [&](store::Store& store) { logbooks::set_relay_setting(store, kept); });
}

void revoke_named_device(session::Session& session, const Uuid& device, std::string_view name) {
    store::Store store = session::open_joined_store(session);
    // The grant is looked up by the device id in its text form; no row means the device was never
    // granted access to this log.
    const auto grant =
        store::load_json_by_id(store.connection, store::Table::grants, device.to_string(),
                               [](std::string_view t) { return json::from_text<store::SignedGrant>(t); });
    if (!grant) throw Error(tr(kNotInThisLog));
    const crypto::Device named = store::with_synced_device_name(store.connection, grant->body.device);
    // Only the typed side is trimmed, and case counts: for a device named "Laptop", " Laptop "
    // passes and "laptop" is refused.
    if (text::trim(name) != named.name) throw Error(tr(kNameMismatch));
    // Only the revocation itself is wrapped, so the two refusals above keep their own texts while
    // a failure in here arrives as kCannotRevoke with its cause attached.
    try {
        logbooks::revoke_device(store, device);
    } catch (const Error& e) {
        throw Error(tr(kCannotRevoke), e);
    }
}

void set_device_hidden(session::Session& session, const Uuid& device, bool hidden) {
    in_write_transaction(session, [&](store::Store& store) { logbooks::hide_revoked_device(store, device, hidden); });
}

void remember_device_address(session::Session& session, const Uuid& device, const std::string& address) {
    if (address.starts_with(model::kRouteScheme)) {
        try {
            // The parsed value is dropped; the call is made for its throw on a malformed route
            // address.
            model::parse_route_address(address);
        } catch (const Error& e) {
            throw Error(tr(kInvalidP2p), e);
        }
    } else if (!points_to_a_host(parse_socket_address_or(address, kEnterPeerAddress))) {
        throw Error(tr(kInvalidPeer));
    }
    // `address` is written as the caller gave it, not rebuilt from the parsed form, so whoever
    // reads it back has to parse it again.
    in_write_transaction(session, [&](store::Store& store) { sync::record_peer(store, store::Peer{device, address}); });
}

}  // namespace korvale::handlers

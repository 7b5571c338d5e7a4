/*
 * Keeps the signed addresses at which the collection's devices can be reached. A device's address
 * changes by adding another signed record, so several versions may be stored and readers pick the
 * winner through current_routes. Writing consults that same choice to skip an unchanged address,
 * and check_route_record holds the rules for a record signed elsewhere.
 */
#include "logbooks/routes.hpp"

#include "base/error.hpp"
#include "crypto/envelope.hpp"
#include "model/route_address.hpp"
#include "store/authorize.hpp"
#include "store/meta_keys.hpp"
#include "store/replicated.hpp"
#include "store/rows.hpp"

namespace korvale::logbooks {

namespace {

using store::Table;

// Counts stored versions of all devices together, not per device.
constexpr std::int64_t kRouteVersionLimit = 4096;

void check_route_body(const crypto::RouteRecord& route) {
    model::check_route_address(route.address);
    if (!parse_rfc3339(route.updated_at)) throw Error("invalid route timestamp");
}

}  // namespace

std::map<Uuid, std::string> current_routes(store::Store& store) {
    struct Latest {
        std::string updated_at, digest, address;
    };
    const store::RevokedDevices revoked(store.connection);
    std::map<Uuid, Latest> latest;
    for (auto& route : store::load_table_json(store.connection, Table::routes,
                                              [](std::string_view t) { return json::from_text<SignedRoute>(t); })) {
        if (revoked.contains(route.body.device)) continue;
        std::string digest = json::digest_of(route);
        auto [it, fresh] = latest.try_emplace(route.body.device);
        Latest& l = it->second;
        // Timestamps are compared as text; write_route uses one fixed millisecond form in UTC, so
        // 10:00:00.250Z sorts after 10:00:00.000Z. On equal times the larger digest wins, which
        // makes the choice independent of row order: two stores with the same records and
        // revocations agree.
        if (fresh || route.body.updated_at > l.updated_at ||
            (route.body.updated_at == l.updated_at && digest > l.digest))
            l = Latest{route.body.updated_at, std::move(digest), route.body.address};
    }
    std::map<Uuid, std::string> out;
    for (auto& [device, l] : latest) out.emplace(device, std::move(l.address));
    return out;
}

bool write_route(store::Store& store, std::string_view endpoint_address, const Clock& clock) {
    const auto reduced = model::relay_route_address(endpoint_address);
    if (!reduced) return false;
    const auto own = store::check_secure_storage(store);
    const auto routes = current_routes(store);
    // An unchanged address adds no version, so repeated calls with the same endpoint do not use up
    // the version limit. False means nothing was written.
    if (auto it = routes.find(own.device.id); it != routes.end() && it->second == *reduced) return false;
    const auto grant = store::own_device_grant(store);
    store::check_device_grant(store, grant, own.device.transport_key);
    const store::Context context = store::require_context(store);

    crypto::RouteRecord body{context.collection, own.device.id, format_rfc3339_millis_z(clock.now()), *reduced};
    check_route_body(body);
    const auto signed_route =
        crypto::sign_envelope(std::move(body), own.secrets.signing_secret.text(), crypto::tag::route);
    // With 4095 rows this write still goes through and makes 4096; the next changed address is
    // refused.
    if (store::count_table_rows(store.connection, store::CountedTable::routes) >= kRouteVersionLimit)
        throw Error("too many route versions in this collection");
    store::write_digest_keyed(store.connection, Table::routes, json::to_canonical(signed_route));
    return true;
}

// The grant is looked up by the device named in the body, and the signer must be that device's own
// key, so a valid signature from another member does not let it redirect this device. Revocation
// is not considered here; current_routes leaves revoked devices out when reading.
void check_route_record(store::Store& store, const SignedRoute& route, const Uuid& collection) {
    check_route_body(route.body);
    if (route.body.collection != collection) throw Error("route belongs to another collection");
    const auto grant =
        store::load_json_by_id(store.connection, Table::grants, route.body.device.to_string(),
                               [](std::string_view t) { return json::from_text<store::SignedGrant>(t); });
    if (!grant) throw Error("route from a device this collection does not know");
    if (route.signer != grant->body.device.signing_key) throw Error("route not signed by the device it describes");
    crypto::verify_envelope(route, grant->body.device.signing_key, crypto::tag::route);
}

// No value deletes the key; an empty string is still a value and is stored.
void set_relay_setting(store::Store& store, const std::optional<std::string>& url) {
    if (url)
        store::put_meta(store.connection, store::meta_key::relay, *url);
    else
        store::delete_meta(store.connection, store::meta_key::relay);
}

}  // namespace korvale::logbooks

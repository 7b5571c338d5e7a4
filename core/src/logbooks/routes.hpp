#pragma once
// How each device of a logbook is reached over the peer-to-peer transport:
// signed route records, one version per change, the latest per device
// winning; and this device's own choice of relay server.
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/time.hpp"
#include "store/bundle.hpp"
#include "store/store.hpp"

namespace korvale::logbooks {

using store::SignedRoute;

// Records this device's relay addresses from its endpoint address. False
// when the address names no relay or the latest version already holds the
// same relays.
bool write_route(store::Store& store, std::string_view endpoint_address, const Clock& clock = system_clock());

// Device -> address of its latest route (greatest updated_at as text, then
// greatest digest).
std::map<Uuid, std::string> current_routes(store::Store& store);

// The checks a route from a peer passes before it is stored.
void check_route_record(store::Store& store, const SignedRoute& route, const Uuid& collection);

// meta relay: the normalised URL, or removed.
void set_relay_setting(store::Store& store, const std::optional<std::string>& url);

}  // namespace korvale::logbooks

#pragma once
// The membership records of a logbook: devices, the grants that admit them,
// revocations, the devices' signed route addresses and the store's record
// of its own device. The readers check form and types only; what the values
// mean is checked where they are used.
#include <cstdint>
#include <optional>
#include <string>

#include "base/ids.hpp"
#include "json/json.hpp"

namespace korvale::crypto {

struct Device {
    Uuid id;
    std::string name;
    std::string signing_key;    // Ed25519, lower-case hex
    std::string transport_key;  // X25519, lower-case hex
    bool operator==(const Device&) const = default;
};

struct Grant {
    Uuid collection;
    Device device;
    bool operator==(const Grant&) const = default;
};

struct Revocation {
    Uuid collection;
    Uuid device;
    std::uint64_t through_sequence = 0;       // the device's last event; 0 when it wrote none
    std::optional<std::string> through_hash;  // that event's digest; written as null when none
    bool operator==(const Revocation&) const = default;
};

struct RouteRecord {
    Uuid collection;
    Uuid device;
    std::string updated_at;  // RFC 3339; checked by the store, not here
    std::string address;
    bool operator==(const RouteRecord&) const = default;
};

struct PublicIdentity {
    Device device;
    Uuid secret_id;  // the secure-storage entry of this device's secrets
    bool has_authority = false;
    bool operator==(const PublicIdentity&) const = default;
};

constexpr auto json_record(json::type_t<Device>) {
    return json::record<Device>("Device", json::field("id", &Device::id), json::field("name", &Device::name),
                                json::field("signing_key", &Device::signing_key),
                                json::field("transport_key", &Device::transport_key));
}
constexpr auto json_record(json::type_t<Grant>) {
    return json::record<Grant>("Grant", json::field("collection", &Grant::collection),
                               json::field("device", &Grant::device));
}
constexpr auto json_record(json::type_t<Revocation>) {
    return json::record<Revocation>("Revocation", json::field("collection", &Revocation::collection),
                                    json::field("device", &Revocation::device),
                                    json::field("through_sequence", &Revocation::through_sequence),
                                    json::optional("through_hash", &Revocation::through_hash));
}
constexpr auto json_record(json::type_t<RouteRecord>) {
    return json::record<RouteRecord>(
        "RouteRecord", json::field("collection", &RouteRecord::collection), json::field("device", &RouteRecord::device),
        json::field("updated_at", &RouteRecord::updated_at), json::field("address", &RouteRecord::address));
}
constexpr auto json_record(json::type_t<PublicIdentity>) {
    return json::record<PublicIdentity>("PublicIdentity", json::field("device", &PublicIdentity::device),
                                        json::field("secret_id", &PublicIdentity::secret_id),
                                        json::field("has_authority", &PublicIdentity::has_authority));
}

}  // namespace korvale::crypto

KORVALE_JSON_EXTERN(korvale::crypto::Device)
KORVALE_JSON_EXTERN(korvale::crypto::Grant)
KORVALE_JSON_EXTERN(korvale::crypto::Revocation)
KORVALE_JSON_EXTERN(korvale::crypto::RouteRecord)

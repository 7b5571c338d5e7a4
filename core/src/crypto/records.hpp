#pragma once
// The membership records of a logbook: devices, the grants that admit them,
// revocations, the devices' signed route addresses and the store's record
// of its own device. The readers check form and types only; what the values
// mean is checked where they are used.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
    std::uint64_t through_sequence = 0;  // the device's last event; 0 when it wrote none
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
    return json::record<RouteRecord>("RouteRecord", json::field("collection", &RouteRecord::collection),
                                     json::field("device", &RouteRecord::device),
                                     json::field("updated_at", &RouteRecord::updated_at),
                                     json::field("address", &RouteRecord::address));
}
constexpr auto json_record(json::type_t<PublicIdentity>) {
    return json::record<PublicIdentity>("PublicIdentity", json::field("device", &PublicIdentity::device),
                                        json::field("secret_id", &PublicIdentity::secret_id),
                                        json::field("has_authority", &PublicIdentity::has_authority));
}

// The named entry points of the membership records; each throws the JSON
// reader's error.
inline Device read_device_str(std::string_view text) { return json::from_text<Device>(text); }
inline Device read_device_slice(ByteView bytes) { return json::from_bytes<Device>(bytes); }
inline Grant read_grant_str(std::string_view text) { return json::from_text<Grant>(text); }
inline Grant read_grant_slice(ByteView bytes) { return json::from_bytes<Grant>(bytes); }
inline Revocation read_revocation_str(std::string_view text) { return json::from_text<Revocation>(text); }
inline Revocation read_revocation_slice(ByteView bytes) { return json::from_bytes<Revocation>(bytes); }
inline RouteRecord read_route_record_str(std::string_view text) { return json::from_text<RouteRecord>(text); }
inline RouteRecord read_route_record_slice(ByteView bytes) { return json::from_bytes<RouteRecord>(bytes); }
inline PublicIdentity read_public_identity_str(std::string_view text) {
    return json::from_text<PublicIdentity>(text);
}

// From a buffered value, as inside a tagged sync message: the same field
// sets and messages as the text readers.
inline Device read_device_content(const json::Value& v) { return json::from_buffered<Device>(v); }
inline Grant read_grant_content(const json::Value& v) { return json::from_buffered<Grant>(v); }
inline Revocation read_revocation_content(const json::Value& v) { return json::from_buffered<Revocation>(v); }
inline RouteRecord read_route_record_content(const json::Value& v) { return json::from_buffered<RouteRecord>(v); }

// Writers append to the caller's output; a record in memory always writes.
inline void write_device_json(std::string& out, const Device& d) { json::write_compact(out, d); }
inline void write_device_canonical(std::string& out, const Device& d) { out += json::to_canonical(d); }
inline void write_device_pretty(std::string& out, const Device& d) { out += json::to_pretty(d); }
inline json::Value write_device_value(const Device& d) { return json::to_value(d); }
// Sets key of a sorted value object to the device.
inline void device_to_value(json::Value& object, std::string key, const Device& d) {
    object.set(std::move(key), json::to_value(d));
}
inline void write_grant_json(std::string& out, const Grant& g) { json::write_compact(out, g); }
inline void write_grant_canonical(std::string& out, const Grant& g) { out += json::to_canonical(g); }
inline void write_grant_pretty(std::string& out, const Grant& g) { out += json::to_pretty(g); }
inline void write_revocation_json(std::string& out, const Revocation& r) { json::write_compact(out, r); }
inline void write_revocation_canonical(std::string& out, const Revocation& r) { out += json::to_canonical(r); }
inline void write_route_record_json(std::string& out, const RouteRecord& r) { json::write_compact(out, r); }
inline void write_route_record_canonical(std::string& out, const RouteRecord& r) { out += json::to_canonical(r); }

}  // namespace korvale::crypto

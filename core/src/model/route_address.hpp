#pragma once
// Route addresses: how a device is reached over the peer-to-peer transport.
// The text is "p2p:" followed by the unpadded base64url of the compact JSON
// {"id":<endpoint public key, 64 hex>,"addrs":[...]}, each address an
// object of one member: {"Relay":"<url>"}, {"Ip":"<socket address>"} or
// {"Custom":{"id":<u64>,"data":[<bytes>]}}. The addresses form a set in a
// fixed order (relays by URL text, then direct addresses IPv4 before IPv6
// by address and port, then custom ones), so one device with one relay set
// always has one text. The tables in tests/network/route_address_test.cpp
// pin every refusal.
#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/bytes.hpp"
#include "base/secret.hpp"

namespace korvale::model {

inline constexpr std::string_view kRouteScheme = "p2p:";
inline constexpr std::size_t kRouteAddressLimit = 1024;

struct RelayAddress {
    std::string url;  // normalised
    auto operator<=>(const RelayAddress&) const = default;
};
struct DirectAddress {
    bool v6 = false;
    std::array<std::uint8_t, 16> address{};  // IPv4 in the first four bytes
    std::uint16_t port = 0;
    std::string text() const;  // 1.2.3.4:5 or [::1]:5
    auto operator<=>(const DirectAddress&) const = default;
};
struct CustomAddress {
    std::uint64_t id = 0;
    Bytes data;
    auto operator<=>(const CustomAddress&) const = default;
};
// The alternatives in the set's order: relays, direct, custom.
using TransportAddress = std::variant<RelayAddress, DirectAddress, CustomAddress>;

struct EndpointAddress {
    std::array<std::uint8_t, 32> id{};
    std::vector<TransportAddress> addrs;  // sorted, no duplicates
    bool operator==(const EndpointAddress&) const = default;
};

// An IP socket address as a route's "Ip" entry holds it: a.b.c.d:port or
// [IPv6]:port, no host names, the port required; none otherwise.
std::optional<DirectAddress> parse_socket_address(std::string_view text);

// Sorts and removes duplicates.
void normalize_addresses(std::vector<TransportAddress>& addrs);

EndpointAddress parse_route_address(std::string_view text);
std::string format_route_address(const EndpointAddress& address);
bool is_route_address(std::string_view text) noexcept;
// For a route record: at most 1,024 bytes, relays only, at least one.
void check_route_address(std::string_view text);
// The same endpoint with its relays only; none when it names no relay.
std::optional<std::string> relay_route_address(std::string_view text);
// Keeps, in order, route addresses when allow_p2p and other texts when
// allow_direct.
std::vector<std::string> filter_route_addresses(const std::vector<std::string>& texts, bool allow_p2p,
                                                bool allow_direct);

// SHA-256 of "korvale/p2p-endpoint/1", a zero byte and the 32-byte
// transport secret (64 hex digits, either case): the endpoint's secret key.
SecretBytes endpoint_secret_key(std::string_view transport_secret);
// Its public half, the id of the device's route addresses.
std::array<std::uint8_t, 32> endpoint_id(const SecretBytes& endpoint_secret);

}  // namespace korvale::model

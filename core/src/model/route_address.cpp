/*
 * Turns a device's peer-to-peer address into text and back, and derives the key whose public half
 * names the device. Reading goes from the prefix through base64url to JSON, where the codecs check
 * the endpoint key and each address; writing runs the other way. Both directions sort the
 * addresses and drop duplicates, so equal sets give equal texts. The socket address parser and the
 * codecs report failure in their return value, while parse_route_address and the functions built
 * on it throw Error.
 */
#include "model/route_address.hpp"

#include <algorithm>
#include <charconv>

#include <arpa/inet.h>
#include <sodium.h>

#include "base/encoding.hpp"
#include "base/error.hpp"
#include "base/hash.hpp"
#include "base/sodium_init.hpp"
#include "crypto/keys.hpp"
#include "http/url.hpp"
#include "json/json.hpp"

namespace korvale::model {

namespace {

// Part of the hashed input of endpoint_secret_key: changing it would give each device a different
// id and make its published addresses stale.
constexpr std::string_view kEndpointLabel = "korvale/p2p-endpoint/1";

}  // namespace

std::string DirectAddress::text() const {
    char out[INET6_ADDRSTRLEN];
    inet_ntop(v6 ? AF_INET6 : AF_INET, address.data(), out, sizeof out);
    // The brackets keep the colons of an IPv6 address apart from the one before the port, and
    // parse_socket_address relies on them to tell the two families apart.
    const std::string host = v6 ? std::string("[") + out + "]" : std::string(out);
    return host + ":" + std::to_string(port);
}

std::optional<DirectAddress> parse_socket_address(std::string_view s) {
    DirectAddress a;
    std::string host;
    std::string_view port;
    if (!s.empty() && s[0] == '[') {
        // For "[::1]:5" the match is at 4, so the host is the three characters from 1, "::1", and
        // the port starts at 6.
        const auto close = s.find("]:");
        if (close == std::string_view::npos) return std::nullopt;
        host = std::string(s.substr(1, close - 1));
        port = s.substr(close + 2);
        a.v6 = true;
        if (inet_pton(AF_INET6, host.c_str(), a.address.data()) != 1) return std::nullopt;
    } else {
        // Without brackets only IPv4 is accepted: "::1:5" splits into "::1" and "5", and inet_pton
        // then refuses the host.
        const auto c = s.rfind(':');
        if (c == std::string_view::npos) return std::nullopt;
        host = std::string(s.substr(0, c));
        port = s.substr(c + 1);
        if (inet_pton(AF_INET, host.c_str(), a.address.data()) != 1) return std::nullopt;
    }
    // Read into a wider type so that 70000 is seen and refused instead of wrapping into 16 bits.
    // The end pointer must reach the end of the text, which refuses "80x".
    unsigned value = 0;
    const auto [p, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (port.empty() || ec != std::errc() || p != port.data() + port.size() || value > 65535) return std::nullopt;
    a.port = static_cast<std::uint16_t>(value);
    return a;
}

void normalize_addresses(std::vector<TransportAddress>& addrs) {
    // The order comes from the variant's comparison, which looks at the alternative's position
    // first, so reordering the variant would change existing texts. Sorting must come first
    // because unique drops only neighbouring equals.
    std::sort(addrs.begin(), addrs.end());
    addrs.erase(std::unique(addrs.begin(), addrs.end()), addrs.end());
}

}  // namespace korvale::model

namespace korvale::json {

// The endpoint key as 64 hex digits, either case on reading; the bytes
// must be a point of the curve.
struct EndpointIdCodec {
    using Wire = std::string;
    static std::expected<std::array<std::uint8_t, 32>, std::string> decode(std::string&& s) {
        auto bytes = hex_decode_exact(s, 32);
        if (!bytes) return std::unexpected("invalid endpoint id: " + bytes.error());
        // The library must be initialised before the point check below is called.
        ensure_sodium();
        if (crypto_core_ed25519_is_valid_point(bytes->data()) != 1)
            return std::unexpected(std::string("invalid endpoint id: not a valid public key"));
        std::array<std::uint8_t, 32> out{};
        std::copy(bytes->begin(), bytes->end(), out.begin());
        return out;
    }
    static std::string encode(const std::array<std::uint8_t, 32>& id) { return hex_encode(ByteView(id)); }
};

template <>
struct Codec<model::TransportAddress> {
    using Wire = Value;
    // The single member's name selects the kind of address. An object with both "Relay" and "Ip"
    // is refused rather than one of them being picked.
    static std::expected<model::TransportAddress, std::string> decode(Value&& v) {
        if (!v.is_object() || v.members().size() != 1)
            return std::unexpected(std::string("invalid transport address: expected an object of one member"));
        const auto& [key, content] = v.members()[0];
        if (key == "Relay") {
            if (!content.is_string()) return std::unexpected(std::string("invalid relay address: expected a string"));
            std::string why;
            auto url = http::parse_url(content.as_string(), &why);
            if (!url) return std::unexpected("invalid relay address: " + why);
            // Keeps the parsed URL's own text, not the text received, so spellings that normalise
            // alike compare equal and collapse into one entry.
            return model::RelayAddress{url->text()};
        }
        if (key == "Ip") {
            if (!content.is_string()) return std::unexpected(std::string("invalid socket address: expected a string"));
            auto a = model::parse_socket_address(content.as_string());
            if (!a) return std::unexpected("invalid socket address `" + content.as_string() + "`");
            return *a;
        }
        if (key == "Custom") {
            const Value* id = nullptr;
            const Value* data = nullptr;
            // Members other than id and data are ignored; a content that is no object leaves both
            // pointers null and is refused below.
            if (content.is_object())
                for (const auto& m : content.members()) {
                    if (m.key == "id") id = &m.value;
                    if (m.key == "data") data = &m.value;
                }
            if (!id || !data || id->kind() != Value::Kind::unsigned_integer || !data->is_array())
                return std::unexpected(std::string("invalid custom address"));
            model::CustomAddress c{id->as_u64(), {}};
            for (const auto& b : data->items()) {
                // Checked before the narrowing cast, which would turn 256 into 0.
                if (b.kind() != Value::Kind::unsigned_integer || b.as_u64() > 255)
                    return std::unexpected(std::string("invalid custom address"));
                c.data.push_back(static_cast<std::uint8_t>(b.as_u64()));
            }
            return c;
        }
        return std::unexpected("unknown variant `" + key + "`, expected one of `Relay`, `Ip`, `Custom`");
    }
    static Value encode(const model::TransportAddress& a) {
        return std::visit(
            [](const auto& x) -> Value {
                using X = std::decay_t<decltype(x)>;
                if constexpr (std::is_same_v<X, model::RelayAddress>) {
                    return Value::object({{"Relay", Value(x.url)}});
                } else if constexpr (std::is_same_v<X, model::DirectAddress>) {
                    return Value::object({{"Ip", Value(x.text())}});
                } else {
                    std::vector<Value> bytes;
                    // Bytes are widened to write them as JSON numbers, the form decode asks for.
                    for (auto b : x.data) bytes.emplace_back(static_cast<unsigned>(b));
                    return Value::object(
                        {{"Custom", Value::object({{"id", Value(static_cast<unsigned long long>(x.id))},
                                                   {"data", Value::array(std::move(bytes))}})}});
                }
            },
            a);
    }
};

}  // namespace korvale::json

namespace korvale::model {

namespace {

// Runs after a record has been read, so an unsorted or repeated list is put in order rather than
// refused. It has no failing case; the return type is what the validation hook expects.
std::expected<void, std::string> normalize_endpoint(EndpointAddress& a) {
    normalize_addresses(a.addrs);
    return {};
}

}  // namespace

// Unknown members are skipped on reading and so are lost when the address is formatted again.
constexpr auto json_record(json::type_t<EndpointAddress>) {
    return json::record<EndpointAddress>("EndpointAddress",
                                         json::field("id", &EndpointAddress::id).with<json::EndpointIdCodec>(),
                                         json::field("addrs", &EndpointAddress::addrs))
        .skipping_unknown()
        .validated(&normalize_endpoint);
}

EndpointAddress parse_route_address(std::string_view text) {
    // The prefix test also protects the substr below, which throws its own exception on a text
    // shorter than the scheme. Each later stage wraps its cause, so the outer message tells which
    // stage failed.
    if (!is_route_address(text)) throw Error("not a p2p address: the text does not begin with `p2p:`");
    auto bytes = base64url_decode_nopad(text.substr(kRouteScheme.size()));
    if (!bytes) throw Error("p2p address is not valid base64url", Error(bytes.error()));
    try {
        return json::from_bytes<EndpointAddress>(ByteView(*bytes));
    } catch (const Error& e) {
        throw Error("p2p address is not a valid endpoint address", e);
    }
}

std::string format_route_address(const EndpointAddress& address) {
    // Sorts a copy, so callers may pass addresses in any order and their own list is untouched.
    EndpointAddress sorted = address;
    normalize_addresses(sorted.addrs);
    const std::string json = json::to_compact(sorted);
    return std::string(kRouteScheme) + base64url_encode_nopad(as_bytes(json));
}

bool is_route_address(std::string_view text) noexcept { return text.starts_with(kRouteScheme); }

void check_route_address(std::string_view text) {
    // Checked before decoding, so an overlong text costs no parsing.
    if (text.size() > kRouteAddressLimit) throw Error("route address too long");
    const EndpointAddress a = parse_route_address(text);
    const bool any_relay = std::any_of(a.addrs.begin(), a.addrs.end(),
                                       [](const auto& x) { return std::holds_alternative<RelayAddress>(x); });
    // An empty list ends here; the test below would let it through, as all_of is true of nothing.
    if (!any_relay) throw Error("route address names no relay");
    if (!std::all_of(a.addrs.begin(), a.addrs.end(),
                     [](const auto& x) { return std::holds_alternative<RelayAddress>(x); }))
        throw Error("route address may name relays only");
}

// The text is built anew, so it can differ from the input even when no address was dropped. None
// means only that no relay was left; an unreadable text throws.
std::optional<std::string> relay_route_address(std::string_view text) {
    EndpointAddress a = parse_route_address(text);
    std::erase_if(a.addrs, [](const auto& x) { return !std::holds_alternative<RelayAddress>(x); });
    if (a.addrs.empty()) return std::nullopt;
    return format_route_address(a);
}

std::vector<std::string> filter_route_addresses(const std::vector<std::string>& texts, bool allow_p2p,
                                                bool allow_direct) {
    std::vector<std::string> out;
    for (const auto& t : texts)
        if (is_route_address(t) ? allow_p2p : allow_direct) out.push_back(t);
    return out;
}

SecretBytes endpoint_secret_key(std::string_view transport_secret) {
    auto secret = hex_decode_exact(transport_secret, 32);
    if (!secret) throw Error(secret.error());
    SecretBytes held = SecretBytes::take(*secret);
    Sha256 h;
    h.update(kEndpointLabel);
    // The zero byte marks where the label ends and the secret begins.
    const std::uint8_t zero = 0;
    h.update(ByteView(&zero, 1));
    h.update(held.view());
    Digest d = h.finish();
    SecretBytes key{ByteView(d)};
    // The digest is the key itself, so this stack copy is wiped once the key holds the bytes.
    secure_zero(d.data(), d.size());
    return key;
}

// The same transport secret leads to the same id each time, so a device keeps its id as long as it
// keeps that secret.
std::array<std::uint8_t, 32> endpoint_id(const SecretBytes& endpoint_secret) {
    return crypto::SigningKey(endpoint_secret).public_key();
}

}  // namespace korvale::model

/*
 * Checks route addresses: the text `p2p:` followed by the unpadded base64url of a JSON object with
 * an id and a list of addresses. Two helpers build such texts from raw JSON, the tests pass them
 * to the model functions, and the outcome is compared as a parsed value or as the exact error
 * text. Later tests cover relay URLs, the endpoint key derived from a secret, and file names. The
 * relay URL errors follow a message language that stays set between calls, so that test picks it
 * first.
 */
#include "network/relay_url.hpp"

#include <gtest/gtest.h>

#include "base/encoding.hpp"
#include "base/hash.hpp"
#include "base/messages.hpp"
#include "base/text.hpp"
#include "crypto/keys.hpp"
#include "support/error_of.hpp"

namespace korvale::network {
namespace {

using testing_support::error_of;
using testing_support::full_error_of;

// The id must be a real public key: a string of 64 hex digits can still be refused as a point, so
// this one is derived from a secret.
const std::string kKey = crypto::public_key_hex_from_secret(std::string(64, '7'));

// The text is encoded as it stands, so the tables can carry broken JSON past the base64 layer to
// the layer that must refuse it.
std::string route(std::string_view json) {
    return std::string(model::kRouteScheme) + base64url_encode_nopad(as_bytes(json));
}
// The entries are pasted between the brackets as given: an empty string makes an empty list, and
// several entries bring their own commas.
std::string with_addrs(std::string_view addrs) {
    return route(R"({"id":")" + kKey + R"(","addrs":[)" + std::string(addrs) + "]}");
}

// An address has one text whatever order its entries came in: relays first, then IP addresses,
// then custom entries. Parsing already drops duplicates, so seven entries become six.
TEST(RouteAddress, RoundTripsInTheSetOrder) {
    const std::string text = with_addrs(
        R"({"Ip":"[::1]:7"},{"Relay":"https://b.example/"},{"Custom":{"id":9,"data":[1,2]}},)"
        R"({"Ip":"10.0.0.2:5"},{"Relay":"https://a.example"},{"Relay":"https://a.example/"},{"Ip":"10.0.0.1:9"})");
    const model::EndpointAddress a = model::parse_route_address(text);
    ASSERT_EQ(a.addrs.size(), 6u);  // the two spellings of a.example are one relay
    const std::string formatted = model::format_route_address(a);
    const auto json = base64url_decode_nopad(std::string_view(formatted).substr(4));
    ASSERT_TRUE(json);
    EXPECT_EQ(as_chars(*json), R"({"id":")" + kKey +
                                   R"(","addrs":[{"Relay":"https://a.example/"},{"Relay":"https://b.example/"},)"
                                   R"({"Ip":"10.0.0.1:9"},{"Ip":"10.0.0.2:5"},{"Ip":"[::1]:7"},)"
                                   R"({"Custom":{"id":9,"data":[1,2]}}]})");
    EXPECT_EQ(model::parse_route_address(formatted), a);
    EXPECT_EQ(model::format_route_address(model::parse_route_address(formatted)), formatted);
    // The same relays in either order give the same text.
    EXPECT_EQ(model::format_route_address(model::parse_route_address(
                  with_addrs(R"({"Relay":"https://b.example/"},{"Relay":"https://a.example/"})"))),
              model::format_route_address(model::parse_route_address(
                  with_addrs(R"({"Relay":"https://a.example/"},{"Relay":"https://b.example/"})"))));
}

// Scheme and host are lowered, the scheme's default port (443 or 80) is dropped, an empty path
// becomes `/`, and IP hosts take their full or shortest form, so 127.1 is stored as 127.0.0.1.
// Other ports, user names, paths, queries and fragments stay as given.
TEST(RouteAddress, RelayUrlsAreNormalised) {
    struct Case {
        const char* given;
        const char* stored;
    } cases[] = {
        {"HTTPS://Relay.Example.COM", "https://relay.example.com/"},
        {"https://relay.example:443/x?q#f", "https://relay.example/x?q#f"},
        {"http://relay.example:80", "http://relay.example/"},
        {"http://relay.example:8080/", "http://relay.example:8080/"},
        {"https://user@relay.example/", "https://user@relay.example/"},
        {"https://127.1:8443", "https://127.0.0.1:8443/"},
        {"https://[0:0::1]:9/", "https://[::1]:9/"},
    };
    for (const auto& c : cases) {
        const auto a = model::parse_route_address(with_addrs(std::string(R"({"Relay":")") + c.given + "\"}"));
        ASSERT_EQ(a.addrs.size(), 1u);
        EXPECT_EQ(std::get<model::RelayAddress>(a.addrs[0]).url, c.stored) << c.given;
    }
}

// The checks run from the outside in: the prefix, whose case matters, then base64url, then the
// JSON and its contents. The first layer to fail gives the message, so `p2p:` alone passes two
// layers and is refused as empty JSON.
TEST(RouteAddress, RefusalsNameTheirLayer) {
    const std::string b64 = "p2p address is not valid base64url";
    const std::string ep = "p2p address is not a valid endpoint address";
    struct Case {
        std::string text;
        // The base64 rows each break one rule. `AB` holds 12 bits: 8 make the byte 0 and the 4
        // left over are 0001, which must be zero. In `e30+` the length is fine and the last
        // character alone is wrong.
        std::string top;
    } cases[] = {
        {"", "not a p2p address: the text does not begin with `p2p:`"},
        {"p2p", "not a p2p address: the text does not begin with `p2p:`"},
        {"P2P:" + with_addrs("").substr(4), "not a p2p address: the text does not begin with `p2p:`"},
        {"p2p:", ep},  // empty JSON
        {with_addrs("") + "=", b64},
        {with_addrs("").substr(0, with_addrs("").size() - 1) + "!", b64},
        {"p2p:A", b64},     // a 6-bit remainder
        {"p2p:AB", b64},    // bits beyond the last byte
        {"p2p:e30+", b64},  // the standard alphabet's "+"
        {route("{}"), ep},
        {route(R"({"id":")" + kKey + "\"}"), ep},
        {route(R"({"addrs":[]})"), ep},
        {route(R"({"id":")" + kKey + R"(","id":")" + kKey + R"(","addrs":[]})"), ep},
        {route(R"({"id":")" + kKey + R"(","addrs":[]} x)"), ep},
        {route(R"({"id":"00","addrs":[]})"), ep},
        {route(R"({"id":")" + std::string(64, 'g') + R"(","addrs":[]})"), ep},
        {route(R"({"id":"01)" + std::string(62, '0') + R"(","addrs":[]})"), ep},  // small-order point
        {with_addrs(R"({"Relay":"not a url"})"), ep},
        {with_addrs(R"({"Relay":"https://"})"), ep},
        {with_addrs(R"({"Relay":1})"), ep},
        {with_addrs(R"({"Ip":"10.0.0.1"})"), ep},
        {with_addrs(R"({"Ip":"10.0.0.1:70000"})"), ep},
        {with_addrs(R"({"Ip":"::1:7"})"), ep},
        {with_addrs(R"({"Custom":{"id":1,"data":[256]}})"), ep},
        {with_addrs(R"({"Custom":{"id":-1,"data":[]}})"), ep},
        {with_addrs(R"({"Tcp":"x"})"), ep},
        {with_addrs(R"({"Relay":"https://a/","Ip":"1.2.3.4:5"})"), ep},
        {with_addrs(R"("https://a/")"), ep},
        {route("[1,2]"), ep},
        {route(R"({"id":")" + kKey + R"(","addrs":{}})"), ep},
        {route(R"({"id":")" + kKey +
               R"(","addrs":[{"Relay":"https://a/)"
               "\xff"
               R"("}]})"),
         ep},  // not UTF-8
        {route("null"), ep},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of([&] { model::parse_route_address(c.text); }), c.top) << c.text;
    // The wrapped error is the layer's own text.
    EXPECT_EQ(full_error_of([&] { model::parse_route_address("p2p:A"); }),
              "p2p address is not valid base64url: Encoded text cannot have a 6-bit remainder.");
    // The column is the closing brace, where the missing member is noticed: 7 characters before
    // the key, 64 of key, then the quote and the brace make 73.
    EXPECT_EQ(full_error_of([&] { model::parse_route_address(route(R"({"id":")" + kKey + "\"}")); }),
              "p2p address is not a valid endpoint address: missing field `addrs` at line 1 column 73");
}

// Unknown members of the outer object are skipped, unlike an unknown kind of address such as
// `Tcp`, which the table above refuses.
TEST(RouteAddress, UnknownMembersAreIgnored) {
    const auto a =
        model::parse_route_address(route(R"({"v":2,"id":")" + kKey + R"(","addrs":[{"Relay":"https://a/"}]})"));
    EXPECT_EQ(a.addrs.size(), 1u);
    // An upper-case id is read; it is written in lower case.
    std::string upper = kKey;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto b = model::parse_route_address(route(R"({"id":")" + upper + R"(","addrs":[]})"));
    EXPECT_EQ(b.id, a.id);
}

// Route records hold to more than parsing does: at most 1024 bytes, at least one relay, and
// nothing but relays. Length is judged before the prefix, as the row of 1025 `x` shows, and an
// address with just an IP is reported as having no relay.
TEST(RouteAddress, CheckForRouteRecords) {
    const std::string relay = with_addrs(R"({"Relay":"https://a/"})");
    struct Case {
        std::string text;
        std::string error;
    } cases[] = {
        {relay, "no error"},
        {with_addrs(""), "route address names no relay"},
        {with_addrs(R"({"Ip":"1.2.3.4:5"})"), "route address names no relay"},
        {with_addrs(R"({"Relay":"https://a/"},{"Ip":"1.2.3.4:5"})"), "route address may name relays only"},
        {with_addrs(R"({"Relay":"https://a/"},{"Custom":{"id":1,"data":[]}})"), "route address may name relays only"},
        {std::string(1025, 'x'), "route address too long"},
        {"x", "not a p2p address: the text does not begin with `p2p:`"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of([&] { model::check_route_address(c.text); }), c.error) << c.text;

    // 1,024 bytes are decoded and judged (1,025 cannot be a base64 text;
    // the length row above is not one either).
    std::string text;
    // Each `x` adds one JSON byte. The JSON is 106 bytes without them, and 1024 characters are the
    // prefix plus 1020 of base64, which is 765 bytes, so the loop stops at n = 659. The bound of
    // 1000 ends it should the format change and the length never be hit.
    for (std::size_t n = 0; n < 1000 && text.size() != 1024; ++n)
        text = with_addrs(R"({"Relay":"https://a/)" + std::string(n, 'x') + "\"}");
    ASSERT_EQ(text.size(), 1024u);
    EXPECT_EQ(error_of([&] { model::check_route_address(text); }), "no error");
}

// The reduced text keeps the id and the relays and passes the route record check. With no relay to
// keep the result is empty, while a text that does not parse still throws.
TEST(RouteAddress, RelayOnlyForm) {
    const auto reduced =
        model::relay_route_address(with_addrs(R"({"Ip":"1.2.3.4:5"},{"Relay":"https://a/"},{"Ip":"[::2]:6"})"));
    ASSERT_TRUE(reduced);
    const auto a = model::parse_route_address(*reduced);
    ASSERT_EQ(a.addrs.size(), 1u);
    EXPECT_EQ(std::get<model::RelayAddress>(a.addrs[0]).url, "https://a/");
    EXPECT_EQ(a.id, model::parse_route_address(with_addrs("")).id);
    EXPECT_EQ(error_of([&] { model::check_route_address(*reduced); }), "no error");
    EXPECT_FALSE(model::relay_route_address(with_addrs(R"({"Ip":"1.2.3.4:5"})")));
    EXPECT_FALSE(model::relay_route_address(with_addrs("")));
    EXPECT_EQ(error_of([&] { model::relay_route_address("p2p:A"); }), "p2p address is not valid base64url");
}

// The first switch keeps entries that begin with `p2p:`, the second keeps the rest, and the order
// stays. The prefix alone decides: `p2p:` is kept as a p2p entry although parsing would refuse it.
TEST(RouteAddress, FilterBySwitches) {
    const std::vector<std::string> list{"p2p:abc", "192.168.1.2:7357", "p2p", "p2p:"};
    EXPECT_EQ(model::filter_route_addresses(list, true, true), list);
    EXPECT_TRUE(model::filter_route_addresses(list, false, false).empty());
    EXPECT_EQ(model::filter_route_addresses(list, true, false), (std::vector<std::string>{"p2p:abc", "p2p:"}));
    EXPECT_EQ(model::filter_route_addresses(list, false, true), (std::vector<std::string>{"192.168.1.2:7357", "p2p"}));
}

TEST(RelayUrl, Rules) {
    struct Case {
        std::string text;
        std::string en, pl;
    } cases[] = {
        {std::string(505, 'a'), "a relay address must start with https:// or http://",
         "adres przekaźnika musi zaczynać się od https:// lub http://"},
        {"https://" + std::string(505, 'a'), "a relay address may have at most 512 characters",
         "adres przekaźnika może mieć najwyżej 512 znaków"},
        {"HTTPS://relay.example", "a relay address must start with https:// or http://",
         "adres przekaźnika musi zaczynać się od https:// lub http://"},
        {"ftp://relay.example", "a relay address must start with https:// or http://",
         "adres przekaźnika musi zaczynać się od https:// lub http://"},
        {"http://", "invalid relay address", "nieprawidłowy adres przekaźnika"},
        {"https://exa mple/", "invalid relay address", "nieprawidłowy adres przekaźnika"},
        {"https://relay.example:99999/", "invalid relay address", "nieprawidłowy adres przekaźnika"},
    };
    for (const auto& c : cases) {
        set_message_language(1);
        EXPECT_EQ(error_of([&] { parse_relay_url(c.text); }), c.en) << c.text;
        set_message_language(0);
        EXPECT_EQ(error_of([&] { parse_relay_url(c.text); }), c.pl) << c.text;
    }
    // The loop ends with language 0, which is Polish, and the texts below are English.
    set_message_language(1);
    EXPECT_EQ(parse_relay_url("  https://Relay.Example:443  ").text(), "https://relay.example/");
    // 512 bytes pass the length test, 513 do not.
    const std::string at_limit = "https://" + std::string(503, 'a') + ".x";
    ASSERT_EQ(at_limit.size(), 513u);
    EXPECT_EQ(error_of([&] { parse_relay_url(at_limit); }), "a relay address may have at most 512 characters");
    // Leaving out one `a` after the scheme gives 512 bytes, of which the host is 502 + 2 = 504.
    EXPECT_EQ(parse_relay_url(at_limit.substr(0, 8) + at_limit.substr(9)).host.size(), 504u);
}

// The secret is decoded from hex before it is hashed, so the case of its digits cannot change the
// key or the endpoint id.
TEST(EndpointKey, SameKeyForEitherCaseOfTheSecret) {
    const std::string lower = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";
    std::string upper = lower;
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const SecretBytes a = model::endpoint_secret_key(lower);
    EXPECT_EQ(a, model::endpoint_secret_key(upper));
    // SHA-256("korvale/p2p-endpoint/1" || 0x00 || secret).
    Bytes input = to_bytes("korvale/p2p-endpoint/1");
    input.push_back(0);
    const auto secret = hex_decode(lower);
    input.insert(input.end(), secret->begin(), secret->end());
    EXPECT_EQ(hex_encode(a.view()), sha256_hex(ByteView(input)));
    EXPECT_EQ(model::endpoint_id(a), model::endpoint_id(model::endpoint_secret_key(upper)));

    // Each text fails one check: 63 digits are odd, 66 are even but too long, and the last has the
    // right length but a bad digit.
    EXPECT_EQ(error_of([&] { model::endpoint_secret_key(lower.substr(1)); }), "Odd number of digits");
    EXPECT_EQ(error_of([&] { model::endpoint_secret_key(lower + "00"); }), "Invalid string length");
    EXPECT_EQ(error_of([&] { model::endpoint_secret_key("g" + lower.substr(1)); }),
              "Invalid character 'g' at position 0");
}

// Forbidden characters and controls each become `-` before trimming. The rows fit one trim of
// spaces, one of dots and one more of spaces: `. .x. .` loses its outer dots, then the spaces, and
// keeps `.x.`. If nothing is left the name is `korvale`.
TEST(SafeFileName, Table) {
    struct Case {
        std::string name, safe;
    } cases[] = {
        {"Field Day", "Field Day"},
        {"...", "korvale"},
        {" \t ", "-"},  // the tab is replaced before trimming
        {"   ", "korvale"},
        {"a/b:c", "a-b-c"},
        {"\"*<>?\\|", "-------"},
        {std::string(100, 'x'), std::string(80, 'x')},
        {std::string(100, '\xc5'), ""},  // invalid UTF-8 becomes U+FFFD
        {" . x . ", "x"},
        {". .x. .", ".x."},
        {" .. x .. ", "x"},
        {"\tname", "-name"},
        {"a\u0085b", "a-b"},
    };
    for (const auto& c : cases) {
        // An empty expectation marks the row that is checked by its length after the loop.
        if (c.safe.empty()) continue;
        EXPECT_EQ(safe_file_name(c.name), c.safe) << c.name;
    }
    // The limit of 80 counts code points, not bytes: U+FFFD takes three bytes in UTF-8, so this
    // name is 240 bytes long.
    EXPECT_EQ(text::code_point_count(safe_file_name(std::string(100, '\xc5'))), 80u);
}

}  // namespace
}  // namespace korvale::network

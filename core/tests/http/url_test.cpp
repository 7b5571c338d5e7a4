#include "http/url.hpp"

#include <gtest/gtest.h>

namespace korvale::http {
namespace {

// Each input with the text the URL Standard serialises it to; empty where
// the Standard refuses it.
struct Row {
    const char* input;
    const char* text;
};
constexpr Row kRows[] = {
    {"https://relay.example", "https://relay.example/"},
    {"HTTPS://Relay.Example.COM", "https://relay.example.com/"},
    {"https://relay.example:443/x?q#f", "https://relay.example/x?q#f"},
    {"http://relay.example:80", "http://relay.example/"},
    {"http://relay.example:8080/", "http://relay.example:8080/"},
    {"https://user@relay.example/", "https://user@relay.example/"},
    {"https://user:pw@relay.example/", "https://user:pw@relay.example/"},
    {"https://user:@relay.example/", "https://user@relay.example/"},
    {"https://@relay.example/", "https://relay.example/"},
    {"https://a b@relay.example/", "https://a%20b@relay.example/"},
    {"https://[0:0::1]:9/", "https://[::1]:9/"},
    {"https://[::FFFF:1.2.3.4]/", "https://[::ffff:102:304]/"},
    {"https://[2001:db8:0:0:1:0:0:1]/", "https://[2001:db8::1:0:0:1]/"},
    {"https://[1:0:0:2:0:0:0:3]/", "https://[1:0:0:2::3]/"},
    {"https://[::]/", "https://[::]/"},
    {"http://", ""},
    {"https://exa mple/", ""},
    {"https://relay.example:99999/", ""},
    {"https://relay.example:/", "https://relay.example/"},
    {"https://relay.example:8a/", ""},
    {"https://relay.example/a b", "https://relay.example/a%20b"},
    {"https://relay.example\\path\\x", "https://relay.example/path/x"},
    {"https:relay.example", "https://relay.example/"},
    {"https:/relay.example", "https://relay.example/"},
    {"https:///relay.example", "https://relay.example/"},
    {"https://127.1/", "https://127.0.0.1/"},
    {"https://0x7f.1/", "https://127.0.0.1/"},
    {"https://0177.0.0.1/", "https://127.0.0.1/"},
    {"https://4294967295/", "https://255.255.255.255/"},
    {"https://4294967296/", ""},
    {"https://1.2.3.256/", ""},
    {"https://1.2.3.4./", "https://1.2.3.4/"},
    {"https://1.2.3.4.5/", ""},
    {"https://RELAY.example./", "https://relay.example./"},
    {"https://relay.example/%7e", "https://relay.example/%7e"},
    {"https://relay.example?x", "https://relay.example/?x"},
    {"https://relay.example#f", "https://relay.example/#f"},
    {"https://relay.example?a'b\"c<d>", "https://relay.example/?a%27b%22c%3Cd%3E"},
    {"https://relay.example#a`b\"c d", "https://relay.example/#a%60b%22c%20d"},
    {"https://relay.example/{x}`y`", "https://relay.example/%7Bx%7D%60y%60"},
    {"https://xn--nxasmq6b.example/", "https://xn--nxasmq6b.example/"},
    {"https://rélay.example/", "https://xn--rlay-bpa.example/"},
    {"https://Ü.example/", "https://xn--tda.example/"},
    {"https://relay.example:0443/", "https://relay.example/"},
    {"https://relay_1.example/", "https://relay_1.example/"},
    {"https://relay.example/./a/../b", "https://relay.example/b"},
    {"https://relay.example/a/%2e%2E/b/.", "https://relay.example/b/"},
    {"https://relay.example/a/..", "https://relay.example/"},
    {"https://a%41.example/", "https://aa.example/"},
    {"https://:443/", ""},
    {"https://relay%2Fexample/", ""},
    {"https://relay.example/ä", "https://relay.example/%C3%A4"},
    {"  https://relay.example/  ", "https://relay.example/"},
    {"https://rel\tay.example/", "https://relay.example/"},
    {"ws://relay.example:80/", "ws://relay.example/"},
    {"wss://relay.example:443/", "wss://relay.example/"},
    {"ftp://relay.example:21/", "ftp://relay.example/"},
    {"relay.example", ""},
    {"https://re^lay.example/", ""},
    {"https://[::1/", ""},
    {"https://-relay-.example/", "https://-relay-.example/"},
    {"https://relay..example/", "https://relay..example/"},
};

TEST(Url, SerialisesAsTheUrlStandardDoes) {
    for (const auto& row : kRows) {
        std::string why;
        const auto url = parse_url(row.input, &why);
        if (*row.text == 0) {
            EXPECT_FALSE(url) << row.input << " gave " << (url ? url->text() : "");
            EXPECT_FALSE(why.empty()) << row.input;
        } else {
            ASSERT_TRUE(url) << row.input << ": " << why;
            EXPECT_EQ(url->text(), row.text) << row.input;
            // The written form reads back to itself.
            EXPECT_EQ(parse_url(url->text())->text(), row.text) << row.input;
        }
    }
}

TEST(Url, OtherSchemesAreRefused) {
    std::string why;
    EXPECT_FALSE(parse_url("mailto:x@y", &why));
    EXPECT_EQ(why, "unsupported scheme");
    EXPECT_FALSE(parse_url("file:///etc/passwd"));
    EXPECT_FALSE(parse_url("p2p:abc"));
}

}  // namespace
}  // namespace korvale::http

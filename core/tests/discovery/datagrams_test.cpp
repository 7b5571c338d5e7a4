/*
 * Pins the text forms of pairing offers and probes, the cutting of device names for TXT records
 * and the timings of the discovery loop. Nothing here opens a socket or a store: text goes
 * straight into the parsers, and results or error messages are compared. The messages are matched
 * word for word, so a change in the JSON reader's wording shows up here too.
 */
#include "discovery/datagrams.hpp"

#include "discovery/advertisement.hpp"
#include "discovery/loop.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/error_of.hpp"

namespace korvale::discovery {
namespace {

using testing_support::read_error_of;

constexpr std::string_view kDevice = "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b";

PairingOffer offer_of(std::string_view text) { return parse_pairing_offer(as_bytes(text)); }

TEST(PairingOffer, ReadsObjectsArraysAndEveryUuidForm) {
    // Every accepted spelling must lead to this same value: with hyphens, in capitals without
    // hyphens, in braces and as a urn.
    const PairingOffer expected{"n", *parse_uuid(kDevice), "shack", 7355};
    for (const std::string& device : {std::string(kDevice), std::string("6F1C2A3B4D5E4F608A7B9C0D1E2F3A4B"),
                                      "{" + std::string(kDevice) + "}", "urn:uuid:" + std::string(kDevice)}) {
        SCOPED_TRACE(device);
        EXPECT_EQ(offer_of(R"({"korvale_pairing":"n","device":")" + device + R"(","name":"shack","port":7355})"),
                  expected);
    }
    // The array form has no names, so its values must stand in the order of the fields.
    EXPECT_EQ(offer_of(R"(["n",")" + std::string(kDevice) + R"(","shack",7355])"), expected);
    // Writing has a single form, the object with a lower-case hyphenated id, whatever spelling was
    // read.
    EXPECT_EQ(json::to_compact(expected),
              R"({"korvale_pairing":"n","device":")" + std::string(kDevice) + R"(","name":"shack","port":7355})");
}

// Nothing is ignored or repaired: a missing, repeated or unknown field, a short array and text
// after the closing brace each fail. Port 65536 is one above the largest 16-bit value, 65535.
TEST(PairingOffer, RefusesWhatIsNotExactlyAnOffer) {
    const std::string d(kDevice);
    struct Case {
        std::string text;
        std::string error;
    } cases[] = {
        {R"({"korvale_pairing":"n","device":")" + d + R"(","name":"s"})", "missing field `port`"},
        {R"({"korvale_pairing":"n","device":")" + d + R"(","name":"s","port":1,"x":1})",
         "unknown field `x`, expected one of `korvale_pairing`, `device`, `name`, `port`"},
        {R"({"korvale_pairing":"n","korvale_pairing":"m","device":")" + d + R"(","name":"s","port":1})",
         "duplicate field `korvale_pairing`"},
        {R"({"korvale_pairing":"n","device":")" + d + R"(","name":"s","port":65536})",
         "invalid value: integer `65536`, expected u16"},
        {R"(["n",")" + d + R"(","s"])", "invalid length 3, expected struct PairingOffer with 4 elements"},
        {R"({"korvale_pairing":"n","device":")" + d + R"(","name":"s","port":1} x)", "trailing characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(read_error_of([&] { offer_of(c.text); }), c.error);
    }
    // The byte 0xff never occurs in UTF-8. Only the failure is checked, not its wording.
    EXPECT_NE(read_error_of([&] {
                  offer_of("{\"korvale_pairing\":\"\xff\",\"device\":\"" + d + "\",\"name\":\"s\",\"port\":1}");
              }),
              "no error");
}

// Strict field names keep the kinds apart. An extra name beside korvale_pairing is enough to stop
// text from reading as a probe, and neither parser accepts the other's fields.
TEST(PairingProbe, ProbesAndAnnouncementsNeverReadAsEachOther) {
    EXPECT_EQ(parse_pairing_probe(as_bytes(R"({"korvale_pairing":"abc"})")).korvale_pairing, "abc");
    EXPECT_EQ(read_error_of([] { parse_pairing_probe(as_bytes(R"({"korvale_pairing":"abc","name":"x"})")); }),
              "unknown field `name`, expected `korvale_pairing`");
    EXPECT_EQ(read_error_of([] { parse_announcement(as_bytes(R"({"korvale_pairing":"abc"})")); }),
              "unknown field `korvale_pairing`, expected one of `body`, `signer`, `signature`");
    EXPECT_NE(read_error_of([] { parse_pairing_probe(as_bytes(R"({"body":{},"signer":"","signature":""})")); }),
              "no error");
}

TEST(TxtDeviceName, CutsAtACharacterBoundaryWithin240Bytes) {
    const std::string whole(240, 'a');
    EXPECT_EQ(txt_device_name(whole), whole);
    // The text has 239 + 2 + 59 = 300 bytes. A cut at 240 would leave half of "ł", so the whole
    // letter goes and 239 bytes remain.
    const std::string split = std::string(239, 'a') + "\xc5\x82" + std::string(59, 'b');  // "ł" at bytes 240-241
    EXPECT_EQ(txt_device_name(split), std::string(239, 'a'));
}

TEST(DiscoveryTimings, ClampTheIntervalAndDeriveTheLifetime) {
    using std::chrono::milliseconds;
    // The interval is held between 250 ms and 30 s. The lifetimes fit three intervals, held
    // between 5 and 60 seconds: 2 s gives 6, 1 s would give 3 and is raised to 5, and 45 s is
    // first cut to 30 s, whose 90 is lowered to 60. That upper end is also the longest lifetime an
    // announcement may have.
    struct Case {
        milliseconds configured, interval;
        std::int64_t lifetime;
    } cases[] = {
        {milliseconds(5'000), milliseconds(5'000), 15},   {milliseconds(100), milliseconds(250), 5},
        {milliseconds(1'000), milliseconds(1'000), 5},    {milliseconds(2'000), milliseconds(2'000), 6},
        {milliseconds(45'000), milliseconds(30'000), 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configured.count());
        EXPECT_EQ(send_interval(c.configured), c.interval);
        EXPECT_EQ(announcement_lifetime(send_interval(c.configured)), c.lifetime);
    }
    EXPECT_EQ(discovery_defaults().bind, "0.0.0.0:7356");
    EXPECT_EQ(discovery_defaults().target, "255.255.255.255:7356");
}

}  // namespace
}  // namespace korvale::discovery

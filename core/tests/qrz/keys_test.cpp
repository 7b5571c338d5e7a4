// The keys QRZ entries and local contacts are paired by: suffixes, mode
// keys, minutes, the three key kinds and the dated reply fields.
#include "qrz/keys.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "model/callsign.hpp"

namespace korvale::qrz {
namespace {

// Feeds contacts that differ in chosen details through the key builders and checks which of them
// get equal keys. This helper fixes the station and the call, so its contacts differ by start,
// band, mode or submode unless a test changes more. Encoded keys are runs of length-prefixed
// parts, which parts_of splits again so that a test can list them in order. A contact key ends
// with a minute and a match key has none, so both are checked.
model::Qso contact(std::string start, std::string band = "20m", std::string mode = "CW", std::string submode = "") {
    model::Qso q;
    q.station_callsign = "SP5AAA";
    q.call = "N0CALL";
    q.start_utc = std::move(start);
    q.band = std::move(band);
    q.mode = std::move(mode);
    q.submode = std::move(submode);
    return q;
}

// Suffixes come off the end one after another until something else stands there: N0CALL/QRP/P
// loses /P and then /QRP, while N0CALL/MM/P loses /P and stops at /MM. A bare trailing slash is no
// suffix, and a call that is nothing but a suffix becomes empty.
TEST(QrzKeys, StripsOnlyTrailingPortableSuffixes) {
    const std::pair<const char*, const char*> cases[] = {
        {"n0call/p", "N0CALL"},
        {"N0CALL/qrpp", "N0CALL"},
        {"N0CALL/MM", "N0CALL/MM"},
        {"P/QRP", "P"},
        {"/P", ""},
        {" N0CALL/ ", "N0CALL/"},
        {"DL/N0CALL/P", "DL/N0CALL"},
        {"N0CALL/QRP/P", "N0CALL"},
        {"N0CALL/P/QRP", "N0CALL"},
        {"N0CALL/MM/P", "N0CALL/MM"},
        {"N0CALL/A/M", "N0CALL"},
    };
    for (const auto& [call, stripped] : cases) EXPECT_EQ(qrz_strip_call_suffix(call), stripped) << call;
}

// SSB and USB give the key SSB whatever the submode says. For the other modes a submode, when
// present, replaces the mode, so DIGITALVOICE with DMR gives DMR. The text keeps both words and
// leaves USB as it is.
TEST(QrzKeys, ModeKeysAndTexts) {
    struct Case {
        const char *mode, *submode, *key, *text;
    };
    const Case cases[] = {
        {"ssb", "", "SSB", "SSB"},          {"SSB", "LSB", "SSB", "SSB LSB"},
        {"USB", "", "SSB", "USB"},          {"DIGITALVOICE", "DMR", "DMR", "DIGITALVOICE DMR"},
        {" cw ", "", "CW", "CW"},           {"AM", "x", "X", "AM X"},
        {"MFSK", "FT4", "FT4", "MFSK FT4"}, {"FT4", "", "FT4", "FT4"},
    };
    for (const Case& c : cases) {
        const model::Qso q = contact("2024-05-01T12:00:00Z", "20m", c.mode, c.submode);
        EXPECT_EQ(qrz_mode_key(q), c.key) << c.mode << "/" << c.submode;
        EXPECT_EQ(qrz_mode_text(q), c.text) << c.mode << "/" << c.submode;
    }
}

TEST(QrzKeys, ContactKeysPairToTheMinuteByText) {
    struct Case {
        model::Qso a, b;
        bool same;
    };
    // The minute is the first 16 bytes of the start as written. A shorter start has no minute
    // part, so 2024-05-01 and 2024-05-01T1 pair. The offset is not applied, so 14:34+02:00 and
    // 12:34Z differ although they name one instant.
    const Case cases[] = {
        {contact("2024-05-01T12:34:05Z"), contact("2024-05-01T12:34:59Z"), true},
        {contact("2024-05-01T12:34:59Z"), contact("2024-05-01T12:35:00Z"), false},
        {contact("2024-05-01"), contact("2024-05-01T1"), true},  // both without a minute part
        {contact("2024-05-01"), contact("2024-05-01T12:34:00Z"), false},
        {contact("2024-05-01T14:34:00+02:00"), contact("2024-05-01T12:34:00Z"), false},
        {contact("2024-05-01T12:34:00Z", "20M"), contact("2024-05-01T12:34:00Z", "20m"), true},
        // a band is trimmed before its case is changed, in every key
        {contact("2024-05-01T12:34:00Z", " 20m"), contact("2024-05-01T12:34:00Z", "20m"), true},
        {contact("2024-05-01T12:34:00Z", "20m "), contact("2024-05-01T12:34:00Z", "20M"), true},
        {contact("2024-05-01T12:34:00Z", "20m\xC2\xA0"), contact("2024-05-01T12:34:00Z", "\t20m"), true},
        {contact("2024-05-01T12:34:00Z", "20 m"), contact("2024-05-01T12:34:00Z", "20m"), false},
        {contact("2024-05-01T12:34:00Z", "2m "), contact("2024-05-01T12:34:00Z", "20m"), false},
        {contact("2024-05-01T12:34:00Z", "20m", "MFSK", "FT4"), contact("2024-05-01T12:34:00Z", "20m", "FT4"), true},
    };
    for (const Case& c : cases) {
        const std::string pair = c.a.start_utc + " " + c.a.band + " | " + c.b.start_utc + " " + c.b.band;
        EXPECT_EQ(qrz_contact_key(c.a) == qrz_contact_key(c.b), c.same) << pair;
        EXPECT_EQ(qrz_same_contact(c.a, c.b), c.same) << pair;
        // Equal bytes must mean the same contact and different bytes a different one, just as the
        // struct comparison decides.
        std::string a, b;
        append_contact_key(a, c.a);
        append_contact_key(b, c.b);
        EXPECT_EQ(a == b, c.same) << pair;
    }
    model::Qso lower = contact("2024-05-01T12:34:00Z");
    lower.station_callsign = "sp5aaa";
    lower.call = "n0call/p";
    EXPECT_TRUE(qrz_same_contact(lower, contact("2024-05-01T12:34:00Z")));
    EXPECT_EQ(qrz_match_key(contact("2024-05-01T12:34:00Z", " 20M ")),
              qrz_match_key(contact("2024-05-01T12:34:00Z", "20m")));
    // a 16th byte inside a character leaves no minute part
    EXPECT_EQ(qrz_minute_text("2024-05-01T12:3\xC3\xA9Z"), "");
    // Here the 16 bytes end just before the two-byte character, so the cut falls between
    // characters.
    EXPECT_EQ(qrz_minute_text("2024-05-01T12:34\xC3\xA9"), "2024-05-01T12:34");
}

// The parts of an encoded key, each read from behind its length.
std::vector<std::string> parts_of(std::string_view key) {
    std::vector<std::string> parts;
    while (key.size() >= sizeof(std::uint32_t)) {
        std::uint32_t n = 0;
        std::memcpy(&n, key.data(), sizeof n);
        key.remove_prefix(sizeof n);
        // substr would quietly shorten a part whose length claims too much, so the overrun is
        // returned as a text that no expected list holds.
        if (n > key.size()) return {"length past the end"};
        parts.emplace_back(key.substr(0, n));
        key.remove_prefix(n);
    }
    if (!key.empty()) parts.emplace_back("trailing bytes");
    return parts;
}

TEST(QrzKeys, EncodedKeysHoldTheirPartsInOrder) {
    using Parts = std::vector<std::string>;
    struct Case {
        model::Qso q;
        Parts contact, match;
    };
    model::Qso folded = contact("2024-05-01T12:34:56Z", "20M", "ssb");
    folded.station_callsign = "sp5aaa";
    folded.call = " n0call/p ";
    // Spaces around the station stay in the contact key but are trimmed in the match key, so the
    // first parts of the two differ.
    model::Qso spaced = contact("2024-05-01T12:34:56Z", " 20m ", " MFSK ", " ft4 ");
    spaced.station_callsign = " SP5AAA ";
    model::Qso stripped = contact("2024-05-01", "40m", "USB", "x");
    stripped.call = "DL/N0CALL/QRP/P";
    // A contact without any text still writes a zero length for each part, which keeps the number
    // of parts fixed.
    model::Qso empty;
    const Case cases[] = {
        {folded, {"SP5AAA", "N0CALL", "20m", "SSB", "2024-05-01T12:34"}, {"SP5AAA", "N0CALL", "20m", "SSB"}},
        {spaced, {" SP5AAA ", "N0CALL", "20m", "FT4", "2024-05-01T12:34"}, {"SP5AAA", "N0CALL", "20m", "FT4"}},
        {stripped, {"SP5AAA", "DL/N0CALL", "40m", "SSB", ""}, {"SP5AAA", "DL/N0CALL", "40m", "SSB"}},
        {empty, {"", "", "", "", ""}, {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        // Written after what the text already holds, which stays.
        std::string key = "held";
        append_contact_key(key, c.q);
        ASSERT_TRUE(key.starts_with("held")) << c.q.call;
        EXPECT_EQ(parts_of(std::string_view(key).substr(4)), c.contact) << c.q.call;
        std::string from_struct;
        append_contact_key(from_struct, qrz_contact_key(c.q));
        EXPECT_EQ(key.substr(4), from_struct) << c.q.call;

        std::string match;
        append_match_key(match, c.q);
        EXPECT_EQ(parts_of(match), c.match) << c.q.call;
        std::string band_mode;
        append_band_mode_key(band_mode, c.q);
        // Band and mode close the match key, so its tail must equal the key built from those two
        // alone.
        EXPECT_EQ(match_key_band_mode(match), band_mode) << c.q.call;

        std::string group;
        append_call_group_key(group, c.q);
        // The group takes the station as the contact key spells it, spaces included, and the call
        // reduced to its base. Band and mode are not in it.
        EXPECT_EQ(parts_of(group), (Parts{c.contact[0], model::base_callsign(c.q.call)})) << c.q.call;
    }
}

TEST(QrzKeys, StartMinutesApplyTheOffsetAndTruncate) {
    // This minute is a real instant, unlike the text minute: 14:34+02:00 becomes 12:34Z, and the
    // 59 seconds of the other start are dropped.
    EXPECT_EQ(qrz_start_minute(contact("2024-05-01T14:34:00+02:00")),
              qrz_start_minute(contact("2024-05-01T12:34:59Z")));
    EXPECT_EQ(qrz_start_minute(contact("1970-01-01T00:01:59Z")), 1);
    // The start is 30 seconds before the epoch, and -30 / 60 gives 0, where rounding down would
    // give -1.
    EXPECT_EQ(qrz_start_minute(contact("1969-12-31T23:59:30Z")), 0);  // toward zero
    EXPECT_EQ(qrz_start_minute(contact("2024-05-01 12")), std::nullopt);
}

TEST(QrzKeys, DateFieldsReadOnlyCalendarDates) {
    const std::map<std::string, std::string> reply{
        {"START_DATE", " 2024-05-01 "}, {"BAD", "2024-13-01"}, {"PLAIN", "20240501"}};
    EXPECT_EQ(qrz_date_field(reply, "START_DATE"), "2024-05-01");
    EXPECT_EQ(qrz_date_field(reply, "BAD"), std::nullopt);
    EXPECT_EQ(qrz_date_field(reply, "PLAIN"), std::nullopt);
    EXPECT_EQ(qrz_date_field(reply, "END_DATE"), std::nullopt);
    // Names are looked up in their exact case. The reply reader turns them to upper case, so that
    // is the spelling to ask for.
    EXPECT_EQ(qrz_date_field(reply, "start_date"), std::nullopt);
}

}  // namespace
}  // namespace korvale::qrz

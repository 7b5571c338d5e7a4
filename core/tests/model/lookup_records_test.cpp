/*
 * Pins the JSON forms of lookup accounts, profiles and cached profiles, and how long a cached
 * profile stays fresh. Table cases pair an input with "ok" or the exact error text, so a changed
 * message fails a test just as a changed value does. Accounts and cached profiles are read
 * straight from text, which puts a line and column in the error; profiles go through a buffered
 * value, whose errors carry no position.
 */
#include "model/lookup_records.hpp"

#include <gtest/gtest.h>

#include "support/error_of.hpp"

namespace korvale::model {
namespace {


const std::string kSecret = "1b4e28ba-2fa1-41d2-883f-0016d3cca427";

// The accepted spellings must all give the account in qrz. The provider may be a string or an
// object holding null, the account an object or an array of three, and the UUID may come in upper
// case without hyphens. Columns count from 1: in ["qrz","sp5abc"] the closing bracket is character
// 16.
TEST(LookupAccountJson, Forms) {
    const LookupAccount qrz{Provider::qrz, "sp5abc", *parse_uuid(kSecret)};
    struct Case {
        std::string text;
        std::string outcome;  // "ok" or the error
    } cases[] = {
        {R"({"provider":"qrz","username":"sp5abc","secret":")" + kSecret + "\"}", "ok"},
        {R"({"provider":{"qrz":null},"username":"sp5abc","secret":")" + kSecret + "\"}", "ok"},
        {R"({"extra":[1,{}],"provider":"qrz","username":"sp5abc","secret":")" + kSecret + "\"}", "ok"},
        {R"(["qrz","sp5abc",")" + kSecret + "\"]", "ok"},
        {R"({"provider":"qrz","username":"sp5abc","secret":"1B4E28BA2FA141D2883F0016D3CCA427"})", "ok"},
        {R"(["qrz","sp5abc"])", "invalid length 2, expected struct LookupAccount with 3 elements at line 1 column 16"},
        {R"({"provider":{"qrz":1},"username":"sp5abc","secret":")" + kSecret + "\"}",
         "invalid type: integer `1`, expected unit at line 1 column 20"},
        {R"({"provider":"QRZ","username":"sp5abc","secret":")" + kSecret + "\"}",
         "unknown variant `QRZ`, expected `qrz` or `ham_qth` at line 1 column 17"},
        {R"({"provider":"qrz","secret":")" + kSecret + "\"}", "missing field `username` at line 1 column 66"},
    };
    for (const auto& c : cases) {
        std::string got = "ok";
        try {
            // A throw skips this comparison and leaves the message in got. Without one got stays
            // "ok", so a wrong value fails here and a wrong error fails below.
            EXPECT_EQ(json::from_text<LookupAccount>(c.text), qrz) << c.text;
        } catch (const Error& e) {
            got = e.message();
        }
        EXPECT_EQ(got, c.outcome) << c.text;
    }
    // The user name holds a quote and a backslash, so writing must escape both and reading must
    // undo it.
    const LookupAccount quoted{Provider::ham_qth, "a\"b\\c", *parse_uuid(kSecret)};
    const std::string written = json::to_compact(std::vector<LookupAccount>{qrz, quoted});
    EXPECT_EQ(written, R"([{"provider":"qrz","username":"sp5abc","secret":")" + kSecret +
                           R"("},{"provider":"ham_qth","username":"a\"b\\c","secret":")" + kSecret + "\"}]");
    EXPECT_EQ(json::from_text<std::vector<LookupAccount>>(written)[1], quoted);
    EXPECT_EQ(json::to_compact(std::vector<LookupAccount>{}), "[]");
    // The column counts over the whole text and not from the failing element: the closing quote of
    // QRZ is character 100.
    EXPECT_EQ(testing_support::error_of([&] {
                  json::from_text<std::vector<LookupAccount>>(R"([{"provider":"qrz","username":"a","secret":")" +
                                                              kSecret + R"("},{"provider":"QRZ"}])");
              }),
              "unknown variant `QRZ`, expected `qrz` or `ham_qth` at line 1 column 100");
}

// Members without braces or a leading comma, so a case supplies its own comma before them.
const std::string kObserved = R"("provider":"QRZ XML","observed_at":"2024-05-01T10:00:00Z")";

// Missing fields are reported in the order call, provider, observed_at. Keys are case-sensitive,
// so Call is skipped as unknown and is no duplicate of call. Null is not taken for an empty
// string. An array is read by position; its 16 elements are the 15 keys written in the next test
// plus display_name.
TEST(ProfileJson, ReadingRules) {
    struct Case {
        std::string text;
        std::string outcome;
    } cases[] = {
        {R"({"call":"SP5ABC",)" + kObserved + "}", "ok"},
        {R"({"Call":"x","call":"SP5ABC",)" + kObserved + "}", "ok"},
        {R"({"name":"A"})", "missing field `call`"},
        {R"({"call":"SP5ABC"})", "missing field `provider`"},
        {R"({"call":"SP5ABC","provider":"p"})", "missing field `observed_at`"},
        {R"({"call":"SP5ABC","dxcc":269,)" + kObserved + "}", "invalid type: integer `269`, expected a string"},
        {R"({"call":"SP5ABC","name":null,)" + kObserved + "}", "invalid type: null, expected a string"},
        {R"({"call":"SP5ABC","call":"X",)" + kObserved + "}", "duplicate field `call`"},
        {R"({"call":"SP5ABC","provider":"p","observed_at":"yesterday"})", "input contains invalid characters"},
        {"[]", "invalid length 0, expected struct Profile with 16 elements"},
        {"\"SP5ABC\"", "invalid type: string \"SP5ABC\", expected struct Profile"},
    };
    for (const auto& c : cases) {
        const std::string got =
            testing_support::error_of([&] { json::from_value<Profile>(json::parse_buffered(c.text)); }, "ok");
        EXPECT_EQ(got, c.outcome) << c.text;
    }
    const auto p = json::from_value<Profile>(json::parse_buffered(R"({"call":"SP5ABC",)" + kObserved + "}"));
    EXPECT_EQ(p.name, "");
    EXPECT_FALSE(p.incomplete);
}

TEST(ProfileJson, WrittenFormLeavesOutAnEmptyDisplayName) {
    Profile p;
    p.call = "SP5ABC";
    p.dxcc = "269";
    p.provider = "QRZ XML";
    // 10:00:00.75 at +02:00 is 08:00:00.75 in UTC, and the written form drops the fraction.
    p.observed_at = parse_rfc3339("2024-05-01T10:00:00.75+02:00")->utc;
    const std::string written = json::to_compact(p);
    EXPECT_EQ(written, R"({"call":"SP5ABC","name":"","qth":"","gridsquare":"","country":"","dxcc":"269","email":"",)"
                       R"("cq_zone":"","itu_zone":"","state":"","county":"","iota":"","incomplete":false,)"
                       R"("provider":"QRZ XML","observed_at":"2024-05-01T08:00:00Z"})");
    p.display_name = "Ann";
    EXPECT_NE(json::to_compact(p).find(R"("name":"","display_name":"Ann","qth")"), std::string::npos);
}

// The JSON puts profile and sources beside version, while in memory both sit under sourced. Key
// order is free. An absent version reads as 0 and absent sources as empty, but profile is
// required. Unlike Profile, this record has no array form.
TEST(CachedProfileJson, Forms) {
    const std::string profile = R"({"call":"SP5ABC","x":1,)" + kObserved + "}";
    struct Case {
        std::string text;
        std::string outcome;
    } cases[] = {
        {R"({"version":2,"profile":)" + profile + R"(,"sources":{"QTH":"HamQTH"}})", "ok"},
        {R"({"zz":[],"sources":{"QTH":"HamQTH"},"profile":)" + profile + R"(,"version":2})", "ok"},
        {R"({"version":2,"profile":)" + profile + R"(,"sources":{"QTH":3}})",
         "invalid type: integer `3`, expected a string"},
        {R"({"version":2,"version":2,"profile":)" + profile + "}", "duplicate field `version`"},
        {R"({"version":2})", "missing field `profile`"},
        {"[2]", "invalid type: sequence, expected struct CachedProfile"},
    };
    for (const auto& c : cases) {
        std::string got = "ok";
        try {
            const auto cached = json::from_text<CachedProfile>(c.text);
            EXPECT_EQ(cached.version, 2u);
            EXPECT_EQ(cached.sourced.sources.at("QTH"), "HamQTH");
        } catch (const Error& e) {
            got = e.message();
            // The position is cut off so the table needs no columns. If there is none, find gives
            // npos and the message stays whole.
            got = got.substr(0, got.find(" at line"));
        }
        EXPECT_EQ(got, c.outcome) << c.text;
    }
    const auto unversioned = json::from_text<CachedProfile>(R"({"profile":)" + profile + "}");
    EXPECT_EQ(unversioned.version, 0u);
    EXPECT_TRUE(unversioned.sourced.sources.empty());
    // QTH is given first but CQZ is written first, as sources come out sorted by key.
    CachedProfile c{2, {unversioned.sourced.profile, {{"QTH", "HamQTH"}, {"CQZ", "QRZ"}}}};
    EXPECT_EQ(json::to_compact(c).substr(0, 24), R"({"version":2,"profile":{)");
    EXPECT_NE(json::to_compact(c).find(R"(},"sources":{"CQZ":"QRZ","QTH":"HamQTH"}})"), std::string::npos);
}

// Fresh means an age from zero up to, but not including, 72 hours, counted to the nanosecond.
// Observed at 1000000.5 s, the profile expires at 1259200.5 s; one nanosecond earlier it is still
// fresh.
TEST(CachedProfile, FreshForLessThanSeventyTwoHours) {
    Profile p;
    p.observed_at = UtcTime{1'000'000, 500'000'000};
    struct Case {
        UtcTime now;
        bool fresh;
    } cases[] = {
        {p.observed_at, true},
        {UtcTime{1'000'000 + 71 * 3600, 0}, true},
        {UtcTime{1'000'000 + 72 * 3600, 499'999'999}, true},
        {UtcTime{1'000'000 + 72 * 3600, 500'000'000}, false},  // exactly 72 hours
        {UtcTime{1'000'000 + 80 * 3600, 0}, false},
        {UtcTime{1'000'000, 499'999'999}, false},  // in the future
    };
    for (const auto& c : cases)
        EXPECT_EQ(cached_profile_is_fresh(p, c.now), c.fresh) << c.now.seconds << "." << c.now.nanos;
}

}  // namespace
}  // namespace korvale::model

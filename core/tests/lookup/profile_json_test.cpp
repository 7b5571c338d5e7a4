/*
 * Checks the JSON forms of a looked-up profile and of the directory choice, in both directions. A
 * profile is written either straight to text or as a json::Value, and both forms have to read back
 * to an equal profile. The directory choice is only read, as a plain string or a map with a single
 * key, and the exact error texts are pinned.
 */
#include "lookup/profile.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/error_of.hpp"

namespace korvale::lookup {
namespace {

using testing_support::read_error_of;

// The text writer follows the field order of the profile, while the compact form of the value
// comes out sorted by key. The two strings therefore differ although they hold the same data.
TEST(ProfileJson, WritersLeaveOutOnlyAnEmptyDisplayName) {
    Profile p;
    p.call = "SP5ABC";
    p.provider = "QRZ + HamQTH";
    p.observed_at = "2026-03-05T14:07:09Z";
    std::string text;
    serialize_profile(text, p);
    EXPECT_EQ(text, R"({"call":"SP5ABC","name":"","qth":"","gridsquare":"","country":"","dxcc":"","email":"","cq_zone":"",)"
                    R"("itu_zone":"","state":"","county":"","iota":"","incomplete":false,"provider":"QRZ + HamQTH",)"
                    R"("observed_at":"2026-03-05T14:07:09Z"})");
    const json::Value v = serialize_profile(p);
    // Profile has 16 fields; the empty display name is left out, which gives 15. Other empty
    // strings are still written.
    EXPECT_EQ(v.members().size(), 15u);
    EXPECT_EQ(json::to_compact(v),
              R"({"call":"SP5ABC","country":"","county":"","cq_zone":"","dxcc":"","email":"","gridsquare":"",)"
              R"("incomplete":false,"iota":"","itu_zone":"","name":"","observed_at":"2026-03-05T14:07:09Z",)"
              R"("provider":"QRZ + HamQTH","qth":"","state":""})");
    EXPECT_EQ(json::from_text<Profile>(text), p);
    EXPECT_EQ(json::from_buffered<Profile>(v), p);
    // One space is not empty: the writer does not trim, so the field appears and survives the
    // round trip.
    p.display_name = " ";
    text.clear();
    serialize_profile(text, p);
    EXPECT_NE(text.find(R"("name":"","display_name":" ","qth":"")"), std::string::npos) << text;
    EXPECT_EQ(json::from_buffered<Profile>(serialize_profile(p)), p);

    // Unknown keys are skipped and absent text fields are accepted, but a missing provider is an
    // error. Numbers are not turned into strings, so a numeric dxcc is refused.
    EXPECT_EQ(json::from_text<Profile>(R"({"call":"A","provider":"QRZ","observed_at":"t","extra":{"x":[1]}})").call, "A");
    EXPECT_EQ(read_error_of([&] { json::from_text<Profile>(R"({"call":"A","observed_at":"t"})"); }), "missing field `provider`");
    EXPECT_EQ(read_error_of([&] { json::from_text<Profile>(R"({"call":"A","provider":"Q","observed_at":"t","dxcc":269})"); }),
              "invalid type: integer `269`, expected a string");
}

TEST(ProviderJson, RequestForms) {
    // Parses to a json::Value first and then converts it, so these cases exercise the buffered
    // reader and not the direct text one.
    const auto read = [](const std::string& text) { return json::from_buffered<Provider>(json::from_text<json::Value>(text)); };
    const auto read_optional = [](const std::string& text) {
        return json::from_buffered<std::optional<Provider>>(json::from_text<json::Value>(text));
    };
    EXPECT_EQ(read(R"("qrz")"), Provider::qrz);
    EXPECT_EQ(read(R"("ham_qth")"), Provider::ham_qth);
    // In map form the key names the directory and its content has to be empty: null and {} pass,
    // while the cases below show that 1, "x" and [] do not.
    EXPECT_EQ(read(R"({"ham_qth":null})"), Provider::ham_qth);
    EXPECT_EQ(read(R"({"ham_qth":{}})"), Provider::ham_qth);
    // Null means no choice only for the optional type; the plain type rejects it in the last case
    // below.
    EXPECT_EQ(read_optional("null"), std::nullopt);
    EXPECT_EQ(read_optional(R"("qrz")"), Provider::qrz);
    // Names match exactly, including case and the underscore. An empty map and one with two keys
    // give the same error, since exactly one key is required.
    const std::pair<const char*, const char*> cases[] = {
        {R"("QRZ")", "unknown variant `QRZ`, expected `qrz` or `ham_qth`"},
        {R"("ham-qth")", "unknown variant `ham-qth`, expected `qrz` or `ham_qth`"},
        {R"("")", "unknown variant ``, expected `qrz` or `ham_qth`"},
        {R"({"ham_qth":1})", "invalid type: integer `1`, expected unit"},
        {R"({"ham_qth":"x"})", "invalid type: string \"x\", expected unit"},
        {R"({"ham_qth":[]})", "invalid type: sequence, expected unit"},
        {R"({})", "invalid value: map, expected map with a single key"},
        {R"({"qrz":null,"ham_qth":null})", "invalid value: map, expected map with a single key"},
        {"1", "invalid type: integer `1`, expected string or map"},
        {"true", "invalid type: boolean `true`, expected string or map"},
        {"[]", "invalid type: sequence, expected string or map"},
        {"null", "invalid type: unit value, expected string or map"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(read_error_of([&] { read(input); }), expected) << input;
}

}  // namespace
}  // namespace korvale::lookup

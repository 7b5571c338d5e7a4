/*
 * Pins the exact JSON texts of preset and setting records and the exact messages given for input
 * that can't be read. A record goes through the canonical writer, with keys sorted, and the
 * compact writer, with keys in declaration order. Those texts, or trees built from the record,
 * then go back through the readers and must compare equal to the start. Bad input runs through
 * tables that pair a text with its full error message, column included, so a change of wording,
 * key order or error position shows up here.
 */
#include "model/preset.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.hpp"

namespace korvale::model {
namespace {

// Canonical texts computed independently of this code from the same content.
constexpr std::string_view kPresetCanonical =
    R"({"collection":"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d","deleted":false,"device":"99999999-8888-4777-a666-555555555555",)"
    R"("id":"11111111-2222-4333-8444-555555555555","name":"Park portable","operating":{"antenna_manual":true,"band":"20m",)"
    R"("contest_id":"","equipment":[{"antennas":[{"bands":["20m","40m"],"name":"Dipol \"G5RV\""},{"bands":[],"name":"Tab\there"}],)"
    R"("name":"IC-7300","power":"100"}],"frequency_hz":14250000,"icon":"home","mode":"SSB","my_antenna":"Dipol \"G5RV\"",)"
    R"("my_city":"Łódź","my_gridsquare":"KO02md","my_rig":"IC-7300","operator":"","references":[{"code":"SP-0001",)"
    R"("program":"POTA","side":"local"}],"rig_choices":["IC-7300"],"serial":0,"station_callsign":"SP5ABC","submode":"USB",)"
    R"("tx_pwr":"100"},"updated_at":"2026-03-05T14:07:09.120Z"})";
constexpr std::string_view kSettingCanonical =
    R"({"collection":"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d","device":"99999999-8888-4777-a666-555555555555",)"
    R"("key":"device_name:99999999-8888-4777-a666-555555555555","updated_at":"2026-03-05T14:07:09.120Z",)"
    R"("value":"Stacja \u0001 w Łodzi"})";

TEST(PresetJson, CanonicalBytesAndEveryReader) {
    const PresetRecord p = testing::sample_preset();
    // Sorting reaches nested objects too: a reference is written code, program, side. Some members
    // of the operating block, such as my_name and antenna_custom, are absent from this text, so
    // the readers below must fill them in for the records to compare equal.
    EXPECT_EQ(json::to_canonical(p), kPresetCanonical);
    // The compact text keeps declaration order; every reader gives the same record.
    const std::string compact = json::to_compact(p);
    // In sorted text "deleted" would follow "collection", so finding "id" there shows declaration
    // order.
    EXPECT_TRUE(compact.starts_with(R"({"collection":"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d","id":)")) << compact;
    // The same proof further in: sorted text has "device" after "deleted", not "name", and opens
    // the operating block with "antenna_manual".
    EXPECT_NE(compact.find(R"("deleted":false,"name":"Park portable","operating":{"station_callsign":"SP5ABC",)"),
              std::string::npos);
    // Between them the four reads cover both key orders and both kinds of source, text and tree,
    // so no reader may rely on the order of members.
    EXPECT_EQ(json::from_text<PresetRecord>(compact), p);
    EXPECT_EQ(json::from_bytes<PresetRecord>(std::string(kPresetCanonical)), p);
    EXPECT_EQ(json::from_buffered<PresetRecord>(json::to_value(p)), p);
    EXPECT_EQ(json::from_value<PresetRecord>(json::to_tree(p)), p);

    // Upper case and braces read as the same UUID; written back hyphenated.
    std::string other(kPresetCanonical);
    // find() stops at the first match, the collection's value, and 36 is the length of a
    // hyphenated UUID. The replacement is 38 characters long because of the braces.
    other.replace(other.find("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"), 36, "{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}");
    // The record keeps the UUID's value, not its spelling, so writing it again gives back the
    // lower-case hyphenated text.
    EXPECT_EQ(json::to_canonical(json::from_text<PresetRecord>(other)), kPresetCanonical);

    // A preset without its record wrapper has just these three members; collection, device,
    // updated_at and deleted must not leak into its JSON.
    const Preset entry{p.id, p.name, p.operating};
    const json::Value v = json::to_value(entry);
    EXPECT_EQ(v.members().size(), 3u);
    EXPECT_EQ(v.find("id")->as_string(), "11111111-2222-4333-8444-555555555555");
}

TEST(PresetJson, ReadingRules) {
    // Left open on purpose, so that a case can append the rest. It is 170 bytes long, which the
    // expected columns include. It also shows what is accepted: a UUID without hyphens, one with a
    // urn:uuid: prefix, and an updated_at that is no timestamp at all.
    const std::string base =
        R"({"collection":"0a1b2c3d4e5f4a6b8c7d9e0f1a2b3c4d","id":"urn:uuid:11111111-2222-4333-8444-555555555555",)"
        R"("device":"99999999-8888-4777-a666-555555555555","updated_at":"soon",)";
    // The column is that of the last byte read when the error is found. A wrong value is reported
    // at its own end: 170 bytes of base, 10 for "deleted": and 4 for null make 184. An unknown
    // name is reported at its closing quote, before its value is looked at. A missing field is
    // known only at the closing brace, hence 196. Names match by exact case, and so does the
    // urn:uuid: prefix, although hex digits may be upper case. An array is taken as a record by
    // position, so [] fails on its length and not on its type.
    const std::vector<std::pair<std::string, std::string>> cases{
        {base + R"("deleted":false,"name":"","operating":{}})", "ok"},
        {base + R"("name":"x","operating":{}})", "missing field `deleted` at line 1 column 196"},
        {base + R"("deleted":null,"name":"x","operating":{}})",
         "invalid type: null, expected a boolean at line 1 column 184"},
        {base + R"("deleted":0,"name":"x","operating":{}})",
         "invalid type: integer `0`, expected a boolean at line 1 column 181"},
        {base + R"("deleted":false,"Name":"x","operating":{}})",
         "unknown field `Name`, expected one of `collection`, `id`, `device`, `updated_at`, `deleted`, `name`, `operating` at line 1 column 192"},
        {base + R"("deleted":false,"name":"x","operating":{"x":1}})",
         "unknown field `x`, expected one of `station_callsign`, `operator`, `my_gridsquare`, `band`, `mode`, `submode`, "
         "`frequency_hz`, `references`, `contest_id`, `serial`, `tx_pwr`, `my_rig`, `my_antenna`, `my_city`, `my_name`, "
         "`my_country`, `my_dxcc`, `rig_choices`, `antenna_choices`, `equipment`, `antenna_manual`, `antenna_custom`, "
         "`rig_custom`, `icon` at line 1 column 213"},
        {R"({"collection":"URN:UUID:11111111-2222-4333-8444-555555555555"})",
         "UUID parsing failed: invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-zA-Z], found `U` at 1 at line 1 column 61"},
        {R"({"collection":7})", "invalid type: integer `7`, expected a formatted UUID string at line 1 column 15"},
        {"[]", "invalid length 0, expected struct PresetRecord with 7 elements at line 1 column 2"},
    };
    // The word "ok" is expected where the read succeeds, so one table holds both accepted and
    // refused input.
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(testing::error_of([&] { json::from_text<PresetRecord>(input); }), expected) << input;
    // The accepted case is read again to look at its content: an empty operating object gives the
    // same block as a default-constructed one, and the urn:uuid: prefix is gone from the id.
    const auto record = json::from_text<PresetRecord>(base + R"("deleted":false,"name":"","operating":{}})");
    EXPECT_EQ(record.operating, Operating{});
    EXPECT_EQ(record.id.to_string(), "11111111-2222-4333-8444-555555555555");
}

TEST(SettingJson, FormsAndReadingRules) {
    // The initializers follow declaration order: collection, key, device, updated_at, value. The
    // space after \x01 also ends the hex escape, which would otherwise swallow any hex digits that
    // follow.
    SettingRecord s{
        *parse_uuid("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"), "device_name:99999999-8888-4777-a666-555555555555",
        *parse_uuid("99999999-8888-4777-a666-555555555555"), "2026-03-05T14:07:09.120Z", "Stacja \x01 w Łodzi"};
    EXPECT_EQ(json::to_canonical(s), kSettingCanonical);
    EXPECT_EQ(
        json::to_compact(s),
        R"({"collection":"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d","key":"device_name:99999999-8888-4777-a666-555555555555",)"
        R"("device":"99999999-8888-4777-a666-555555555555","updated_at":"2026-03-05T14:07:09.120Z",)"
        R"("value":"Stacja \u0001 w Łodzi"})");
    // Reverse order, \u escapes and another UUID form read as the same record.
    const std::string reversed =
        R"({"value":"Stacja \u0001 w \u0141odzi","updated_at":"2026-03-05T14:07:09.120Z",)"
        R"("device":"9999999988884777A666555555555555","key":"device_name:99999999-8888-4777-a666-555555555555",)"
        R"("collection":"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"})";
    EXPECT_EQ(json::from_text<SettingRecord>(reversed), s);
    EXPECT_EQ(json::from_bytes<SettingRecord>(reversed), s);
    EXPECT_EQ(json::from_buffered<SettingRecord>(json::to_value(s)), s);

    // An open prefix again, 110 bytes long. Its empty key is accepted by the reader.
    const std::string head =
        R"({"collection":"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d","key":"","device":"99999999-8888-4777-a666-555555555555",)";
    // Same column rule: 110 bytes, 17 for "updated_at":"x", and 8 for "value": plus 4 for true or
    // null make 139. Empty strings count as present, so the first case passes, while null does not
    // stand in for a string. The field "deleted" belongs to presets and is refused here.
    const std::vector<std::pair<std::string, std::string>> cases{
        {head + R"("updated_at":"","value":""})", "ok"},
        {head + R"("updated_at":"x","value":true})",
         "invalid type: boolean `true`, expected a string at line 1 column 139"},
        {head + R"("updated_at":"x","value":null})", "invalid type: null, expected a string at line 1 column 139"},
        {head + R"("value":"x"})", "missing field `updated_at` at line 1 column 122"},
        {head + R"("updated_at":"x","value":"x","deleted":false})",
         "unknown field `deleted`, expected one of `collection`, `key`, `device`, `updated_at`, `value` at line 1 column 148"},
        {"7", "invalid type: integer `7`, expected struct SettingRecord at line 1 column 1"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(testing::error_of([&] { json::from_text<SettingRecord>(input); }), expected) << input;
}

}  // namespace
}  // namespace korvale::model

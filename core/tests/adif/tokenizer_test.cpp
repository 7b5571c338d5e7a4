#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "adif/import_text.hpp"
#include "adif/json.hpp"
#include "adif/support/fixtures.hpp"
#include "adif/tokenizer.hpp"
#include "base/text.hpp"
#include "support/error_of.hpp"
#include "support/paths.hpp"

namespace korvale::adif {
namespace {

using testing::fixture;
using testing_support::full_error_of;

constexpr const char* kContact = "<QSO_DATE:8>20240501<TIME_ON:4>1234<BAND:3>20m<MODE:2>CW<STATION_CALLSIGN:6>SP5ABC";


// The value of one field of the only record, read through the contact.
std::string call_of(const std::string& text) {
    const AdifRead read = tokenize_adif(text, "", false);
    if (read.contacts.size() != 1) return "no contact: " + (read.skipped.empty() ? "" : read.skipped[0].reason);
    return read.contacts[0].call;
}

TEST(AdifTokenizer, LengthsInBytesOrCharacters) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {std::string("<CALL:6>N0CALL") + kContact + "<EOR>", "N0CALL"},
        {std::string("<call:6>N0CALL") + kContact + "<eor>", "N0CALL"},
        {std::string("< Call :6>N0CALL") + kContact + "<Eor>", "N0CALL"},
        {std::string("<CALL:+4>N0CA") + kContact, "N0CA"},
        {std::string("<CALL:6:S>N0CALL \r\n\t") + kContact, "N0CALL"},
        {std::string("<CALL: 6 :S:x>N0CALL") + kContact, "N0CALL"},
        {std::string("<CALL:4>N0CALL <MODE:2>CW") + "<QSO_DATE:8>20240501<TIME_ON:4>1234<BAND:3>20m"
                                                    "<STATION_CALLSIGN:6>SP5ABC<EOR>",
         "N0CA"},
    };
    for (const auto& [text, call] : cases) EXPECT_EQ(call_of(text), call) << text;
    // Bytes and characters both find the end of a Polish value.
    for (const char* text : {"<QTH:7>Łódź<EOR>", "<QTH:4>Łódź<EOR>", "<QTH:4>Łódź <EOR>"}) {
        const AdifRead read = tokenize_adif(std::string(kContact) + "<CALL:3>N0C" + text, "", false);
        ASSERT_EQ(read.contacts.size(), 1u) << text;
        EXPECT_EQ(read.contacts[0].fields.at("QTH"), "Łódź") << text;
        EXPECT_TRUE(read.cut_values.empty()) << text;
    }
    // An exact length may cover a "<".
    const AdifRead read = tokenize_adif(std::string(kContact) + "<CALL:3>N0C<COMMENT:5>a<b>c<EOR>", "", false);
    ASSERT_EQ(read.contacts.size(), 1u);
    EXPECT_EQ(read.contacts[0].comment, "a<b>c");
}

// A value's length in bytes, in UTF-16 units and in characters.
std::vector<std::size_t> counts(std::string_view value) {
    std::size_t characters = 0;
    std::size_t units = 0;
    for (std::size_t at = 0; at < value.size(); ++characters)
        units += text::next_code_point(value, at) > 0xFFFF ? 2 : 1;
    return std::vector<std::size_t>{value.size(), units, characters};
}

// JTDX counts its lengths in UTF-16 units, where a character beyond the
// Basic Multilingual Plane (an emoji, a rare CJK letter) is two: read as
// bytes such a value is cut, read as characters it takes what follows it.
TEST(AdifTokenizer, LengthsInUtf16UnitsBesideBytesAndCharacters) {
    for (const std::string_view value : {"Bob 🙂🙂", "🙂🙂🙂🙂", "Zoë 🙂", "73 🙂 🙂 🙂 gl",
                                         "\U0002000B\U00020021 de SP9", "Łukasz 🙂 Ж"}) {
        for (const std::size_t n : counts(value)) {
            const std::string record = std::string(kContact) + "<CALL:3>N0C <NAME:" + std::to_string(n) + ">" +
                                       std::string(value) + " <COMMENT:2>73 <EOR>";
            const AdifRead read = tokenize_adif(record, "", false);
            ASSERT_EQ(read.contacts.size(), 1u) << record;
            EXPECT_EQ(read.contacts[0].fields.at("NAME"), value) << record;
            EXPECT_EQ(read.contacts[0].comment, "73") << record;
            EXPECT_TRUE(read.cut_values.empty()) << record;
        }
    }
}

// A value with a "<" in it, counted in any of the three ways: a shorter
// count that stops right before that "<" ends the value only where a field
// begins there, so "😀<" counted in characters is not cut after the emoji
// (two UTF-16 units), nor "dzięki Łukasz <3" after its last blank (16
// bytes).
TEST(AdifTokenizer, ACountEndsBeforeALessThanSignOnlyWhereAFieldBegins) {
    const std::string_view values[] = {"😀<", "tnx 😀😀 <3", "dzięki Łukasz <3", "😀 <3 <b>", "Grüße Łódź<x:y>"};
    // What follows the value: the end of the record, another field (as
    // JTDX and WSJT-X lay theirs out, or packed), the end of the text.
    const std::pair<std::string_view, bool> followers[] = {
        {"<EOR>", false}, {" <NAME:3>Bob <EOR>", true}, {"<name:3>Bob\r\n<eor>\r\n", true}, {"", false}};
    for (const std::string_view value : values) {
        for (const std::size_t n : counts(value)) {
            for (const auto& [follower, named] : followers) {
                const std::string record = std::string(kContact) + "<CALL:3>N0C <COMMENT:" + std::to_string(n) + ">" +
                                           std::string(value) + std::string(follower);
                const AdifRead read = tokenize_adif(record, "", false);
                ASSERT_EQ(read.contacts.size(), 1u) << record;
                EXPECT_EQ(read.contacts[0].comment, value) << record;
                EXPECT_EQ(read.contacts[0].fields.contains("NAME"), named) << record;
                EXPECT_TRUE(read.cut_values.empty()) << record;
            }
        }
    }
    // In the header, where a tag needs no length, the same holds.
    for (const std::size_t n : counts("😀<")) {
        const std::string text =
            "log\n<PROGRAMID:" + std::to_string(n) + ">😀< <EOH>" + std::string(kContact) + "<CALL:3>N0C<EOR>";
        const AdifRead read = tokenize_adif(text, "", false);
        EXPECT_EQ(read.header, (Record{{"PROGRAMID", "😀<"}})) << text;
        EXPECT_EQ(read.contacts.size(), 1u) << text;
    }
}

TEST(AdifTokenizer, TokenizerErrors) {
    // Each error names where it stands: the record (or the header), the line
    // and the column of the field's "<", counted in characters.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"<CALL:8>N0CA",
         "cannot read the value of field CALL: its declared length of 8 does not reach the next field, read either as "
         "bytes or as characters (record 1, line 1, column 1)"},
        {"<CALL:8>N0CA<EOR>",
         "cannot read the value of field CALL: its declared length of 8 does not reach the next field, read either as "
         "bytes or as characters (record 1, line 1, column 1)"},
        // A logger's export: the third record's OPERATOR is one byte short.
        {"Log\r\n<EOH>\r\n<CALL:4>N0CA<EOR>\r\n<CALL:4>N1CA<EOR>\r\n<CALL:4>N2CA <OPERATOR:7>SP5\xC5\x81X<EOR>\r\n",
         "cannot read the value of field OPERATOR: its declared length of 7 does not reach the next field, read either "
         "as bytes or as characters (record 3, line 5, column 14)"},
        {"Łódź\n<PROGRAMID:9>x",
         "cannot read the value of field PROGRAMID: its declared length of 9 does not reach the "
         "next field, read either as bytes or as characters (header, line 2, column 1)"},
        // A count that fits no reading is the fault of its own field, not
        // of a "<" inside its value.
        {"<CALL:4>N0CA <COMMENT:2>😀<3 <EOR>",
         "cannot read the value of field COMMENT: its declared length of 2 does not reach the next field, read "
         "either as bytes or as characters (record 1, line 1, column 14)"},
        {"<CALL:x>A",
         "field CALL has an unreadable length (record 1, line 1, column 1): invalid digit found in string"},
        {"<CALL:>A",
         "field CALL has an unreadable length (record 1, line 1, column 1): cannot parse integer from empty string"},
        {"<CALL:+>A",
         "field CALL has an unreadable length (record 1, line 1, column 1): invalid digit found in string"},
        {"<CALL:-1>A",
         "field CALL has an unreadable length (record 1, line 1, column 1): invalid digit found in string"},
        {"<CALL:18446744073709551616>A",
         "field CALL has an unreadable length (record 1, line 1, column 1): number too large to fit in target type"},
        {"<CALL:4>N0CA<EOR><CALL:4", "a field specifier is never closed (record 2, line 1, column 18)"},
        {"<CALL:4>N0CA< :1>x", "a field specifier has no name (record 1, line 1, column 13)"},
        {"<:4>N0CA", "a field specifier has no name (record 1, line 1, column 1)"},
        {"<CALL:4>N0CA<APP_X>...", "field APP_X has no length (record 1, line 1, column 13)"},
        {"<CALL:4>N0CA<APP_X>  <EOR>", "field APP_X has no length (record 1, line 1, column 13)"},
        {"<CALL:4>N0\xFF\xFE", "the ADIF text is not UTF-8"},
        {"<CALL:2>N0<EOR><NAME:4>\xC3", "the ADIF text is not UTF-8"},
    };
    for (const auto& [text, error] : cases)
        EXPECT_EQ(full_error_of([&] { tokenize_adif(text, "SP5ABC", false); }), error) << text;
}

TEST(AdifTokenizer, HeaderAndRecords) {
    // Free text first: the header state lasts until <EOH>; fields without a
    // length are read up to the next tag there.
    AdifRead read = tokenize_adif(
        "Exported by hand\n<ADIF_VER:5>3.1.0 <PROGRAMID>Foo <EOH>\n<CALL:4>N0CA" + std::string(kContact) + "<EOR>", "",
        false);
    EXPECT_EQ(read.header, (Record{{"ADIF_VER", "3.1.0"}, {"PROGRAMID", "Foo"}}));
    EXPECT_EQ(read.contacts.size(), 1u);

    // No <EOH> and no <EOR>: everything is header.
    read = tokenize_adif("free text <CALL:4>N0CA" + std::string(kContact), "", false);
    EXPECT_TRUE(read.contacts.empty());
    EXPECT_TRUE(read.skipped.empty());
    EXPECT_EQ(read.header.at("CALL"), "N0CA");
    // <EOR> ends a record in the header state too.
    read = tokenize_adif("free text <CALL:4>N0CA" + std::string(kContact) + "<EOR>", "", false);
    EXPECT_EQ(read.contacts.size(), 1u);
    EXPECT_TRUE(read.header.empty());

    // A tag without a length at the start of a record, before only white
    // space, is passed over.
    read = tokenize_adif("<EOH><APP_X>  <CALL:4>N0CA" + std::string(kContact) + "<EOR>", "", false);
    EXPECT_EQ(read.contacts.size(), 1u);

    // The later non-empty value of a name wins; an empty one changes nothing.
    read = tokenize_adif("<CALL:4>N0CA<CALL:6>N0CALL<CALL:0>" + std::string(kContact) + "<EOR>", "", false);
    ASSERT_EQ(read.contacts.size(), 1u);
    EXPECT_EQ(read.contacts[0].call, "N0CALL");

    // Empty records count in the numbering and are skipped.
    read = tokenize_adif("<EOR><EOR><CALL:4>N0CA" + std::string(kContact), "", false);
    ASSERT_EQ(read.skipped.size(), 2u);
    EXPECT_EQ(read.skipped[0], (SkippedRecord{1, std::nullopt, "QSO_DATE must be YYYYMMDD, got "}));
    EXPECT_EQ(read.skipped[1].record, 2u);
    EXPECT_EQ(read.contacts.size(), 1u);

    EXPECT_TRUE(tokenize_adif("", "", false).header.empty());
    EXPECT_TRUE(tokenize_adif("  \n", "", false).contacts.empty());
}

// The tokenizing alone: each record's fields in file order, repeats kept,
// empty values left out, names upper-cased wherever the file wrote them
// otherwise (the first record's views must still hold at its end).
TEST(AdifTokenizer, FieldsOfEachRecord) {
    using Fields = std::vector<std::pair<std::string, std::string>>;
    std::vector<std::pair<std::size_t, Fields>> seen;
    const std::string text =
        "head <PROGRAMID:3>Foo<EOH>\n"
        "<call:4>N0CA< Qth :4>Łódź<CALL:0><CALL:6>N0CALL<straße:1>x<EOR>\n"
        "<EOR><BAND:3>20m";
    const AdifFields read = read_adif_fields(text, [&](std::size_t n, std::span<const Field> fields) {
        Fields copy;
        for (const Field& f : fields) copy.emplace_back(f.name, f.value);
        seen.emplace_back(n, std::move(copy));
    });
    EXPECT_EQ(read.records, 3u);
    EXPECT_EQ(read.header, (Record{{"PROGRAMID", "Foo"}}));
    EXPECT_EQ(seen, (std::vector<std::pair<std::size_t, Fields>>{
                        {1, {{"CALL", "N0CA"}, {"QTH", "Łódź"}, {"CALL", "N0CALL"}, {"STRASSE", "x"}}},
                        {2, {}},
                        {3, {{"BAND", "20m"}}}}));
    EXPECT_EQ(full_error_of([&] { read_adif_fields("<EOH><CALL>N0CA", [](std::size_t, std::span<const Field>) {}); }),
              full_error_of([&] { tokenize_adif("<EOH><CALL>N0CA", "", false); }));
}

TEST(AdifTokenizer, SkippedRecordsAndFlags) {
    const std::string text =
        "<CALL:4>N0CA<QSO_DATE:8>20240501<TIME_ON:4>1234<BAND:3>20m<MODE:2>CW<EOR>"
        "<CALL:4>N1CA<QSO_DATE:8>20240501<TIME_ON:6>123400<BAND:3>20m<MODE:2>CW"
        "<STATION_CALLSIGN:6>SP5ABC<EOR>"
        "<QSO_DATE:8>20240501<TIME_ON:4>1234<BAND:3>20m<MODE:2>CW<EOR>";
    AdifRead read = tokenize_adif(text, "", false);
    ASSERT_EQ(read.contacts.size(), 1u);
    EXPECT_EQ(read.four_digit_times, std::vector<bool>{false});
    ASSERT_EQ(read.skipped.size(), 2u);
    EXPECT_EQ(read.skipped[0], (SkippedRecord{1, "N0CA", std::string(kNoOwnerMessage)}));
    EXPECT_EQ(read.skipped[1].call, std::nullopt);
    EXPECT_EQ(json::to_compact(read.skipped[1]),
              R"({"record":3,"call":null,"reason":"the file names no STATION_CALLSIGN or OPERATOR, so say whose log )"
              R"(it is when importing"})");

    read = tokenize_adif(text, "sp9own", false);
    EXPECT_EQ(read.contacts.size(), 2u);
    EXPECT_EQ(read.four_digit_times, (std::vector<bool>{true, false}));
    EXPECT_EQ(read.contacts[0].station_callsign, "SP9OWN");

    read = tokenize_adif(text, "sp9own", true);
    ASSERT_EQ(read.contacts.size(), 1u);
    EXPECT_EQ(read.contacts[0].call, "N1CA");
    EXPECT_EQ(read.skipped[0], (SkippedRecord{1, "N0CA", "missing explicit STATION_CALLSIGN"}));
    EXPECT_EQ(read.skipped[1], (SkippedRecord{3, std::nullopt, "missing explicit STATION_CALLSIGN"}));
}

TEST(AdifTokenizer, ValuesCutShortAreCounted) {
    const AdifRead read = tokenize_adif(
        "<PROGRAMID:3>Foobar <EOH><CALL:4>N0CALL <MODE:2>CW<QSO_DATE:8>20240501<TIME_ON:4>1234<BAND:3>20m"
        "<STATION_CALLSIGN:6>SP5ABC<EOR><CALL:4>N1CA<NAME:3>Janek\n<QSO_DATE:8>20240501<TIME_ON:4>1234<BAND:3>20m"
        "<MODE:2>CW<STATION_CALLSIGN:6>SP5ABC<EOR>",
        "", false);
    ASSERT_EQ(read.contacts.size(), 2u);
    EXPECT_EQ(read.contacts[0].call, "N0CA");
    EXPECT_EQ(read.contacts[1].fields.at("NAME"), "Jan");
    EXPECT_EQ(read.header.at("PROGRAMID"), "Foo");
    EXPECT_EQ(read.cut_values,
              (std::vector<CutValue>{{0, "PROGRAMID", "bar "}, {1, "CALL", "LL "}, {2, "NAME", "ek\n"}}));
}

// Small files in the shapes other programs write.
TEST(AdifTokenizer, ContestExportWithUserFields) {
    const AdifRead read = parse_adif_text(fixture("contest_export.adi"), "");
    EXPECT_EQ(read.header.at("PROGRAMID"), "ContestX");
    EXPECT_EQ(read.header.at("USERDEF1"), "POINTS");
    EXPECT_TRUE(read.skipped.empty());
    EXPECT_TRUE(read.cut_values.empty());
    ASSERT_EQ(read.contacts.size(), 3u);
    const model::Qso& first = read.contacts[0];
    EXPECT_EQ(first.call, "DL1AB");
    EXPECT_EQ(first.start_utc, "2024-06-01T12:05:02Z");
    EXPECT_EQ(first.band, "20M");
    EXPECT_EQ(first.frequency_hz, 14'025'000u);
    EXPECT_EQ(
        first.fields,
        (std::map<std::string, std::string>{
            {"APP_CONTESTX_MULT", "Y"}, {"CONTEST_ID", "TEST-CW"}, {"POINTS", "2"}, {"SRX", "12"}, {"STX", "1"}}));
    // The last record has no <EOR>, no band and a four-digit time.
    const model::Qso& last = read.contacts[2];
    EXPECT_EQ(last.call, "G4ABCD");
    EXPECT_EQ(last.band, "40m");
    EXPECT_EQ(last.start_utc, "2024-06-01T13:11:00Z");
    EXPECT_EQ(last.rst_rcvd, "579");
}

// A contest logger writes the end time without its date.
TEST(AdifTokenizer, EndTimesWithoutTheirDateAreDatedAndCounted) {
    const AdifRead read = parse_adif_text(fixture("time_off_only.adi"), "");
    EXPECT_TRUE(read.skipped.empty());
    std::vector<std::optional<std::string>> ends;
    for (const model::Qso& q : read.contacts) ends.push_back(q.end_utc);
    EXPECT_EQ(ends, (std::vector<std::optional<std::string>>{"2024-10-26T12:01:05Z", "2024-10-27T00:00:12Z",
                                                             "2024-10-27T01:00:00Z", "2025-01-01T00:01:00Z",
                                                             "2024-10-27T02:05:00Z"}));
    // The last record names its end date itself.
    EXPECT_EQ(read.ends_dated, 4u);
}

// A Windows logger pads callsigns inside their declared lengths and writes a
// field of its own under a name ADIF does not allow, in every record.
TEST(AdifTokenizer, CosmeticDefectsAreMendedAndReportedWithTheirRecords) {
    const AdifRead read = parse_adif_text(fixture("cosmetic_defects.adi"), "");
    ASSERT_EQ(read.contacts.size(), 4u);
    EXPECT_EQ(read.contacts[0].call, "DL1AB");
    EXPECT_EQ(read.contacts[0].operator_, "SP5ABC");
    EXPECT_EQ(read.contacts[1].station_callsign, "SP5ABC");
    EXPECT_EQ(read.contacts[1].fields.at("OWNER_CALLSIGN"), "SP5ABC");
    EXPECT_EQ(read.contacts[2].call, "F5ABC");
    EXPECT_FALSE(read.contacts[2].fields.contains("QSO-ID"));
    // A real fault still refuses its record, and what it would have had
    // mended is not counted.
    EXPECT_EQ(read.skipped, (std::vector<SkippedRecord>{{3, "G4ABC", "QSO_DATE must be YYYYMMDD, got 2024-5-1"}}));
    EXPECT_EQ(read.trimmed.count, 6u);
    EXPECT_EQ(read.trimmed.examples,
              (std::vector<FieldNote>{
                  {1, "CALL"}, {1, "OPERATOR"}, {2, "OWNER_CALLSIGN"}, {2, "STATION_CALLSIGN"}, {4, "CALL"}}));
    EXPECT_EQ(json::to_compact(read.left_out),
              R"({"count":5,"examples":[{"record":1,"field":"QSO-ID"},{"record":2,"field":"QSO-ID"},)"
              R"({"record":4,"field":"MY RIG"},{"record":4,"field":"QSO-ID"},{"record":5,"field":"QSO-ID"}]})");
    EXPECT_EQ(read.ends_dated, 0u);
}

TEST(AdifTokenizer, CharacterCountsCrLfAndByteOrderMark) {
    const AdifRead read = parse_adif_text(decode_import_text(fixture("chars_crlf_bom.adi"), "x.adi", ""), "");
    EXPECT_TRUE(read.skipped.empty());
    ASSERT_EQ(read.contacts.size(), 2u);
    const model::Qso& q = read.contacts[0];
    EXPECT_EQ(q.fields.at("NAME"), "Łódź");
    EXPECT_EQ(q.fields.at("QTH"), "Zielona Góra");
    EXPECT_EQ(q.fields.at("APP_LOGGER_QSOID"), "117");
    EXPECT_EQ(q.comment, "first\r\nline");
    EXPECT_EQ(q.gridsquare, "JO91ab");
    EXPECT_EQ(q.submode, "LSB");
    EXPECT_EQ(q.references, (std::vector<model::Reference>{{"POTA", "SP-0001", model::Side::remote},
                                                           {"POTA", "SP-0002", model::Side::remote},
                                                           {"POTA", "SP-0123", model::Side::local}}));
    const model::Qso& ft8 = read.contacts[1];
    EXPECT_EQ(ft8.band, "40m");
    EXPECT_EQ(ft8.frequency_hz, 7'074'500u);
    EXPECT_EQ(ft8.operator_, "SP5ABC");
    EXPECT_EQ(ft8.references, (std::vector<model::Reference>{{"DLFF", "DLFF-0001", model::Side::remote}}));
}

}  // namespace
}  // namespace korvale::adif

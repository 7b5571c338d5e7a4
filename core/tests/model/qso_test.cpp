/*
 * Checks the rules a contact must meet and the clean-up that brings it into standard form.
 * Validation is driven by a table: a case changes a valid contact and names the message expected,
 * and because the first broken rule is the one reported, some cases break two rules to fix their
 * order. Normalization is tested by comparing the whole list of references and the remaining extra
 * fields, since it moves data from one to the other and then sorts.
 */
#include "model/qso.hpp"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "fixtures.hpp"

namespace korvale::model {
namespace {

using testing::valid_qso;

// One row of the validation table. The change is applied to a fresh valid contact, so rows do not
// affect one another.
struct Case {
    const char* name;
    std::function<void(Qso&)> change;
    std::string expected;  // empty: the contact passes
};

// The number in the name keeps the keys distinct. Repeated names would overwrite each other in the
// map and the count would fall short of n.
Qso with_fields(std::size_t n) {
    Qso q = valid_qso();
    for (std::size_t i = 0; i < n; ++i) q.fields["APP_X_" + std::to_string(i)] = "v";
    return q;
}

// The codes differ as well, so a long list can break the limit on count without also being a
// duplicate.
std::vector<Reference> distinct_refs(std::size_t n) {
    std::vector<Reference> refs;
    for (std::size_t i = 0; i < n; ++i) refs.push_back({"POTA", "SP-" + std::to_string(i), Side::remote});
    return refs;
}

// Shared by the station, the call and the operator: the message does not tell which of them was
// wrong.
const char* const kCallsign = "callsigns must be uppercase ASCII, digits or / (1..32 characters)";

// Limits are tested on both sides: 4096 comment bytes, 32 references, 128 extra fields and
// 1,000,000,000,000 Hz pass, and one more of each fails. Times must end in a capital Z, so even
// +00:00 is refused, while a space in place of the T is allowed. In "\x1fX234567" the X ends the
// hex escape; a digit there would be read as part of it.
const Case kCases[] = {
    {"valid", [](Qso&) {}, ""},
    // listening reports
    {"swl_hyphen_station",
     [](Qso& q) {
         // The flag permits hyphens in both the station and the operator.
         q.fields["SWL"] = "Y";
         q.station_callsign = q.operator_ = "SP-0001-WA";
     },
     ""},
    {"swl_lowercase_flag",
     [](Qso& q) {
         // The flag's value is compared by exact case, so "y" leaves the ordinary callsign rule in
         // force.
         q.fields["SWL"] = "y";
         q.station_callsign = "SP-0001-WA";
     },
     kCallsign},
    {"swl_yes_flag",
     [](Qso& q) {
         // Only the single letter counts, not a longer word starting with it. Here it is the
         // operator that fails.
         q.fields["SWL"] = "YES";
         q.operator_ = "SP-0001-WA";
     },
     kCallsign},
    {"swl_hyphen_call",
     [](Qso& q) {
         // The flag does not extend to the call, which may not hold a hyphen even in a listening
         // report.
         q.fields["SWL"] = "Y";
         q.call = "DL-1";
     },
     kCallsign},
    // callsigns
    {"lowercase_call", [](Qso& q) { q.call = "sp5abc"; }, kCallsign},
    {"empty_station", [](Qso& q) { q.station_callsign.clear(); }, kCallsign},
    {"call_33_bytes", [](Qso& q) { q.call = std::string(33, 'A'); }, kCallsign},
    {"call_32_bytes_with_slash", [](Qso& q) { q.call = "DL/" + std::string(29, 'A'); }, ""},
    {"empty_operator", [](Qso& q) { q.operator_.clear(); }, kCallsign},
    // start
    {"start_offset_zero", [](Qso& q) { q.start_utc = "2024-05-01T10:00:00+00:00"; }, "start_utc must end in Z"},
    {"start_offset_two", [](Qso& q) { q.start_utc = "2024-05-01T12:00:00+02:00"; }, "start_utc must end in Z"},
    {"start_lowercase_z", [](Qso& q) { q.start_utc = "2024-05-01T10:00:00z"; }, "start_utc must end in Z"},
    {"start_space_form", [](Qso& q) { q.start_utc = "2024-05-01 10:00:00Z"; }, ""},
    {"start_space_cut_short", [](Qso& q) { q.start_utc = "2024-05-01 10:00"; }, "premature end of input"},
    {"start_cut_short", [](Qso& q) { q.start_utc = "2024-05-01T10:00"; }, "premature end of input"},
    {"start_month_13", [](Qso& q) { q.start_utc = "2024-13-01T10:00:00Z"; }, "input is out of range"},
    {"start_trailing", [](Qso& q) { q.start_utc = "2024-05-01T10:00:00Zx"; }, "trailing input"},
    // band, mode, limits: the first broken rule wins
    {"band_17_before_submode_33",
     [](Qso& q) {
         // Both lengths are too long, and the band is checked first.
         q.band = std::string(17, 'b');
         q.submode = std::string(33, 's');
     },
     "invalid band"},
    {"empty_band", [](Qso& q) { q.band.clear(); }, "invalid band"},
    {"mode_33", [](Qso& q) { q.mode = std::string(33, 'M'); }, "invalid mode"},
    {"comment_4096", [](Qso& q) { q.comment = std::string(4096, 'c'); }, ""},
    {"comment_4097", [](Qso& q) { q.comment = std::string(4097, 'c'); }, "QSO exceeds limits"},
    {"refs_32", [](Qso& q) { q.references = distinct_refs(32); }, ""},
    {"refs_33", [](Qso& q) { q.references = distinct_refs(33); }, "QSO exceeds limits"},
    {"limits_before_frequency",
     [](Qso& q) {
         // A frequency of zero is an error by itself, but the size limits come before it.
         q.comment = std::string(4097, 'c');
         q.frequency_hz = 0;
     },
     "QSO exceeds limits"},
    // frequency
    {"frequency_zero", [](Qso& q) { q.frequency_hz = 0; }, "invalid frequency"},
    {"frequency_one", [](Qso& q) { q.frequency_hz = 1; }, ""},
    {"frequency_max", [](Qso& q) { q.frequency_hz = 1'000'000'000'000ULL; }, ""},
    {"frequency_over", [](Qso& q) { q.frequency_hz = 1'000'000'000'001ULL; }, "invalid frequency"},
    {"submode_33", [](Qso& q) { q.submode = std::string(33, 's'); }, "invalid submode"},
    {"rst_rcvd_33", [](Qso& q) { q.rst_rcvd = std::string(33, '5'); }, "invalid signal report"},
    // locators
    {"grid_4", [](Qso& q) { q.gridsquare = "JO90"; }, ""},
    {"grid_6_lower", [](Qso& q) { q.gridsquare = "jo90ab"; }, ""},
    {"grid_8", [](Qso& q) { q.gridsquare = "JO90AB12"; }, ""},
    {"grid_out_of_range_letters", [](Qso& q) { q.gridsquare = "ZZ99"; }, ""},
    {"grid_3", [](Qso& q) { q.gridsquare = "JO9"; }, "invalid grid locator"},
    {"grid_5", [](Qso& q) { q.gridsquare = "JO90A"; }, "invalid grid locator"},
    {"grid_letter_in_last_pair", [](Qso& q) { q.gridsquare = "JO90AB1C"; }, "invalid grid locator"},
    {"my_grid_bad", [](Qso& q) { q.my_gridsquare = "9O90"; }, "invalid grid locator"},
    // end
    {"end_equal_start", [](Qso& q) { q.end_utc = q.start_utc; }, ""},
    {"end_second_early", [](Qso& q) { q.end_utc = "2024-05-01T09:59:59Z"; }, "QSO cannot end before it starts"},
    {"end_offset", [](Qso& q) { q.end_utc = "2024-05-01T11:00:00+00:00"; }, "end_utc must end in Z"},
    {"end_empty", [](Qso& q) { q.end_utc = ""; }, "premature end of input"},
    {"grid_before_end",
     [](Qso& q) {
         // Three characters are no locator, and "bad" is no time. The locator is reported because
         // the end is looked at later.
         q.gridsquare = "JO9";
         q.end_utc = "bad";
     },
     "invalid grid locator"},
    // extra fields
    {"fields_128", [](Qso& q) { q = with_fields(128); }, ""},
    {"fields_129", [](Qso& q) { q = with_fields(129); }, "too many extra fields"},
    {"field_name_mixed_case", [](Qso& q) { q.fields["Qth"] = "x"; },
     "extra field names must be ADIF names: uppercase, digits or _"},
    {"field_name_65", [](Qso& q) { q.fields[std::string(65, 'A')] = "x"; },
     "extra field names must be ADIF names: uppercase, digits or _"},
    {"field_name_underscores", [](Qso& q) { q.fields["APP_X_Y"] = "x"; }, ""},
    {"field_reserved", [](Qso& q) { q.fields["FREQ"] = "14.074"; },
     "FREQ is already a field of this record; it cannot also be an extra field"},
    {"field_freq_rx", [](Qso& q) { q.fields["FREQ_RX"] = "14.074"; }, ""},
    {"field_iota_unnormalized", [](Qso& q) { q.fields["IOTA"] = "EU-005"; }, ""},
    {"value_tab_lf", [](Qso& q) { q.fields["NOTES"] = "a\tb\nc"; }, ""},
    {"value_cr", [](Qso& q) { q.fields["NOTES"] = "a\rb"; }, "invalid value for extra field NOTES"},
    {"value_del", [](Qso& q) { q.fields["NOTES"] = "a\x7f"; }, "invalid value for extra field NOTES"},
    {"value_c1", [](Qso& q) { q.fields["NOTES"] = "a\xc2\x85"; }, "invalid value for extra field NOTES"},
    {"value_not_utf8", [](Qso& q) { q.fields["NOTES"] = "a\xff"; }, "invalid value for extra field NOTES"},
    // runs of printable ASCII are read eight bytes at a time: a bad byte at
    // either end of a run, or just past one, is still seen
    {"value_run_bounds", [](Qso& q) { q.fields["NOTES"] = "        ~~~~~~~~ ~\tand a tab\n"; }, ""},
    {"value_del_ends_run", [](Qso& q) { q.fields["NOTES"] = "0123456\x7f"; }, "invalid value for extra field NOTES"},
    {"value_cr_after_run", [](Qso& q) { q.fields["NOTES"] = "01234567\r89abcdef"; },
     "invalid value for extra field NOTES"},
    {"value_control_starts_run", [](Qso& q) { q.fields["NOTES"] = "\x1fX234567abcdefgh"; },
     "invalid value for extra field NOTES"},
    {"value_c1_inside_word", [](Qso& q) { q.fields["NOTES"] = "abcdef\xc2\x85"; },
     "invalid value for extra field NOTES"},
    {"value_c1_after_runs", [](Qso& q) { q.fields["NOTES"] = "abcdefghijklmno\xc2\x85"; },
     "invalid value for extra field NOTES"},
    {"value_bad_byte_after_runs", [](Qso& q) { q.fields["NOTES"] = "abcdefghijklmnopq\xff"; },
     "invalid value for extra field NOTES"},
    // two-byte letters are read on the quick path, longer ones the careful way
    {"value_letters", [](Qso& q) { q.fields["NAME"] = "Zo\xc5\xbc \xc2\xa0\xe2\x82\xac\xf0\x9f\x93\xbb"; }, ""},
    {"value_c1_after_letter", [](Qso& q) { q.fields["NOTES"] = "\xc3\xa9\xc2\x9f"; },
     "invalid value for extra field NOTES"},
    {"value_c1_after_euro", [](Qso& q) { q.fields["NOTES"] = "\xe2\x82\xac\xc2\x80"; },
     "invalid value for extra field NOTES"},
    {"value_cut_letter", [](Qso& q) { q.fields["NOTES"] = "a\xc5"; }, "invalid value for extra field NOTES"},
    {"value_overlong", [](Qso& q) { q.fields["NOTES"] = "\xc0\xaf"; }, "invalid value for extra field NOTES"},
    {"value_empty", [](Qso& q) { q.fields["NAME"] = ""; }, "invalid value for extra field NAME"},
    {"value_4097", [](Qso& q) { q.fields["NAME"] = std::string(4097, 'n'); }, "invalid value for extra field NAME"},
    {"first_name_in_order_reported",
     [](Qso& q) {
         // Both values are bad. The map walks its names in byte order, so AA is reported although
         // ZZ was added first.
         q.fields["ZZ"] = "";
         q.fields["AA"] = "\r";
     },
     "invalid value for extra field AA"},
    {"fields_before_references",
     [](Qso& q) {
         // The lower-case name and the empty program are both errors; extra fields are checked
         // before references.
         q.fields["x"] = "v";
         q.references = {{"", "1", Side::local}};
     },
     "extra field names must be ADIF names: uppercase, digits or _"},
    // references
    {"ref_empty_code",
     [](Qso& q) {
         // Neither half of a reference may be empty. Here the code is; the program gets the same
         // check in other rows.
         q.references = {{"POTA", "", Side::remote}};
     },
     "invalid reference"},
    {"ref_program_129",
     [](Qso& q) {
         // The program has an upper limit too, and 129 bytes exceed it.
         q.references = {{std::string(129, 'P'), "1", Side::remote}};
     },
     "invalid reference"},
    {"ref_duplicate",
     [](Qso& q) {
         // Program, code and side all agree, which makes the second a duplicate.
         q.references = {{"IOTA", "EU-005", Side::local}, {"IOTA", "EU-005", Side::local}};
     },
     "duplicate reference"},
    {"ref_both_sides",
     [](Qso& q) {
         // The side is part of what identifies a reference, so one island may stand on both ends
         // of a contact.
         q.references = {{"IOTA", "EU-005", Side::local}, {"IOTA", "EU-005", Side::remote}};
     },
     ""},
    {"ref_lengths_before_duplicate",
     [](Qso& q) {
         // The second repeats the first and the third has an empty program. The duplicate is
         // reported, so the fault further down the list does not take precedence.
         q.references = {{"A", "1", Side::local}, {"A", "1", Side::local}, {"", "1", Side::local}};
     },
     "duplicate reference"},
};

// Needs no state of its own; the base class hands the test its row through GetParam().
class ValidateQso : public ::testing::TestWithParam<Case> {};

TEST_P(ValidateQso, ReportsFirstBrokenRule) {
    Qso q = valid_qso();
    GetParam().change(q);
    // Kept to prove that validation changes nothing: it must report an untidy contact, not tidy
    // it. Normalizing is a separate call.
    const Qso before = q;
    const auto result = validate_qso(q);
    EXPECT_EQ(q, before);
    // An empty text means the contact should pass. The message in the next check is built only
    // when that check fails, which is the only time there is an error to read.
    if (GetParam().expected.empty()) {
        EXPECT_TRUE(result.has_value()) << result.error().message();
    } else {
        // Has to stop the test here, since reading error() from a successful result on the next
        // line would be invalid.
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().message(), GetParam().expected);
    }
}

// The row's name becomes part of the test's name. GoogleTest requires such names to be unique and
// made of letters, digits and underscores, which binds new rows in the table as well.
INSTANTIATE_TEST_SUITE_P(Table, ValidateQso, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NormalizeQso, IslandFieldsBecomeSortedReferences) {
    Qso q = valid_qso();
    // Split at commas, trimmed and put in upper case, this gives EU-005 twice, one empty piece and
    // OC-001. The repeat and the empty piece are dropped, which leaves two remote references.
    q.fields["IOTA"] = " eu-005 ,EU-005,, oc-001";
    // The MY_ form describes the own station, so it becomes a local reference and stays beside the
    // remote EU-005.
    q.fields["MY_IOTA"] = "EU-005";
    q.fields["NAME"] = "Jan";
    q.references = {{"POTA", "SP-0001", Side::local}};
    normalize_qso(q);
    const std::vector<Reference> expected{
        {"IOTA", "EU-005", Side::remote},
        {"IOTA", "EU-005", Side::local},
        {"IOTA", "OC-001", Side::remote},
        {"POTA", "SP-0001", Side::local},
    };
    // Sorted by program, then code, then side, with remote before local.
    EXPECT_EQ(q.references, expected);
    // The two island fields are gone once they are turned into references; NAME, which has nothing
    // to do with them, stays.
    EXPECT_EQ(q.fields, (std::map<std::string, std::string>{{"NAME", "Jan"}}));
    // Had the second remote EU-005 been kept, this would fail as a duplicate reference.
    EXPECT_TRUE(validate_qso(q).has_value());
}

TEST(NormalizeQso, UnicodeUpperCaseAndExistingReferences) {
    Qso q = valid_qso();
    // Upper case follows Unicode and may lengthen the text: ß becomes SS. No check is made that a
    // piece looks like an island number.
    q.fields["IOTA"] = "straße,eu-005";
    q.references = {{"IOTA", "EU-005", Side::remote}};
    normalize_qso(q);
    // The EU-005 from the field matches the reference already present and is not added again.
    EXPECT_EQ(q.references,
              (std::vector<Reference>{{"IOTA", "EU-005", Side::remote}, {"IOTA", "STRASSE", Side::remote}}));
}

TEST(NormalizeQso, LoneCommaAddsNothingAndCaseSensitiveName) {
    Qso q = valid_qso();
    // Two empty pieces and no reference, yet the field is removed all the same.
    q.fields["IOTA"] = ",";
    // Field names are matched by exact case, so this one is left alone, for validation to refuse
    // later.
    q.fields["iota"] = "EU-005";
    normalize_qso(q);
    EXPECT_TRUE(q.references.empty());
    EXPECT_EQ(q.fields, (std::map<std::string, std::string>{{"iota", "EU-005"}}));
}

TEST(NormalizeQso, SortIsBytewiseAndStable) {
    Qso q = valid_qso();
    // "é" sorts after every ASCII letter as bytes; a prefix sorts first
    q.references = {{"\xc3\xa9", "1", Side::local},
                    {"SOTAX", "1", Side::local},
                    {"SOTA", "2", Side::local},
                    {"SOTA", "1", Side::local},
                    {"SOTA", "1", Side::remote}};
    normalize_qso(q);
    // The sort has to compare bytes as unsigned: 0xC3, the first byte of é, would be negative as a
    // signed char and come first. For equal program and code the remote side moves ahead of the
    // local one, although the input had them the other way round.
    const std::vector<Reference> expected{{"SOTA", "1", Side::remote},
                                          {"SOTA", "1", Side::local},
                                          {"SOTA", "2", Side::local},
                                          {"SOTAX", "1", Side::local},
                                          {"\xc3\xa9", "1", Side::local}};
    EXPECT_EQ(q.references, expected);
}

}  // namespace
}  // namespace korvale::model

/*
 * Checks how one ADIF record, a set of field names and texts, becomes a contact or an error. Most
 * cases take the record from base_record, change a few fields through with, and pass it to convert
 * when a contact is expected or to failure when the error text is. Tests that look at the notes
 * call adif_record_to_qso themselves, since the two helpers pass none. Three smaller functions,
 * for UTC times, text cleaning and flora and fauna codes, are also tested directly. Cases share no
 * state, so each lists only what differs from the base record.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "adif/record.hpp"

namespace korvale::adif {
namespace {

using model::Qso;
using model::Reference;
using model::Side;

// A record that converts; each case adds or replaces fields.
Record base_record() {
    // Calls and mode are in lower case on purpose of the Owner test, which expects them in upper
    // case. The start, 12:34 on 2024-05-01, is what the end times in other tests are measured
    // against, and the lack of FREQ leaves BAND to stand alone.
    return {{"CALL", "n1call"}, {"QSO_DATE", "20240501"}, {"TIME_ON", "1234"},
            {"BAND", "20m"},    {"MODE", "ssb"},          {"STATION_CALLSIGN", "n0call"}};
}

// The text "<absent>" removes a field, while an empty text would leave it present but empty. The
// record is taken by value, so the changes stay within the returned copy.
Record with(Record r, const Record& changes) {
    for (const auto& [k, v] : changes) {
        if (v == "<absent>")
            r.erase(k);
        else
            r.insert_or_assign(k, v);
    }
    return r;
}

// A refused record is reported without stopping the test, and an empty contact is returned so that
// the caller's checks can still run.
Qso convert(const Record& r, std::string_view owner = "") {
    auto q = adif_record_to_qso(r, owner);
    if (!q) ADD_FAILURE() << q.error().full_text();
    return q.value_or(Qso{});
}

// A record that converts against expectation yields "converted", which matches none of the
// expected error texts, so the case fails.
std::string failure(const Record& r, std::string_view owner = "") {
    auto q = adif_record_to_qso(r, owner);
    return q ? "converted" : q.error().full_text();
}

// The texts are compared whole, including the offending value. A missing QSO_DATE reads as empty,
// which is why that message ends after "got ". The date 20241301 has its eight digits and so
// passes the form check, to be refused later for its month.
TEST(AdifRecord, Errors) {
    // FREQ is in MHz and is turned into whole hertz: 18446744073710 times 1,000,000 is
    // 18,446,744,073,710,000,000, just above the 64-bit maximum of 18,446,744,073,709,551,615. The
    // smaller 1000001 fits in 64 bits and gets the other message.
    const std::vector<std::pair<Record, std::string>> cases{
        {{{"QSO_DATE", "2024-05-01"}}, "QSO_DATE must be YYYYMMDD, got 2024-05-01"},
        {{{"QSO_DATE", "<absent>"}}, "QSO_DATE must be YYYYMMDD, got "},
        {{{"TIME_ON", "12345"}}, "time must be HHMM or HHMMSS, got 12345"},
        {{{"QSO_DATE_OFF", "202405"}}, "QSO_DATE must be YYYYMMDD, got 202405"},
        {{{"STATION_CALLSIGN", "<absent>"}},
         "the file names no STATION_CALLSIGN or OPERATOR, so say whose log it is when importing"},
        {{{"FREQ", "+14.0"}}, "frequency is not a number: +14.0"},
        {{{"FREQ", ".5"}}, "frequency is not a number: .5"},
        {{{"FREQ", " 14,074 "}}, "frequency is not a number: 14,074"},
        {{{"FREQ", "0"}}, "invalid frequency"},
        {{{"FREQ", "1000001"}}, "invalid frequency"},
        {{{"FREQ", "18446744073710"}}, "frequency exceeds numeric limits"},
        {{{"FREQ", "99999999999999999999"}}, "frequency exceeds numeric limits"},
        // The contact check has the last word.
        {{{"CALL", "N1 CALL"}}, "callsigns must be uppercase ASCII, digits or / (1..32 characters)"},
        {{{"QSO_DATE", "20241301"}}, "input is out of range"},
        {{{"BAND", "<absent>"}}, "invalid band"},
        // Trimming is no licence: a space inside a call still refuses it.
        {{{"OPERATOR", " SP5 X "}}, "callsigns must be uppercase ASCII, digits or / (1..32 characters)"},
        {{{"CALL", "  "}}, "callsigns must be uppercase ASCII, digits or / (1..32 characters)"},
        {{{"QSO_DATE_OFF", "20240501"}, {"TIME_OFF", "1200"}}, "QSO cannot end before it starts"},
    };
    for (const auto& [changes, text] : cases) EXPECT_EQ(failure(with(base_record(), changes)), text) << text;
}

// The record's own STATION_CALLSIGN wins over the owner passed in. Without it, OPERATOR alone or
// the owner alone fills both the station and the operator.
TEST(AdifRecord, Owner) {
    Qso q = convert(with(base_record(), {{"STATION_CALLSIGN", "<absent>"}, {"OPERATOR", "n0call"}}));
    EXPECT_EQ(q.station_callsign, "N0CALL");
    EXPECT_EQ(q.operator_, "N0CALL");
    q = convert(with(base_record(), {{"STATION_CALLSIGN", "<absent>"}}), "sp5abc");
    EXPECT_EQ(q.station_callsign, "SP5ABC");
    EXPECT_EQ(q.operator_, "SP5ABC");
    q = convert(with(base_record(), {{"OPERATOR", "sp5op"}}), "sp5abc");
    EXPECT_EQ(q.station_callsign, "N0CALL");
    EXPECT_EQ(q.operator_, "SP5OP");
    EXPECT_EQ(q.call, "N1CALL");
    EXPECT_EQ(q.mode, "SSB");
    EXPECT_EQ(q.start_utc, "2024-05-01T12:34:00Z");
}

// Digits below one hertz are cut, not rounded: 7.0000015 MHz is 7,000,001.5 Hz and gives
// 7,000,001. A trailing point, as in "14.", is accepted, while the leading one in ".5" is refused
// in Errors.
TEST(AdifRecord, FrequencyAndBand) {
    const std::vector<std::tuple<std::string, std::uint64_t, std::string>> cases{
        {"14.074", 14'074'000, "20m"},  {"14.", 14'000'000, "20m"}, {"7.0000015", 7'000'001, "40m"},
        {" 144.3 ", 144'300'000, "2m"}, {"15", 15'000'000, ""},  // between bands: no band, and no contact
    };
    for (const auto& [freq, hz, band] : cases) {
        Record r = with(base_record(), {{"FREQ", freq}, {"BAND", "<absent>"}});
        // An empty band marks a case expected to fail, so there is no contact whose frequency
        // could be compared.
        if (band.empty()) {
            EXPECT_EQ(failure(r), "invalid band") << freq;
            continue;
        }
        const Qso q = convert(r);
        EXPECT_EQ(q.frequency_hz, hz) << freq;
        EXPECT_EQ(q.band, band) << freq;
    }
    // A given band stays, whatever the frequency says; FREQ_RX is no frequency.
    const Qso q = convert(with(base_record(), {{"FREQ", "7.1"}, {"FREQ_RX", "x"}}));
    // FREQ_RX holds "x" here, which would be refused as a FREQ; it passes through as an extra
    // field.
    EXPECT_EQ(q.band, "20m");
    EXPECT_EQ(q.fields.at("FREQ_RX"), "x");
}

TEST(AdifRecord, EndTime) {
    // TIME_OFF without QSO_DATE_OFF: on the start's day, or the next one
    // when it is earlier than TIME_ON (HHMM read as HHMM00).
    struct Case {
        Record changes;
        std::optional<std::string> end;
        // Whether the end's day had to be worked out from the start, which the notes report as
        // end_dated. It is false when QSO_DATE_OFF gives the day or when there is no end.
        bool dated;
    };
    // A TIME_OFF equal to the start stays on the same day; only an earlier one moves on, through
    // the leap day and the turn of the year. QSO_DATE_OFF without TIME_OFF takes the start's time,
    // 12:34. An unreadable TIME_OFF costs only the end, whereas Errors shows an unreadable
    // QSO_DATE_OFF refusing the whole record.
    const std::vector<Case> cases{
        {{{"TIME_OFF", "1300"}}, "2024-05-01T13:00:00Z", true},
        {{{"TIME_OFF", "123400"}}, "2024-05-01T12:34:00Z", true},
        {{{"TIME_OFF", "0015"}}, "2024-05-02T00:15:00Z", true},
        {{{"QSO_DATE", "20240228"}, {"TIME_ON", "2359"}, {"TIME_OFF", "000130"}}, "2024-02-29T00:01:30Z", true},
        {{{"QSO_DATE", "20231231"}, {"TIME_ON", "235959"}, {"TIME_OFF", "0000"}}, "2024-01-01T00:00:00Z", true},
        // An end time that does not read is dropped, the contact kept.
        {{{"TIME_OFF", "13"}}, std::nullopt, false},
        {{{"QSO_DATE_OFF", "20240501"}}, "2024-05-01T12:34:00Z", false},
        {{{"QSO_DATE_OFF", "20240502"}, {"TIME_OFF", "001502"}}, "2024-05-02T00:15:02Z", false},
        {{}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        RecordNotes notes;
        const auto q = adif_record_to_qso(with(base_record(), c.changes), "", &notes);
        // Fatal, because the lines below read through q.
        ASSERT_TRUE(q) << q.error().full_text();
        EXPECT_EQ(q->end_utc, c.end) << (c.end ? *c.end : "none");
        EXPECT_EQ(notes.end_dated, c.dated) << (c.end ? *c.end : "none");
    }
}

TEST(AdifRecord, CosmeticDefectsAreMendedAndNoted) {
    RecordNotes notes;
    auto q = adif_record_to_qso(with(base_record(), {{"CALL", " dl1ab\t"},
                                                     {"STATION_CALLSIGN", "SP5ABC "},
                                                     {"OPERATOR", "\xC2\xA0sp5op"},  // a no-break space
                                                     {"OWNER_CALLSIGN", " SP5ABC "},
                                                     {"APP_LOGGER-ID", "17"},
                                                     {"QTH X", "a"},
                                                     {"NAME", " Jan "}}),
                                "", &notes);
    ASSERT_TRUE(q) << q.error().full_text();
    EXPECT_EQ(q->call, "DL1AB");
    EXPECT_EQ(q->station_callsign, "SP5ABC");
    EXPECT_EQ(q->operator_, "SP5OP");
    // Other values stay as written; the fields with names ADIF does not
    // allow are left out.
    EXPECT_EQ(q->fields, (std::map<std::string, std::string>{{"NAME", " Jan "}, {"OWNER_CALLSIGN", "SP5ABC"}}));
    // The order is part of the check: OWNER_CALLSIGN, an extra field, comes before the three calls
    // that have their own members.
    EXPECT_EQ(notes.trimmed, (std::vector<std::string>{"OWNER_CALLSIGN", "CALL", "STATION_CALLSIGN", "OPERATOR"}));
    EXPECT_EQ(notes.left_out, (std::vector<std::string>{"APP_LOGGER-ID", "QTH X"}));

    // A clean record notes nothing.
    notes = {};
    // The base record's lower-case calls are put in upper case here too, yet the lists stay empty:
    // a change of case is not noted as a defect.
    ASSERT_TRUE(adif_record_to_qso(with(base_record(), {{"OWNER_CALLSIGN", "SP5ABC"}}), "", &notes));
    EXPECT_FALSE(notes.end_dated);
    EXPECT_TRUE(notes.trimmed.empty());
    EXPECT_TRUE(notes.left_out.empty());
}

TEST(AdifRecord, References) {
    struct Case {
        Record changes;
        std::vector<Reference> references;
        // The extra fields expected to remain, compared as a whole, so a reference field left
        // behind by mistake fails the case.
        std::map<std::string, std::string> fields;
    };
    // MY_ fields give local references, the others remote ones. A flora and fauna code goes under
    // its national program, so DLFF-0002 is filed under DLFF and sorted ahead of SPFF, while XYZ
    // falls back to WWFF. Program names are put in upper case but codes keep their spelling;
    // duplicates are still found regardless of case, and the spelling from the SIG pair is the one
    // kept.
    const std::vector<Case> cases{
        {{{"SIG", "pota"}, {"SIG_INFO", "SP-0001, SP-0002,"}},
         {{"POTA", "SP-0001", Side::remote}, {"POTA", "SP-0002", Side::remote}},
         {}},
        {{{"MY_SIG", " gma "}}, {}, {{"MY_SIG", "GMA"}}},
        {{{"SIG_INFO", "X-1"}}, {}, {{"SIG_INFO", "X-1"}}},
        {{{"MY_SIG", "GMA"}, {"MY_SIG_INFO", "  "}}, {}, {{"MY_SIG", "GMA"}}},
        {{{"MY_WWFF_REF", "SPFF-0001,DLFF-0002,XYZ"}},
         {{"DLFF", "DLFF-0002", Side::local}, {"SPFF", "SPFF-0001", Side::local}, {"WWFF", "XYZ", Side::local}},
         {}},
        {{{"SIG", "WWFF"}, {"SIG_INFO", "spff-0001"}}, {{"SPFF", "spff-0001", Side::remote}}, {}},
        {{{"IOTA", "EU-024"}, {"MY_IOTA", "EU-024"}, {"SOTA_REF", "SP/BZ-001"}},
         {{"IOTA", "EU-024", Side::remote}, {"IOTA", "EU-024", Side::local}, {"SOTA", "SP/BZ-001", Side::remote}},
         {}},
        // The pair and a *_REF field naming the same code give one reference.
        {{{"MY_SIG", "POTA"}, {"MY_SIG_INFO", "SP-0001"}, {"MY_POTA_REF", "sp-0001"}},
         {{"POTA", "SP-0001", Side::local}},
         {}},
        // Reference fields never stay as extra fields, even without codes.
        {{{"POTA_REF", " , "}, {"_REF", "x"}, {"MY_REF", "y"}}, {}, {{"MY_REF", "y"}, {"_REF", "x"}}},
    };
    for (const Case& c : cases) {
        const Qso q = convert(with(base_record(), c.changes));
        // The label is the first changed field, so every case needs at least one change.
        EXPECT_EQ(q.references, c.references) << c.changes.begin()->first;
        EXPECT_EQ(q.fields, c.fields) << c.changes.begin()->first;
    }
}

TEST(AdifRecord, Locators) {
    // Each row holds the given text, the locator expected from it and the text kept aside. Inner
    // spaces are dropped, and anything past eight characters is cut: JO91AB12XX becomes JO91ab12
    // with nothing kept. A text that makes no locator, such as "JO 9", is kept exactly as written,
    // and a blank one leaves no trace.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases{
        {"jo91 ab", "JO91ab", ""},
        {"JO91AB12XX", "JO91ab12", ""},
        {"jo91ab12cd", "JO91ab12", ""},
        {"JO9", "", "JO9"},
        {" ", "", ""},
        {"JO91AB1", "", "JO91AB1"},
        {"ko02 mb", "KO02mb", ""},
        {"JO 9", "", "JO 9"},
    };
    for (const auto& [given, locator, kept] : cases) {
        // Both fields get the same text, so one row covers the two sides of the contact.
        Record r = with(base_record(), {{"GRIDSQUARE", given}, {"MY_GRIDSQUARE", given}});
        const Qso q = convert(r);
        EXPECT_EQ(q.gridsquare, locator) << given;
        EXPECT_EQ(q.my_gridsquare, locator) << given;
        const auto it = q.fields.find("APP_KORVALE_GRIDSQUARE_GIVEN");
        EXPECT_EQ(it == q.fields.end() ? "" : it->second, kept) << given;
        EXPECT_EQ(q.fields.contains("APP_KORVALE_MY_GRIDSQUARE_GIVEN"), !kept.empty()) << given;
    }
}

TEST(AdifRecord, UtcTime) {
    EXPECT_EQ(adif_utc_time("20240501", "1234").value(), "2024-05-01T12:34:00Z");
    EXPECT_EQ(adif_utc_time("20240501", "123456").value(), "2024-05-01T12:34:56Z");
    EXPECT_EQ(adif_utc_time("2024050a", "1234").error().message(), "QSO_DATE must be YYYYMMDD, got 2024050a");
    EXPECT_EQ(adif_utc_time("20240501", "12:34").error().message(), "time must be HHMM or HHMMSS, got 12:34");
}

TEST(AdifRecord, CleanText) {
    // No value means that nothing but blanks or control characters was left. The last two rows pin
    // the limit of 4096 bytes: 4095 letters and the two-byte ł make 4097, so the ł goes whole
    // rather than being split, while 4094 and two just fit. The literal with \x01 is in pieces
    // because a following c or d would be read as part of the hex escape.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"first\r\nsecond", "first\nsecond"},
        {"a\rb\x01"
         "c\x7f"
         "d\tx",
         "abcd\tx"},
        {"x\xC2\x85y\xC2\xA0z", "xy\xC2\xA0z"},  // U+0085 goes, U+00A0 stays
        {"   ", std::nullopt},
        {"\r\n\x02", std::nullopt},
        {" keep ", " keep "},
        {std::string(4095, 'a') + "ł", std::string(4095, 'a')},
        {std::string(4094, 'a') + "ł", std::string(4094, 'a') + "ł"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(clean_adif_text(in), out) << in.substr(0, 20);
    // Values that need no cleaning are kept as they are, blank ones by the
    // Unicode property are dropped.
    Qso q = convert(with(base_record(), {{"QTH", "first\r\nsecond"},
                                         {"NAME", "  "},
                                         {"NOTE", "\xC2\xA0\t"},
                                         {"CQZ", " 15\t"},
                                         {"QSLMSG", "Łódź"},
                                         {"EMAIL", "a\xC2\x9F"}}));
    // NAME and NOTE are missing because they were blank, the latter by a no-break space and a tab.
    // CQZ keeps its outer blanks, and EMAIL loses the control character U+009F.
    EXPECT_EQ(q.fields, (std::map<std::string, std::string>{
                            {"CQZ", " 15\t"}, {"EMAIL", "a"}, {"QSLMSG", "Łódź"}, {"QTH", "first\nsecond"}}));
}

// The accepted codes have two letters or digits, then FF, a hyphen and something after it; the
// program comes back in upper case. No value is the outcome that References shows as a fallback to
// WWFF.
TEST(AdifRecord, NationalFloraFauna) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"SPFF-0123", "SPFF"},      {"dlff-0001", "DLFF"},    {"9AFF-0001", "9AFF"}, {"SPFF-", std::nullopt},
        {"SPF-0001", std::nullopt}, {"S-FF-1", std::nullopt}, {"XYZ", std::nullopt}, {"SPFX-0001", std::nullopt},
    };
    for (const auto& [code, program] : cases) EXPECT_EQ(wwff_national_program(code), program) << code;
}

}  // namespace
}  // namespace korvale::adif

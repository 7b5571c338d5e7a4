/*
 * Checks how Cabrillo text becomes contacts, from single QSO: lines up to whole logs, and above
 * all when a number in an exchange is a signal report and when it is a serial. Most tests pass
 * text to read_cabrillo and compare the contacts' fields; two call cabrillo_exchange_fields
 * directly with tokens. The larger tests build a log with whole_log and judge it with expect_side,
 * which works out the expected fields from the exchange text itself. Fixture logs come from disk.
 * The message language is process-wide state, which the one test that changes it leaves at 0.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/messages.hpp"
#include "base/text.hpp"
#include "cabrillo/reader.hpp"
#include "cabrillo/writer.hpp"
#include "support/error_of.hpp"
#include "support/paths.hpp"

namespace korvale::cabrillo {
namespace {

using adif::Record;
using testing_support::error_of;

// Both serials are padded with zeros so that the number, "12", and the text as sent, "012", can be
// told apart in the results.
constexpr const char* kLine = "QSO: 14025 CW 2024-06-01 1205 N0CALL 599 007 N1CALL 599 012";

// The record a QSO: line gives, seen through its contact's fields.
model::Qso only_contact(const std::string& text) {
    const adif::AdifRead read = read_cabrillo(text, "");
    EXPECT_TRUE(read.skipped.empty()) << (read.skipped.empty() ? "" : read.skipped[0].reason);
    EXPECT_EQ(read.contacts.size(), 1u) << text;
    // An empty contact stands in when nothing was read, so the caller's comparisons fail one by
    // one instead of indexing an empty vector.
    return read.contacts.empty() ? model::Qso{} : read.contacts[0];
}

std::string fixture(const std::string& name) {
    // Binary mode keeps the line ends as they are stored. A file that does not open is reported
    // here and gives an empty string.
    std::ifstream in(testing_support::test_dir().string() + "/fixtures/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The first line that is not blank decides. Byte order marks, even two of them, and blank lines
// before it are passed over, and letter case does not matter, but the colon does. A start tag that
// comes after a QSO: line no longer counts.
TEST(CabrilloReader, Detection) {
    EXPECT_TRUE(detect_cabrillo("\xEF\xBB\xBF\xEF\xBB\xBF\n  \r\nstart-of-log: 3.0\r\nQSO: x"));
    EXPECT_TRUE(detect_cabrillo("START-OF-LOG:"));
    EXPECT_FALSE(detect_cabrillo(std::string(kLine) + "\nSTART-OF-LOG: 3.0"));
    EXPECT_FALSE(detect_cabrillo("START-OF-LOG 3.0"));
    EXPECT_FALSE(detect_cabrillo("ADIF export\n<EOH>"));
    EXPECT_FALSE(detect_cabrillo(" \n\n"));
    EXPECT_FALSE(detect_cabrillo(""));
}

TEST(CabrilloReader, QsoLineFields) {
    const model::Qso q = only_contact(std::string(kLine));
    // The column is in kilohertz: 14025 * 1000 = 14,025,000 Hz.
    EXPECT_EQ(q.frequency_hz, 14'025'000u);
    EXPECT_EQ(q.band, "20m");
    EXPECT_EQ(q.mode, "CW");
    EXPECT_EQ(q.start_utc, "2024-06-01T12:05:00Z");
    EXPECT_EQ(q.station_callsign, "N0CALL");
    // With no OPERATORS line before it, a contact takes the station's call as its operator.
    EXPECT_EQ(q.operator_, "N0CALL");
    EXPECT_EQ(q.call, "N1CALL");
    EXPECT_EQ(q.rst_sent, "599");
    EXPECT_EQ(q.rst_rcvd, "599");
    // The whole map is compared, so a stray extra field fails the test as well as a wrong value.
    EXPECT_EQ(q.fields, (std::map<std::string, std::string>{
                            {"SRX", "12"}, {"SRX_STRING", "012"}, {"STX", "7"}, {"STX_STRING", "007"}}));

    // A transmitter number is set aside; a letter at the end belongs to the
    // received exchange.
    EXPECT_EQ(only_contact(std::string(kLine) + " 1").fields.at("APP_KORVALE_CABRILLO_TX"), "1");
    const model::Qso odd = only_contact(std::string(kLine) + " A");
    EXPECT_EQ(odd.fields.at("SRX"), "12");
    EXPECT_EQ(odd.fields.at("SRX_STRING"), "012 A");
    EXPECT_FALSE(odd.fields.contains("APP_KORVALE_CABRILLO_TX"));
}

TEST(CabrilloReader, FrequenciesAndModes) {
    const std::vector<std::tuple<std::string, std::string, std::optional<std::uint64_t>>> cases{
        {"144 PH", "2m", std::nullopt},    {"24g CW", "1.25cm", std::nullopt}, {"7012.5 CW", "40m", 7'012'500},
        {"14025. CW", "20m", 14'025'000},  {"50 FM", "6m", std::nullopt},      {"3550.123 RY", "80m", 3'550'123},
        {"0014025 DG", "20m", 14'025'000}, {"1830 ph", "160m", 1'830'000},
    };
    for (const auto& [freq_mode, band, hz] : cases) {
        const model::Qso q = only_contact("QSO: " + freq_mode + " 2024-06-01 1205 N0CALL 59 N1CALL 59");
        EXPECT_EQ(q.band, band) << freq_mode;
        EXPECT_EQ(q.frequency_hz, hz) << freq_mode;
    }
    EXPECT_EQ(only_contact("QSO: 1830 ph 2024-06-01 1205 N0CALL 59 N1CALL 59").mode, "SSB");
    EXPECT_EQ(only_contact("QSO: 1830 RY 2024-06-01 1205 N0CALL 59 N1CALL 59").mode, "RTTY");
    EXPECT_EQ(only_contact("QSO: 1830 DG 2024-06-01 1205 N0CALL 59 N1CALL 59").mode, "DATA");
}

// Skipped records are numbered by their place among the QSO: lines, with X-QSO: counted and header
// lines not, so the line after START-OF-LOG is number 1. A bad line does not stop the reading: the
// sixth, with its date written without dashes, still becomes a contact.
TEST(CabrilloReader, Issues) {
    const std::string text =
        "START-OF-LOG: 3.0\n"
        "QSO: 14025.1234 CW 2024-06-01 1205 N0CALL 599 1 n1call 599 2\n"
        "QSO: LIGHT CW 2024-06-01 1205 N0CALL 599 1 N1CALL 599 2\n"
        "X-QSO: 14025 ssb 2024-06-01 1205 N0CALL 599 1 N2CALL 599 2\n"
        "QSO: 14025 CW 2024-06-01\n"
        "QSO: 14025 CW 2024-13-01 1205 N0CALL 599 1 N3CALL 599 2\n"
        "QSO: 14025 CW 20240601 1205 n0call 599 1 N4CALL 599 2\n"
        "END-OF-LOG:\n";
    const adif::AdifRead read = read_cabrillo(text, "");
    ASSERT_EQ(read.contacts.size(), 1u);
    EXPECT_EQ(read.contacts[0].call, "N4CALL");
    // Calls are reported in capitals even where the line had n1call. The short line breaks off
    // before its calls, so it has none to report. 14025.1234 kHz would be 14,025,123.4 Hz, which
    // is no whole number of hertz.
    EXPECT_EQ(read.skipped, (std::vector<adif::SkippedRecord>{
                                {1, "N1CALL", "unknown frequency 14025.1234"},
                                {2, "N1CALL", "unknown frequency LIGHT"},
                                {3, "N2CALL", "unknown Cabrillo mode SSB"},
                                {4, std::nullopt, "QSO: line is too short"},
                                {5, "N3CALL", "input is out of range"},
                            }));

    set_message_language(1);
    // Text without a single QSO: line throws, and the message follows the language set just
    // before. The second call repeats this in the other language with empty text.
    EXPECT_EQ(error_of([] { read_cabrillo("START-OF-LOG: 3.0\nCALLSIGN: N0CALL\nEND-OF-LOG:\n", ""); }),
              "the Cabrillo file has no QSO: lines");
    set_message_language(0);
    EXPECT_EQ(error_of([] { read_cabrillo("", ""); }), "w pliku Cabrillo nie ma linii QSO:");
    // Every line failing is a result, not an error.
    EXPECT_EQ(read_cabrillo("QSO: short\n", "").skipped.size(), 1u);
}

// Runs the exchange splitter without a MODE in the record, so each token is judged by its shape
// alone.
TEST(CabrilloReader, Exchanges) {
    struct Case {
        std::vector<std::string_view> tokens;
        Record fields;
    };
    // A report needs something after it: a lone 59 is a serial. A first digit above 5 rules a
    // report out too, so 61 is a serial. SRX drops the padding, "000" becoming "0", while
    // SRX_STRING keeps the text as sent. The report is left out of SRX_STRING, but a locator stays
    // in it and also fills GRIDSQUARE.
    const std::vector<Case> cases{
        {{"59", "15", "JO91"}, {{"GRIDSQUARE", "JO91"}, {"RST_RCVD", "59"}, {"SRX", "15"}, {"SRX_STRING", "15 JO91"}}},
        {{"59"}, {{"SRX", "59"}, {"SRX_STRING", "59"}}},
        {{"599", "000"}, {{"RST_RCVD", "599"}, {"SRX", "0"}, {"SRX_STRING", "000"}}},
        {{"509", "1"}, {{"SRX", "509"}, {"SRX_STRING", "509 1"}}},  // a 0 makes no report
        {{"61", "SP"}, {{"SRX", "61"}, {"SRX_STRING", "61 SP"}}},
        {{"ko02mb", "sj91"}, {{"GRIDSQUARE", "ko02mb"}, {"SRX_STRING", "ko02mb sj91"}}},
        {{"SZ91", "KO02"}, {{"GRIDSQUARE", "KO02"}, {"SRX_STRING", "SZ91 KO02"}}},  // fields run A to R
        {{}, {}},
    };
    for (const Case& c : cases) {
        Record r;
        cabrillo_exchange_fields(c.tokens, ExchangeSide::received, r);
        EXPECT_EQ(r, c.fields) << (c.tokens.empty() ? "" : c.tokens[0]);
    }
    // A locator already in the record wins: KO02 from the sent exchange does not replace jo91 and
    // shows up in STX_STRING alone.
    Record r{{"MY_GRIDSQUARE", "jo91"}};
    const std::vector<std::string_view> sent{"599", "7", "KO02"};
    cabrillo_exchange_fields(sent, ExchangeSide::sent, r);
    EXPECT_EQ(r, (Record{{"MY_GRIDSQUARE", "jo91"}, {"RST_SENT", "599"}, {"STX", "7"}, {"STX_STRING", "7 KO02"}}));
}

// A report in its mode's length is taken by its shape; one of the other
// length only when a serial comes next, so that a contest serial of two
// digits on CW, or of three on phone, standing alone is no report. Where the
// exchange is known to open with a report, its first token is the report in
// any mode and with an odd strength; a padded number or a lone token is none.
TEST(CabrilloReader, ReportFitsTheMode) {
    constexpr ExchangeOpening kReport = ExchangeOpening::report;
    struct Case {
        std::string mode;
        std::vector<std::string_view> tokens;
        Record fields;
        // Rows that leave this out let the splitter decide by shape; those with kReport tell it
        // that the exchange opens with a report.
        ExchangeOpening opening = ExchangeOpening::as_its_shape_says;
    };
    // Pairs of rows show what tips the choice. On RTTY, "59 1" has a serial after the short
    // report, so 59 is the report, while in "59 CT" it is the serial. For an exchange known to
    // open with a report, 59 before MA is a report on CW and 50 is one on phone, yet the padded
    // 052 and the out-of-range 600 remain serials.
    const std::vector<Case> cases{
        {"CW", {"12", "CT"}, {{"SRX", "12"}, {"SRX_STRING", "12 CT"}}},
        {"CW", {"599", "12"}, {{"RST_RCVD", "599"}, {"SRX", "12"}, {"SRX_STRING", "12"}}},
        {"RTTY", {"59", "1"}, {{"RST_RCVD", "59"}, {"SRX", "1"}, {"SRX_STRING", "1"}}},
        {"RTTY", {"59", "CT"}, {{"SRX", "59"}, {"SRX_STRING", "59 CT"}}},
        {"DATA", {"579", "0012"}, {{"RST_RCVD", "579"}, {"SRX", "12"}, {"SRX_STRING", "0012"}}},
        {"SSB", {"59", "123"}, {{"RST_RCVD", "59"}, {"SRX", "123"}, {"SRX_STRING", "123"}}},
        {"SSB", {"599", "123"}, {{"RST_RCVD", "599"}, {"SRX", "123"}, {"SRX_STRING", "123"}}},
        {"SSB", {"123", "CT"}, {{"SRX", "123"}, {"SRX_STRING", "123 CT"}}},
        {"FM", {"55", "JO91"}, {{"GRIDSQUARE", "JO91"}, {"RST_RCVD", "55"}, {"SRX_STRING", "JO91"}}},
        {"CW", {"59", "MA"}, {{"RST_RCVD", "59"}, {"SRX_STRING", "MA"}}, kReport},
        {"SSB", {"50", "VT"}, {{"RST_RCVD", "50"}, {"SRX_STRING", "VT"}}, kReport},
        {"SSB", {"339", "CT"}, {{"RST_RCVD", "339"}, {"SRX_STRING", "CT"}}, kReport},
        {"CW", {"599", "05"}, {{"RST_RCVD", "599"}, {"SRX", "5"}, {"SRX_STRING", "05"}}, kReport},
        {"CW", {"052", "MA"}, {{"SRX", "52"}, {"SRX_STRING", "052 MA"}}, kReport},
        {"CW", {"600", "MA"}, {{"SRX", "600"}, {"SRX_STRING", "600 MA"}}, kReport},
        {"CW", {"59"}, {{"SRX", "59"}, {"SRX_STRING", "59"}}, kReport},
    };
    for (const Case& c : cases) {
        // MODE has to be in the record before the call, because the expected length of a report
        // depends on it. It is erased afterwards so that the comparison sees just what the
        // splitter added.
        Record r{{"MODE", c.mode}};
        cabrillo_exchange_fields(c.tokens, ExchangeSide::received, r, c.opening);
        r.erase("MODE");
        EXPECT_EQ(r, c.fields) << c.mode << " " << c.tokens[0] << (c.opening == kReport ? " opening a report" : "");
    }
}

// Whole lines whose report has the other length than their mode's: with a
// serial next to it, it is still the report, on both sides.
TEST(CabrilloReader, ReportOfTheOtherLengthBeforeASerial) {
    struct Case {
        // Begins with the two-letter Cabrillo mode and one space, since the loop below cuts the
        // text at those fixed places.
        std::string exchanges;
        std::string mode;
        std::string rst_sent, rst_rcvd;
        std::map<std::string, std::string> fields;
        std::string gridsquare;
    };
    const std::vector<Case> cases{
        {"CW N0CALL 599 7 N1CALL 59 15 JO91",
         "CW",
         "599",
         "59",
         {{"SRX", "15"}, {"SRX_STRING", "15 JO91"}, {"STX", "7"}, {"STX_STRING", "7"}},
         "JO91"},
        {"PH N0CALL 599 007 N1CALL 599 012",
         "SSB",
         "599",
         "599",
         {{"SRX", "12"}, {"SRX_STRING", "012"}, {"STX", "7"}, {"STX_STRING", "007"}},
         ""},
        {"FM N0CALL 59 007 N1CALL 599 012",
         "FM",
         "59",
         "599",
         {{"SRX", "12"}, {"SRX_STRING", "012"}, {"STX", "7"}, {"STX_STRING", "007"}},
         ""},
        {"DG N0CALL 59 007 N1CALL 59 012",
         "DATA",
         "59",
         "59",
         {{"SRX", "12"}, {"SRX_STRING", "012"}, {"STX", "7"}, {"STX_STRING", "007"}},
         ""},
        {"RY N0CALL 59 7 N1CALL 599 0012",
         "RTTY",
         "59",
         "599",
         {{"SRX", "12"}, {"SRX_STRING", "0012"}, {"STX", "7"}, {"STX_STRING", "7"}},
         ""},
        // Without a serial next to it, a CW 12 is the serial.
        {"CW N0CALL 15 CT N1CALL 12 MA",
         "CW",
         "",
         "",
         {{"SRX", "12"}, {"SRX_STRING", "12 MA"}, {"STX", "15"}, {"STX_STRING", "15 CT"}},
         ""},
        // A report with a serial after it stays one beside a sent serial.
        {"CW N0CALL 15 CT N1CALL 599 12",
         "CW",
         "",
         "599",
         {{"SRX", "12"}, {"SRX_STRING", "12"}, {"STX", "15"}, {"STX_STRING", "15 CT"}},
         ""},
    };
    for (const Case& c : cases) {
        // Puts the date and time between the mode and the calls: characters 0 and 1 are the mode,
        // character 2 is the space, and the rest starts at 3.
        const model::Qso q =
            only_contact("QSO: 14025 " + c.exchanges.substr(0, 2) + " 2024-06-01 1205 " + c.exchanges.substr(3));
        EXPECT_EQ(q.mode, c.mode) << c.exchanges;
        EXPECT_EQ(q.rst_sent, c.rst_sent) << c.exchanges;
        EXPECT_EQ(q.rst_rcvd, c.rst_rcvd) << c.exchanges;
        EXPECT_EQ(q.gridsquare, c.gridsquare) << c.exchanges;
        EXPECT_EQ(q.fields, c.fields) << c.exchanges;
    }
}

// Sweepstakes lines as loggers submit them: serial, precedence, check and
// section on each side, and never a report, whatever the serial looks like.
TEST(CabrilloReader, SweepstakesExchange) {
    struct Expected {
        // Kept as text, because a check such as "05" or "00" must come back with its zeros.
        std::string call, mode, stx, srx, precedence, check, section, srx_string;
    };
    // The serials 599, 59, 57 and 577 all have the shape of a report and must still land in SRX,
    // with both report fields empty.
    const std::vector<std::pair<std::string, std::vector<Expected>>> logs{
        {"sweepstakes-cw.cbr",
         {{"KD4D", "CW", "1", "12", "U", "71", "MDC", "12 U 71 MDC"},
          {"W5XYZ", "CW", "2", "3", "B", "05", "STX", "3 B 05 STX"},
          {"N6AB", "CW", "45", "599", "Q", "88", "SCV", "599 Q 88 SCV"},
          {"VE3XX", "CW", "123", "1024", "M", "65", "ON", "1024 M 65 ON"},
          {"KL7RA", "CW", "412", "57", "S", "00", "AK", "57 S 00 AK"}}},
        {"sweepstakes-ssb.cbr",
         {{"W9XYZ", "SSB", "1", "15", "B", "55", "IL", "15 B 55 IL"},
          {"K7AB", "SSB", "2", "59", "S", "99", "WWA", "59 S 99 WWA"},
          {"NP4Z", "SSB", "310", "577", "U", "84", "PR", "577 U 84 PR"}}},
    };
    for (const auto& [name, expected] : logs) {
        const adif::AdifRead read = read_cabrillo(fixture(name), "");
        EXPECT_TRUE(read.skipped.empty()) << name << ": " << (read.skipped.empty() ? "" : read.skipped[0].reason);
        // Stops the test on a wrong count, as the loop indexes the contacts by the expected rows.
        ASSERT_EQ(read.contacts.size(), expected.size()) << name;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const model::Qso& q = read.contacts[i];
            const Expected& e = expected[i];
            EXPECT_EQ(q.call, e.call) << name;
            EXPECT_EQ(q.mode, e.mode) << e.call;
            EXPECT_EQ(q.rst_sent, "") << e.call;
            EXPECT_EQ(q.rst_rcvd, "") << e.call;
            // The station's own side is the same in each line apart from the serial, so "A 72 CT"
            // is written out once: for KD4D, STX_STRING is "1 A 72 CT".
            EXPECT_EQ(q.fields, (std::map<std::string, std::string>{
                                    {"ARRL_SECT", e.section},
                                    {"CHECK", e.check},
                                    {"CONTEST_ID", name == "sweepstakes-cw.cbr" ? "ARRL-SS-CW" : "ARRL-SS-SSB"},
                                    {"MY_ARRL_SECT", "CT"},
                                    {"PRECEDENCE", e.precedence},
                                    {"SRX", e.srx},
                                    {"SRX_STRING", e.srx_string},
                                    {"STX", e.stx},
                                    {"STX_STRING", e.stx + " A 72 CT"},
                                }))
                << e.call;
        }
    }
    // Another contest's exchange of the same shape keeps the serial but no
    // Sweepstakes fields.
    const model::Qso other =
        only_contact("CONTEST: NAQP-CW\nQSO: 14000 CW 2023-11-04 2101 K1ABC 1 A 72 CT KD4D 12 U 71 MDC");
    EXPECT_EQ(other.fields.at("SRX"), "12");
    EXPECT_FALSE(other.fields.contains("ARRL_SECT"));
    EXPECT_FALSE(other.fields.contains("PRECEDENCE"));
}

// Whole logs of contests whose exchange opens with a serial, and of some
// whose exchange opens with a report, each line's exchanges made by `line`.
struct Exchanges {
    // The mode is in Cabrillo's spelling, CW or PH, and the two exchanges are the text that
    // follows each call.
    std::string mode, sent, received;
    // Left empty, no transmitter column is written at all.
    std::string transmitter = "";
};

// Builds a log by asking `line` for each index in turn. The header text goes in as it is, so it
// must be empty or end with its own line break.
std::string whole_log(const std::string& header, std::size_t lines, const std::function<Exchanges(std::size_t)>& line) {
    std::string log = "START-OF-LOG: 3.0\r\n" + header + "CALLSIGN: N6ABC\r\n";
    for (std::size_t i = 0; i < lines; ++i) {
        const Exchanges e = line(i);
        log += "QSO: " + std::string(e.mode == "CW" ? "7040" : "14250") + " " + e.mode + " 2024-10-05 " +
               (i < 600 ? "16" : "17") + (i % 60 < 10 ? "0" : "") + std::to_string(i % 60) + " N6ABC " + e.sent + " W" +
               std::to_string(i) + "XYZ " + e.received + (e.transmitter.empty() ? "" : " " + e.transmitter) + "\r\n";
    }
    return log + "END-OF-LOG:\r\n";
}

// Gives "(none)" for an absent field, so a test can demand absence by plain comparison and a field
// that is there but empty still counts as different.
std::string field_of(const model::Qso& q, const std::string& name) {
    const auto it = q.fields.find(name);
    return it == q.fields.end() ? std::string("(none)") : it->second;
}

// What a log's contacts hold of one side: without a report, the serial is
// the first number and the whole exchange stays in the text; with one, the
// report is the first token, the serial the next number, and the rest
// follows it.
void expect_side(const model::Qso& q, const std::string& exchange, bool report, ExchangeSide side) {
    // The tokens are views into `exchange` and are valid no longer than it is.
    const std::vector<std::string_view> tokens = text::split_white_space(exchange);
    const bool sent = side == ExchangeSide::sent;
    const std::string rst = report ? std::string(tokens[0]) : "";
    EXPECT_EQ(sent ? q.rst_sent : q.rst_rcvd, rst) << q.call << " " << exchange;
    // Skips the report, if there is one, and takes the first token made of digits alone. "599 15"
    // gives 15, "12 U 71 MDC" gives 12, and "599 1K" gives none because of the letter.
    const auto number = std::find_if(tokens.begin() + (report ? 1 : 0), tokens.end(), [](std::string_view t) {
        return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    });
    // The same word that field_of returns for an absent field, so an exchange without a number
    // demands that STX or SRX is not set.
    std::string serial = number == tokens.end() ? "(none)" : std::string(*number);
    // Drops the padding but keeps at least one digit: "007" loses two characters, and for "000"
    // the search finds nothing, so the limit of size - 1 leaves "0". "(none)" starts with no zero
    // and stays whole.
    serial.erase(0, std::min(serial.find_first_not_of('0'), serial.size() - 1));
    const auto field = [&](const std::string& name) { return field_of(q, name); };
    EXPECT_EQ(field(sent ? "STX" : "SRX"), serial) << q.call << " " << exchange;
    // Cuts the report and the one space behind it: "599 15" is cut at 4 and leaves "15". With
    // report set, the exchange must hold more than the report, or substr throws.
    EXPECT_EQ(field(sent ? "STX_STRING" : "SRX_STRING"), report ? exchange.substr(rst.size() + 1) : exchange) << q.call;
}

TEST(CabrilloReader, ExchangesThatOpenWithASerialOrAReport) {
    // Received serials of other stations, spread from 1 to 1200.
    const auto theirs = [](std::size_t i) { return std::to_string(i * 7919 % 1200 + 1); };
    // Own serials count 1, 2, 3. The other side's jump about, 1 on the first line and 7919 % 1200
    // + 1 = 720 on the second, and do not repeat within 1200 lines because 7919 and 1200 share no
    // factor.
    const auto mine = [](std::size_t i) { return std::to_string(i + 1); };
    struct Log {
        std::string name, header;
        std::size_t lines;
        std::function<Exchanges(std::size_t)> line;
        // True when both sides of each line open with a report, false when both open with a
        // serial; expect_side is held to it.
        bool reports;
    };
    // Own serials from 1, then the rest of each exchange.
    const auto serials = [&](std::string mode, std::string sent, std::string received) {
        // Captures by value, since the returned function is stored in the table and outlives this
        // call's parameters.
        return [=](std::size_t i) { return Exchanges{mode, mine(i) + sent, theirs(i) + received}; };
    };
    // The rows without a CONTEST header leave the reader nothing but the lines themselves to tell
    // serials from reports; the others also give it a contest name.
    const std::vector<Log> logs{
        {"CA QSO Party CW", "CONTEST: CA-QSO-PARTY\r\n", 600, serials("CW", " SCLA", " MA"), false},
        {"CA QSO Party CW without CONTEST", "", 600, serials("CW", " SCLA", " SFRA"), false},
        {"NA Sprint phone", "CONTEST: NA-SPRINT-SSB\r\n", 120, serials("PH", " BOB OR", " DAVE IL"), false},
        {"NA Sprint phone without CONTEST", "", 120, serials("PH", " BOB OR", " DAVE IL"), false},
        {"CWops CW Open", "CONTEST: CWOPS-CWOPEN\r\n", 30, serials("CW", " BOB", " ANN"), false},
        {"Sweepstakes under ARRL-SS", "CONTEST: ARRL-SS\r\n", 200, serials("PH", " A 72 CT", " U 71 MDC"), false},
        {"Sweepstakes without CONTEST", "", 200, serials("CW", " A 72 CT", " U 71 MDC"), false},
        // Serials that could all be reports on both sides: a log begun at
        // 111, its other end's serials from 111 to 599 without a 0.
        {"a serial-first log without CONTEST of report-shaped serials", "", 40,
         [&](std::size_t i) {
             // Adding i / 9 steps over numbers that end in 0, which could not pass for a report.
             // Sent serials go from 119 at i = 8 to 121 at i = 9, and received ones fall from 591
             // to 589. After 40 lines they have reached 154 and 556.
             return Exchanges{"CW", std::to_string(111 + i + i / 9) + " SCLA", std::to_string(599 - i - i / 9) + " MA"};
         },
         false},
        // Every other end's serial below 41, so the same few report-shaped
        // serials come again and again.
        {"a phone sprint of low serials", "CONTEST: SPRINT-TEST\r\n", 200,
         [&](std::size_t i) {
             return Exchanges{"PH", mine(i) + " BOB OR", std::to_string(i % 40 + 1) + " DAVE IL"};
         },
         false},
        {"CQ WW CW", "CONTEST: CQ-WW-CW\r\n", 100,
         [&](std::size_t i) {
             // Each seventh line, from the first on, has a 579 among the 599s, and the sent number
             // is 15 throughout, so it does not count up as a serial would.
             return Exchanges{"CW", "599 15", (i % 7 ? "599 " : "579 ") + std::to_string(i % 40 + 1)};
         },
         true},
        // Reports with no number after them.
        {"ARRL DX CW", "CONTEST: ARRL-DX-CW\r\n", 50,
         [&](std::size_t i) {
             // The received text alternates between 1K and KW. Neither is a number, so no serial
             // may be set on either side.
             return Exchanges{"CW", "599 MA", (i % 9 ? "599 " : "559 ") + std::string(i % 2 ? "KW" : "1K")};
         },
         true},
        {"WPX on both modes", "CONTEST: CQ-WPX-SSB\r\n", 100,
         [&](std::size_t i) {
             // Each third line is CW, so the report's length has to be judged line by line: the
             // first line sends "599 1", the second "59 2".
             const bool cw = i % 3 == 0;
             return Exchanges{cw ? "CW" : "PH", (cw ? "599 " : "59 ") + mine(i), (cw ? "599 " : "59 ") + theirs(i)};
         },
         true},
        // Honest reports of many values, with the serial after them.
        {"a VHF contest", "CONTEST: VHF-TEST\r\n", 60,
         [&](std::size_t i) {
             const std::string reports[] = {"59", "57", "55", "53", "58", "56", "54"};
             return Exchanges{"PH", reports[i % 3] + " " + mine(i) + " KO02",
                              reports[i % 7] + " " + theirs(i) + " JO91"};
         },
         true},
    };
    for (const Log& log : logs) {
        SCOPED_TRACE(log.name);
        const adif::AdifRead read = read_cabrillo(whole_log(log.header, log.lines, log.line), "");
        EXPECT_TRUE(read.skipped.empty()) << (read.skipped.empty() ? "" : read.skipped[0].reason);
        ASSERT_EQ(read.contacts.size(), log.lines);
        for (std::size_t i = 0; i < log.lines; ++i) {
            // Asks for the line a second time, after whole_log has written it, so each generator
            // must depend on its index alone.
            const Exchanges e = log.line(i);
            expect_side(read.contacts[i], e.sent, log.reports, ExchangeSide::sent);
            expect_side(read.contacts[i], e.received, log.reports, ExchangeSide::received);
        }
        // The plain name ARRL-SS must bring the Sweepstakes fields too; the row of the same shape
        // without a CONTEST header is not checked for them.
        if (log.name == "Sweepstakes under ARRL-SS") {
            EXPECT_EQ(field_of(read.contacts[0], "PRECEDENCE"), "U");
            EXPECT_EQ(field_of(read.contacts[0], "CHECK"), "71");
            EXPECT_EQ(field_of(read.contacts[0], "ARRL_SECT"), "MDC");
        }
    }

    // A log of one line gives what it can: its sent CW 17 can be no report,
    // so its received 113 is a serial too.
    const model::Qso one = only_contact("QSO: 7040 CW 2024-10-05 1616 N6ABC 17 SCLA W1XYZ 113 MA");
    // On phone or with a serial behind it, 113 could pass for a CW report by its shape; here the
    // sent side settles it.
    EXPECT_EQ(one.rst_rcvd, "");
    EXPECT_EQ(field_of(one, "SRX"), "113");
    EXPECT_EQ(field_of(one, "SRX_STRING"), "113 MA");
    EXPECT_EQ(field_of(one, "STX"), "17");
    // Under the name of a contest that opens with a serial, even a line
    // that shows nothing.
    const model::Qso named =
        only_contact("CONTEST: CA-QSO-PARTY\nQSO: 14250 PH 2024-10-05 1616 N6ABC 17 SCLA W1XYZ 45 MA");
    EXPECT_EQ(named.rst_sent, "");
    EXPECT_EQ(named.rst_rcvd, "");
    EXPECT_EQ(field_of(named, "STX"), "17");
    EXPECT_EQ(field_of(named, "SRX"), "45");
}

// A contest the reader knows says what its columns hold, however their
// values look: serials that repeat stay serials, and reports that rise or
// take an odd value stay reports.
TEST(CabrilloReader, KnownContestDecidesBeforeTheLook) {
    struct Log {
        std::string name, header;
        // Written out line by line, because the order and the repeats of the values are what these
        // rows are about.
        std::vector<Exchanges> lines;
        bool reports;
    };
    // Gives a whole log one mode and leaves the transmitter column out.
    const auto lines = [](std::string mode, std::vector<std::pair<std::string, std::string>> exchanges) {
        std::vector<Exchanges> out;
        for (auto& [sent, received] : exchanges) out.push_back({mode, sent, received});
        return out;
    };
    // Two transmitters of 12 contacts each, counting their own serials.
    std::vector<Exchanges> two_transmitters;
    // Lines alternate between transmitters 0 and 1, and i / 2 + 1 gives both lines of a pair the
    // same own serial: 1, 1, 2, 2 up to 12, 12. Over the whole log the sent number therefore does
    // not rise with each line, although each transmitter's count does.
    for (std::size_t i = 0; i < 24; ++i)
        two_transmitters.push_back({"PH", std::to_string(i / 2 + 1) + " SCLA", std::to_string(i * 37 % 90 + 1) + " NY",
                                    std::to_string(i % 2)});
    // In the first row the received 15 comes twice, and 15 is a number that could be taken for a
    // constant. The NEQP rows go the other way: 339, 359, 449, 559, 569 rise like serials, 50 has
    // a strength of 0, and 59 and 57 have the phone length on CW. The contest name outweighs all
    // of that.
    const std::vector<Log> logs{
        {"CA QSO Party phone, a received serial repeated", "CONTEST: CA-QSO-PARTY\r\n",
         lines("PH", {{"1 SCLA", "15 NY"}, {"2 SCLA", "15 TX"}}), false},
        {"CA QSO Party phone, two transmitters of 12 contacts", "CONTEST: CA-QSO-PARTY\r\n", two_transmitters, false},
        {"NEQP CW, rising reports", "CONTEST: NEQP\r\n",
         lines("CW", {{"599 CA", "339 CT"},
                      {"599 CA", "359 MA"},
                      {"599 CA", "449 ME"},
                      {"599 CA", "559 NH"},
                      {"599 CA", "569 VT"}}),
         true},
        {"NEQP phone, one odd report", "CONTEST: NEQP\r\n",
         lines("PH", {{"59 CA", "57 CT"},
                      {"59 CA", "55 MA"},
                      {"59 CA", "59 ME"},
                      {"59 CA", "58 NH"},
                      {"59 CA", "50 VT"},
                      {"59 CA", "56 RI"}}),
         true},
        {"NEQP CW, reports of the phone length", "CONTEST: NEQP\r\n",
         lines("CW", {{"599 CA", "59 MIDMA"}, {"599 CA", "57 CT"}, {"599 CA", "59 ME"}}), true},
        {"ARRL DX phone, one odd report and the power", "CONTEST: ARRL-DX-SSB\r\n",
         lines("PH", {{"59 CA", "57 KW"}, {"59 CA", "55 KW"}, {"59 CA", "59 KW"}, {"59 CA", "50 KW"}}), true},
    };
    for (const Log& log : logs) {
        SCOPED_TRACE(log.name);
        const adif::AdifRead read =
            read_cabrillo(whole_log(log.header, log.lines.size(), [&](std::size_t i) { return log.lines[i]; }), "");
        EXPECT_TRUE(read.skipped.empty()) << (read.skipped.empty() ? "" : read.skipped[0].reason);
        ASSERT_EQ(read.contacts.size(), log.lines.size());
        for (std::size_t i = 0; i < log.lines.size(); ++i) {
            const Exchanges& e = log.lines[i];
            expect_side(read.contacts[i], e.sent, log.reports, ExchangeSide::sent);
            expect_side(read.contacts[i], e.received, log.reports, ExchangeSide::received);
            // Also shows that the last column was not swallowed by the received exchange, and that
            // logs without the column get no such field.
            EXPECT_EQ(field_of(read.contacts[i], "APP_KORVALE_CABRILLO_TX"),
                      e.transmitter.empty() ? "(none)" : e.transmitter);
        }
    }
}

// The reader applies a header tag to the contacts that follow it. The tags here stand between the
// QSO: lines on purpose, so the same log shows a contact before them, one after them and one after
// a second OPERATORS line.
TEST(CabrilloReader, HeaderActsOnTheLinesAfterIt) {
    const std::string text = "START-OF-LOG: 3.0\r\n" + std::string(kLine) + "\r\n" +
                             "CONTEST: test-cw\r\n"
                             "OPERATORS: @sp5op\r\n"
                             "GRID-LOCATOR: jo91\r\n"
                             "SOAPBOX: fine\r\n"
                             "SOAPBOX: thanks\r\n"
                             "a line without a colon\r\n"
                             "CATEGORY-BAND:   \r\n" +
                             "QSO: 14025 CW 2024-06-01 1206 N0CALL 599 008 KO02 N5CALL 599 013 JO91\r\n" +
                             "OPERATORS: N1XYZ\r\n" + "QSO: 14025 CW 2024-06-01 1207 N0CALL 599 009 N6CALL 599 014\r\n";
    const adif::AdifRead read = read_cabrillo(text, "");
    ASSERT_EQ(read.contacts.size(), 3u);
    EXPECT_FALSE(read.contacts[0].fields.contains("CONTEST_ID"));
    const model::Qso& second = read.contacts[1];
    EXPECT_EQ(second.fields.at("CONTEST_ID"), "TEST-CW");
    // The contact gets the call in capitals and without its "@", while the header below keeps the
    // text as it was written.
    EXPECT_EQ(second.operator_, "SP5OP");
    EXPECT_EQ(second.my_gridsquare, "JO91");
    EXPECT_EQ(second.fields.at("STX_STRING"), "008 KO02");
    // Two OPERATORS lines with one call each name two operators.
    EXPECT_EQ(read.contacts[2].operator_, "N0CALL");
    // Repeated tags are joined with a space, a tag with a blank value is left out, and a line
    // without a colon leaves no trace.
    EXPECT_EQ(read.header, (Record{{"CONTEST", "test-cw"},
                                   {"GRID-LOCATOR", "jo91"},
                                   {"OPERATORS", "@sp5op N1XYZ"},
                                   {"SOAPBOX", "fine thanks"},
                                   {"START-OF-LOG", "3.0"}}));
    EXPECT_EQ(read_cabrillo("OPERATORS: N0CALL,N1CALL\n" + std::string(kLine), "").contacts.at(0).operator_, "N0CALL");
    // JO9 is no complete locator, so it is not passed on to the contact.
    EXPECT_EQ(read_cabrillo("GRID-LOCATOR: JO9\n" + std::string(kLine), "").contacts.at(0).my_gridsquare, "");
}

// Writes three contacts and reads them back, checking what returns as it was and what the format
// cannot carry: the sideband of the second contact and the exact frequency of the third.
TEST(CabrilloReader, WrittenLogReadsBack) {
    std::vector<model::Qso> contacts;
    for (int i = 0; i < 3; ++i) {
        model::Qso q;
        q.station_callsign = "SP5ABC";
        q.operator_ = "SP5ABC";
        q.call = "DL" + std::to_string(i) + "XYZ";
        q.start_utc = "2024-06-01T12:0" + std::to_string(i) + ":00Z";
        q.band = i == 2 ? "70cm" : "20m";
        q.frequency_hz = i == 2 ? 432'200'000 : 14'025'000 + i * 1000;
        q.mode = i == 1 ? "USB" : "CW";
        q.my_gridsquare = "KO02mb";
        // No SRX and no reports are set here. The reader has to find the number in "010 JO62", and
        // the reports must come from the writer.
        q.fields = {{"CONTEST_ID", "TEST"},
                    {"STX", std::to_string(i + 1)},
                    {"SRX_STRING", "0" + std::to_string(i + 10) + " JO62"}};
        contacts.push_back(q);
    }
    // The received exchange as long as the sent one: the reader splits a
    // line's exchanges by halves.
    CabrilloOptions o;
    // The sent exchange then has the report, the serial padded to three digits and the locator,
    // against a received exchange of report, number and locator.
    o.number = o.locator = o.spaced = true;
    o.pad = 3;
    const std::string log = write_cabrillo(contacts, "test", o, {});
    ASSERT_TRUE(detect_cabrillo(log));
    const adif::AdifRead read = read_cabrillo(log, "");
    ASSERT_TRUE(read.skipped.empty()) << read.skipped[0].reason;
    ASSERT_EQ(read.contacts.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const model::Qso& q = read.contacts[i];
        EXPECT_EQ(q.call, contacts[i].call);
        EXPECT_EQ(q.station_callsign, "SP5ABC");
        EXPECT_EQ(q.start_utc, contacts[i].start_utc);
        EXPECT_EQ(q.band, contacts[i].band);
        EXPECT_EQ(q.my_gridsquare, "KO02mb");
        EXPECT_EQ(q.fields.at("CONTEST_ID"), "TEST");
        // The padding that the writer put in is gone again: the first contact goes out as 001 and
        // returns as 1.
        EXPECT_EQ(q.fields.at("STX"), std::to_string(i + 1));
        EXPECT_EQ(q.fields.at("SRX"), std::to_string(i + 10));
    }
    EXPECT_EQ(read.contacts[0].frequency_hz, 14'025'000u);
    // USB went in; Cabrillo has one mode for phone, PH, which reads as SSB.
    EXPECT_EQ(read.contacts[1].mode, "SSB");
    // On 70cm the log names just the band, so 432,200,000 Hz does not come back.
    EXPECT_EQ(read.contacts[2].frequency_hz, std::nullopt);
    // The contacts had no reports, so these are the writer's defaults for the mode: 599 on CW and
    // 59 on phone.
    EXPECT_EQ(read.contacts[0].rst_sent, "599");
    EXPECT_EQ(read.contacts[1].rst_rcvd, "59");
}

// Reads one stored log with transmitter numbers in its last column and a line on 2m with locators
// on both sides.
TEST(CabrilloReader, SubmittedLogShape) {
    const std::string log = fixture("submitted.cbr");
    ASSERT_TRUE(detect_cabrillo(log));
    const adif::AdifRead read = read_cabrillo(log, "");
    EXPECT_TRUE(read.skipped.empty()) << read.skipped[0].reason;
    ASSERT_EQ(read.contacts.size(), 4u);
    EXPECT_EQ(read.contacts[0].fields.at("APP_KORVALE_CABRILLO_TX"), "0");
    EXPECT_EQ(read.contacts[1].fields.at("APP_KORVALE_CABRILLO_TX"), "1");
    EXPECT_EQ(read.contacts[2].call, "K3LR");
    // The zero in front stays in the text form of the exchange.
    EXPECT_EQ(read.contacts[2].fields.at("SRX_STRING"), "05");
    EXPECT_EQ(read.contacts[3].band, "2m");
    EXPECT_EQ(read.contacts[3].gridsquare, "JO62");
    EXPECT_EQ(read.contacts[3].my_gridsquare, "KO02");
    // The contest name and an operator must reach each contact, whichever band or transmitter its
    // line has.
    for (const model::Qso& q : read.contacts) {
        EXPECT_EQ(q.fields.at("CONTEST_ID"), "CQ-WW-CW");
        EXPECT_FALSE(q.operator_.empty());
    }
}

}  // namespace
}  // namespace korvale::cabrillo

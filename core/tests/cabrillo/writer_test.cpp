/*
 * Checks the Cabrillo log from its smallest parts up to the saved file: QSO lines, sent and
 * received exchanges, header lines, and then cabrillo_log, which picks a session, writes its text
 * and reports on it. The last test covers reading the options from JSON. Most cases start from
 * contact() and change a few fields, while kPolandOrUs supplies the zones used when a contact has
 * none. Expected texts are compared literally, so column widths, line order and line ends are part
 * of what is checked.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/messages.hpp"
#include "cabrillo/json.hpp"
#include "cabrillo/writer.hpp"
#include "support/error_of.hpp"

namespace korvale::cabrillo {
namespace {

using model::Qso;
using testing_support::error_of;
using testing_support::full_error_of;

// The callsigns are lower case so that the expected N0CALL and N1CALL show the conversion to upper
// case. No reports are set, so the lines show the default ones, and the 30 seconds must vanish
// from the time column.
Qso contact(std::string band = "2m", std::optional<std::uint64_t> hz = 144'300'000, std::string mode = "SSB") {
    Qso q;
    q.station_callsign = "n0call";
    q.call = "n1call";
    q.start_utc = "2024-06-01T12:05:30Z";
    q.band = std::move(band);
    q.frequency_hz = hz;
    q.mode = std::move(mode);
    return q;
}

// Poland: entity 269, CQ 15, ITU 28; the United States: entity 291.
const CountryOf kPolandOrUs = [](std::string_view call) -> std::optional<Country> {
    if (call.starts_with("SP")) return Country{269, 15, 28};
    if (call.starts_with("K") || call.starts_with("N")) return Country{291, 5, 8};
    // A call such as X1X ends here, which lets the exchange tests cover a station with no country
    // to take zones from.
    return std::nullopt;
};

TEST(CabrilloWriter, QsoLines) {
    CabrilloOptions defaults;
    // On 2m the frequency column holds the band label 144, not 144300 kHz. With default options no
    // exchange follows the reports, and the line ends without padding.
    EXPECT_EQ(cabrillo_qso_line(contact(), defaults, kPolandOrUs),
              "QSO:   144 PH 2024-06-01 1205 N0CALL        59             N1CALL        59");

    // Serial 7 is padded to 007 and joined with zone 15 by a space. The received text "012 14"
    // goes out as it stands, and a CW contact gets the default report 599.
    Qso cw = contact("20m", 14'025'000, "CW");
    cw.fields = {{"STX", "7"}, {"MY_CQ_ZONE", "15"}, {"SRX_STRING", "012 14"}};
    CabrilloOptions o;
    o.number = o.cq_zone = o.spaced = true;
    o.pad = 3;
    EXPECT_EQ(cabrillo_qso_line(cw, o, kPolandOrUs),
              "QSO: 14025 CW 2024-06-01 1205 N0CALL        599 007 15     N1CALL        599 012 14");

    // The frequency column: label, kHz, band edge, or nothing.
    const std::vector<std::pair<Qso, std::string>> columns{
        {contact("20m", 14'025'500, "CW"), "QSO: 14025 CW"},
        {contact("20m", std::nullopt, "CW"), "QSO: 14000 CW"},
        {contact("2190m", std::nullopt, "CW"), "QSO:   135 CW"},
        {contact("160M", 1'830'000, "CW"), "QSO:  1830 CW"},
        {contact(" 70CM ", 432'100'000, "CW"), "QSO:   432 CW"},
        {contact("24G", std::nullopt, "CW"), "QSO:       CW"},
        {contact("1.25cm", 24'048'000'000, "CW"), "QSO:   24G CW"},
        {contact("20m", 14'200'000, ""), "QSO: 14200 DG"},
        {contact("20m", 14'200'000, " rtty "), "QSO: 14200 RY"},
        {contact("20m", 14'200'000, "usb"), "QSO: 14200 PH"},
        {contact("20m", 14'200'000, "FT8"), "QSO: 14200 DG"},
        {contact("20m", 14'200'000, "SSTV"), "QSO: 14200 DG"},
        {contact("2m", 145'500'000, "fm"), "QSO:   144 FM"},
    };
    // In these rows 14'025'500 Hz becomes 14025, so the part below 1 kHz is cut, not rounded.
    // Without a frequency, 20m falls back to 14000. "24G" is a label and not a band name, so its
    // column stays empty, while the band 1.25cm does give 24G. A blank or unlisted mode becomes
    // DG.
    for (const auto& [q, start] : columns) {
        const std::string line = cabrillo_qso_line(q, defaults, kPolandOrUs);
        EXPECT_TRUE(line.starts_with(start)) << line;
    }
    // A contact with no mode is treated as digital for the report too, so it gets 599 rather than
    // 59.
    EXPECT_NE(cabrillo_qso_line(contact("20m", 14'200'000, ""), defaults, kPolandOrUs).find("N0CALL        599 "),
              std::string::npos);
    Qso short_time = contact();
    // The text stops inside the hour, so the time is written as 0000 while the complete date is
    // kept.
    short_time.start_utc = "2024-06-01T1";
    EXPECT_TRUE(cabrillo_qso_line(short_time, defaults, kPolandOrUs).starts_with("QSO:   144 PH 2024-06-01 0000 "));
}

TEST(CabrilloWriter, SentExchange) {
    struct Case {
        std::map<std::string, std::string> fields;
        std::string my_grid;
        CabrilloOptions options;
        std::string station;
        std::string exchange;
    };
    // Leaves the ITU zone off; the options named itu below cover both zones together.
    CabrilloOptions all;
    all.number = all.cq_zone = all.locator = true;
    all.pad = 3;
    CabrilloOptions spaced = all;
    spaced.spaced = true;
    CabrilloOptions itu;
    itu.itu_zone = itu.cq_zone = itu.spaced = true;
    CabrilloOptions serial_only;
    serial_only.number = true;
    // The parts come in a fixed order: serial, CQ zone, ITU zone, locator. For the first row, 7
    // padded to three digits, then 15, then the upper-cased grid give 00715JO90AB. Padding does
    // not shorten 1234. In the row with "+5" and "x", the first reads as 05 and the second falls
    // back to the US zone 8, written 08.
    const std::vector<Case> cases{
        {{{"STX", "7"}, {"MY_CQ_ZONE", "15"}}, "jo90ab", all, "SP5ABC", "00715JO90AB"},
        {{{"STX", "7"}, {"MY_CQ_ZONE", "15"}}, "jo90ab", spaced, "SP5ABC", "007 15 JO90AB"},
        {{{"STX", "1234"}}, "", all, "X1X", "1234"},
        {{{"STX", "7"}}, "", serial_only, "SP5ABC", "7"},
        {{{"STX", " "}}, "", serial_only, "SP5ABC", ""},
        {{{"MY_CQ_ZONE", "300"}}, "", itu, "SP5ABC", "15 28"},  // out of range: the country's zones
        {{{"MY_CQ_ZONE", "+5"}, {"MY_ITU_ZONE", "x"}}, "", itu, "K1AB", "05 08"},
        {{}, "", itu, "X1X", ""},  // no zone anywhere
        {{{"STX", "12"}, {"MY_CQ_ZONE", "15"}}, "jo91", all, "SP5ABC", "01215JO91"},
    };
    for (const Case& c : cases) {
        Qso q = contact();
        q.fields = c.fields;
        q.my_gridsquare = c.my_grid;
        q.station_callsign = c.station;
        EXPECT_EQ(cabrillo_sent_exchange(q, c.options, kPolandOrUs), c.exchange) << c.exchange;
    }
}

TEST(CabrilloWriter, ReceivedExchange) {
    struct Case {
        std::map<std::string, std::string> fields;
        std::string grid;
        CabrilloOptions options;
        std::string exchange;
    };
    CabrilloOptions none;
    CabrilloOptions spaced;
    spaced.spaced = true;
    CabrilloOptions zone;  // as CQ-WW asks
    zone.cq_zone = zone.spaced = true;
    CabrilloOptions all;
    all.number = all.cq_zone = all.itu_zone = all.locator = all.spaced = true;
    all.pad = 3;
    CabrilloOptions serial;
    serial.number = true;
    // Unlike the sent side, the serial is not padded: with pad 3, SRX "12" stays 12. There is no
    // country fallback either, so unreadable zones leave nothing. SRX_STRING is used even when no
    // option is on, and a blank one counts as absent. Without spaced, its inner blanks and tabs
    // are removed instead of being reduced to one space.
    const std::vector<Case> cases{
        {{{"SRX_STRING", "  599  abc\tjo91 "}}, "", none, "599ABCJO91"},
        {{{"SRX_STRING", "  599  abc\tjo91 "}}, "", spaced, "599 ABC JO91"},
        // SRX_STRING, when it says anything, is the whole received exchange.
        {{{"SRX_STRING", "014"}, {"SRX", "9"}, {"CQZ", "14"}}, "", all, "014"},
        // Without it, the fields a contest logger writes, as the options
        // choose them for the sent exchange.
        {{{"SRX", "12"}, {"CQZ", "14"}}, "", zone, "14"},
        {{{"SRX_STRING", " "}, {"SRX", "12"}, {"CQZ", "5"}}, "", zone, "05"},
        {{{"SRX", "12"}, {"CQZ", "14"}}, "", serial, "12"},
        {{{"SRX", "12"}, {"CQZ", "+5"}, {"ITUZ", "28"}}, "jo91ab", all, "12 05 28 JO91AB"},
        {{{"CQZ", "300"}, {"ITUZ", "x"}}, "", all, ""},  // zones that do not read
        {{{"SRX", "12"}, {"CQZ", "14"}}, "jo91", none, ""},
        {{}, "", all, ""},
    };
    for (const Case& c : cases) {
        Qso q = contact();
        q.fields = c.fields;
        q.gridsquare = c.grid;
        EXPECT_EQ(cabrillo_received_exchange(q, c.options), c.exchange) << c.exchange;
    }
}

TEST(CabrilloWriter, HeaderLines) {
    std::vector<Qso> contacts{contact(), contact()};
    // The locator line is filled from the contacts, not from the options.
    contacts[0].my_gridsquare = "jo91ab";
    contacts[0].fields["SRX_STRING"] = "001";
    // The first contact has no operator and counts as its station, hence OPERATORS: N0CALL SP5OP.
    contacts[1].operator_ = "sp5op";
    contacts[1].start_utc = "2024-06-01T12:07:00Z";
    CabrilloOptions o;
    o.category_operator = " multi-op ";
    o.category_transmitter = "two";
    o.category_assisted = "Non-Assisted";
    o.category_band = "160m";
    // Not accepted as a header value, so the expected log has no CATEGORY-MODE line, although the
    // QSO lines do use PH.
    o.category_mode = "ph";  // SSB is the accepted value
    o.category_power = "low";
    // Free text: blanks are tidied but the case is kept, unlike the fixed category values, which
    // are written in upper case.
    o.category = "  single   band ";
    // Longer than the limit on purpose: the location is cut to 32 characters and the name below to
    // 75.
    o.location = std::string(40, 'L');
    o.name = std::string(100, 'n');
    o.email = "a@b.c";
    o.club = "  Klub   Łódź ";
    // Comparing the whole log fixes the order of the header lines and the \r\n ends. The
    // CREATED-BY line carries the program version, so a version change must be made here and in
    // the empty log below.
    EXPECT_EQ(write_cabrillo(contacts, " test-cw ", o, kPolandOrUs),
              "START-OF-LOG: 3.0\r\n"
              "CONTEST: TEST-CW\r\n"
              "CALLSIGN: N0CALL\r\n"
              "LOCATION: " +
                  std::string(32, 'L') +
                  "\r\n"
                  "CATEGORY-OPERATOR: MULTI-OP\r\n"
                  "CATEGORY-ASSISTED: NON-ASSISTED\r\n"
                  "CATEGORY-BAND: 160M\r\n"
                  "CATEGORY-POWER: LOW\r\n"
                  "CATEGORY-TRANSMITTER: TWO\r\n"
                  "CATEGORY: single band\r\n"
                  "GRID-LOCATOR: JO91AB\r\n"
                  "CLUB: Klub Łódź\r\n"
                  "NAME: " +
                  std::string(75, 'n') +
                  "\r\n"
                  "EMAIL: a@b.c\r\n"
                  "OPERATORS: N0CALL SP5OP\r\n"
                  "CREATED-BY: korvale 0.48.1\r\n"
                  "QSO:   144 PH 2024-06-01 1205 N0CALL        59             N1CALL        59  001\r\n"
                  "QSO:   144 PH 2024-06-01 1207 N0CALL        59             N1CALL        59\r\n"
                  "END-OF-LOG:\r\n");

    // Single operators and check logs never write a transmitter line;
    // values outside the tables write nothing.
    for (const char* op : {"single-op", "CHECKLOG", "multi op"}) {
        CabrilloOptions single;
        single.category_operator = op;
        single.category_transmitter = "ONE";
        single.category_band = "6 m";
        single.category_mode = "PH";
        const std::string log = write_cabrillo(contacts, "X", single, kPolandOrUs);
        EXPECT_EQ(log.find("CATEGORY-TRANSMITTER"), std::string::npos) << op;
        EXPECT_EQ(log.find("CATEGORY-BAND"), std::string::npos) << op;
        EXPECT_EQ(log.find("CATEGORY-MODE"), std::string::npos) << op;
        // A skipped header value must leave out its whole line, not leave an empty one behind.
        EXPECT_EQ(log.find("\r\n\r\n"), std::string::npos) << op;
    }
    // With no contacts the CALLSIGN line is still written, with an empty value, but there is no
    // OPERATORS line.
    EXPECT_EQ(write_cabrillo({}, "x", CabrilloOptions{}, kPolandOrUs),
              "START-OF-LOG: 3.0\r\nCONTEST: X\r\nCALLSIGN: \r\nCREATED-BY: korvale 0.48.1\r\nEND-OF-LOG:\r\n");
}

TEST(CabrilloWriter, OperatorsLinesHoldAtMost75Bytes) {
    std::vector<Qso> contacts;
    for (int i = 0; i < 20; ++i) {
        Qso q = contact();
        q.operator_ = "SP" + std::to_string(1000 + i);
        contacts.push_back(q);
    }
    const std::string log = write_cabrillo(contacts, "X", CabrilloOptions{}, kPolandOrUs);
    // The limit applies to the names without the tag: ten names of 6 bytes and 9 spaces make 69,
    // and an eleventh would make 76. SP1010 therefore opens a second line, and no name is split.
    EXPECT_NE(log.find("OPERATORS: SP1000 SP1001 SP1002 SP1003 SP1004 SP1005 SP1006 SP1007 SP1008 SP1009\r\n"
                       "OPERATORS: SP1010 SP1011"),
              std::string::npos)
        << log;
    const std::vector<std::string> ops = cabrillo_operators(contacts);
    EXPECT_EQ(ops.size(), 20u);
    Qso blank = contact();
    blank.operator_ = "  ";
    blank.station_callsign = " sp5abc ";
    // Two contacts with a blank operator give the station once, trimmed and in upper case.
    const std::vector<Qso> again{blank, blank};
    EXPECT_EQ(cabrillo_operators(again), std::vector<std::string>{"SP5ABC"});
}

TEST(CabrilloWriter, SmallPieces) {
    EXPECT_EQ(clean_header_value("  Zielona   Góra ", 32), "Zielona Góra");
    // The limit counts characters, not bytes: these six characters take 10 bytes in UTF-8. Cutting
    // by bytes could split a letter.
    EXPECT_EQ(clean_header_value("Łódź Łódź", 6), "Łódź Ł");
    // A slash would be read as a directory separator in a file name, so each one becomes a dash.
    EXPECT_EQ(cabrillo_file_name(" N0CALL/P "), "N0CALL-P.cbr");
    EXPECT_EQ(cabrillo_file_name("sp5abc/p/mm"), "sp5abc-p-mm.cbr");
    EXPECT_EQ(cabrillo_file_name("  "), "korvale.cbr");
    // A report that was logged is kept as it is after trimming, even a two-digit one on CW; the
    // defaults apply to blank reports.
    EXPECT_EQ(cabrillo_rst(" 57 ", "CW"), "57");
    EXPECT_EQ(cabrillo_rst("", "FM"), "59");
    EXPECT_EQ(cabrillo_rst("", "RY"), "599");
    EXPECT_EQ(band_label("1.25CM"), "24G");
    EXPECT_EQ(band_label(" 1.25cm "), "24G");
    // No label here means that the frequency column uses kHz.
    EXPECT_EQ(band_label("20m"), std::nullopt);
}

// Gives each test a directory of its own and four contacts: two of one TEST-CW session, listed
// newest first, one two days later that forms another session, and one with no contest.
class CabrilloLog : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvale-cbr-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable buffer, and pattern
        // holds the real directory name only after the call.
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        dir_ = pattern;
        for (const char* start : {"2024-06-01T12:07:00Z", "2024-06-01T12:05:00Z", "2024-06-03T12:00:00Z"}) {
            Qso q = contact();
            q.start_utc = start;
            q.station_callsign = "SP5ABC/P";
            q.fields["CONTEST_ID"] = "test-cw";
            current_.push_back(q);
        }
        // Only the 12:07 contact has a received exchange, so the session has one unanswered
        // contact, the one at 12:05.
        current_[0].fields["SRX_STRING"] = "001";
        Qso other = contact();
        // Falls in time between the two session contacts, so the count shows that contacts without
        // the contest are left out.
        other.start_utc = "2024-06-01T12:06:00Z";
        current_.push_back(other);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path dir_;
    std::vector<Qso> current_;
};

TEST_F(CabrilloLog, WritesTheSessionAndItsFile) {
    const std::string path = (dir_ / "log.cbr").string();
    // The temporary stream closes at the end of this statement, so the old content is on disk
    // before cabrillo_log replaces it.
    std::ofstream(path) << "old";
    const CabrilloReply reply =
        cabrillo_log(current_, " Test-CW ", "2024-06-01T12:05:00Z", CabrilloOptions{}, path, kPolandOrUs);
    EXPECT_EQ(reply.count, 2u);
    EXPECT_EQ(reply.unanswered, 1u);
    EXPECT_EQ(reply.file_name, "SP5ABC-P.cbr");
    EXPECT_EQ(reply.path, path);
    EXPECT_NE(reply.text.find("1205 SP5ABC/P"), std::string::npos);
    // The 12:07 contact comes first in current_, so this order shows that the log is sorted by
    // time.
    EXPECT_LT(reply.text.find("1205 SP5ABC/P"), reply.text.find("1207 SP5ABC/P"));
    EXPECT_EQ(reply.text.find("2024-06-03"), std::string::npos);
    std::stringstream written;
    // Opened as binary so that the \r\n line ends are compared exactly as stored.
    written << std::ifstream(path, std::ios::binary).rdbuf();
    EXPECT_EQ(written.str(), reply.text);

    const json::Value value = json::to_value(reply);
    EXPECT_TRUE(json::write_compact(value).starts_with(R"({"count":2,"file_name":"SP5ABC-P.cbr","path":")" + path));
    // Without a path nothing is saved, and the JSON keeps the key with null instead of dropping
    // it.
    EXPECT_EQ(json::to_value(cabrillo_log(current_, "TEST-CW", "2024-06-03T12:00:00Z", {}, std::nullopt, {}))
                  .find("path")
                  ->is_null(),
              true);
}

TEST_F(CabrilloLog, Failures) {
    // The language stays set for the calls that follow: 1 gives the English messages and 0, set
    // further down, the Polish ones.
    set_message_language(1);
    // 12:07 is inside the session but is not its start, so it is refused just like an unknown
    // contest.
    EXPECT_EQ(error_of([&] { cabrillo_log(current_, "TEST-CW", "2024-06-01T12:07:00Z", {}, std::nullopt, {}); }),
              "No contacts from this contest.");
    EXPECT_EQ(error_of([&] { cabrillo_log(current_, "OTHER", "2024-06-01T12:05:00Z", {}, std::nullopt, {}); }),
              "No contacts from this contest.");
    // The directory "missing" does not exist and is not created, so saving fails. Only the start
    // of the message is compared; what follows the path is left open.
    const std::string path = (dir_ / "missing" / "log.cbr").string();
    const std::string text =
        full_error_of([&] { cabrillo_log(current_, "TEST-CW", "2024-06-01T12:05:00Z", {}, path, {}); });
    EXPECT_TRUE(text.starts_with("cannot save the file " + path + ": ")) << text;
    set_message_language(0);
    EXPECT_EQ(error_of([&] { cabrillo_log(current_, "x", "y", {}, std::nullopt, {}); }),
              "Brak łączności z tych zawodów.");
}

TEST(CabrilloOptionsJson, Reading) {
    const CabrilloOptions defaults;
    EXPECT_EQ(json::from_text<CabrilloOptions>("{}"), defaults);
    // An empty array is accepted like an empty object; fields that are not given keep their
    // defaults.
    EXPECT_EQ(json::from_text<CabrilloOptions>("[]"), defaults);
    const auto o = json::from_text<CabrilloOptions>(R"({"category_operator":"MULTI-OP","pad":3,"spaced":true})");
    EXPECT_EQ(o.category_operator, "MULTI-OP");
    EXPECT_EQ(o.pad, 3);
    EXPECT_TRUE(o.spaced);
    // An array fills the fields by position, and category_operator is the second, so reordering
    // the fields changes what such input means.
    EXPECT_EQ(json::from_text<CabrilloOptions>(R"(["c","op"])").category_operator, "op");
    // pad must fit in a u8, so 255 is the largest value. Column 10 is the last digit of 256, so
    // the position points to the end of the value.
    EXPECT_EQ(error_of([] { json::from_text<CabrilloOptions>(R"({"pad":256})"); }),
              "invalid value: integer `256`, expected u8 at line 1 column 10");
    // null is an error and does not stand for a missing field.
    EXPECT_EQ(error_of([] { json::from_text<CabrilloOptions>(R"({"name":null})"); }),
              "invalid type: null, expected a string at line 1 column 12");
    EXPECT_EQ(error_of([] { json::from_text<CabrilloOptions>("7"); }),
              "invalid type: integer `7`, expected struct Options at line 1 column 1");
    // An unknown key is refused rather than ignored, so a misspelt option cannot pass unnoticed.
    // Only the start of the list of names is compared.
    EXPECT_TRUE(error_of([] {
                    json::from_text<CabrilloOptions>(R"({"mode":"x"})");
                }).starts_with("unknown field `mode`, expected one of `category`, `category_operator`"));
}

}  // namespace
}  // namespace korvale::cabrillo

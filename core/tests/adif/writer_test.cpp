/*
 * Checks the text that the ADIF writer produces, by comparing it with expected output spelled out
 * byte for byte. Most tests take the base contact from contact(), change a few members and write
 * it, either alone or as part of a whole export with its header. The reference tests go through
 * reference_fields(), which cuts off the part that is the same for every base contact, so a case
 * states only what its references and extra fields add. The number in each tag is the byte length
 * of its value, so a changed test value needs its number changed too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adif/record.hpp"
#include "adif/writer.hpp"

namespace korvale::adif {
namespace {

using model::Qso;
using model::Reference;
using model::Side;

// The fixed text in reference_fields() repeats these values with their lengths, so the two must
// change together.
Qso contact() {
    Qso q;
    q.station_callsign = "SP5ABC";
    q.call = "N0CALL";
    q.operator_ = "SP5ABC";
    q.start_utc = "2024-05-01T12:34:56Z";
    q.band = "20m";
    q.mode = "CW";
    return q;
}

// The fields written after the fixed part of a contact, up to <EOR>.
std::string reference_fields(const Qso& q, std::optional<std::string_view> preferred = std::nullopt) {
    // Takes over only the references and extra fields, so nothing else set on q can shift the
    // fixed part that is cut off below.
    Qso bare = contact();
    bare.references = q.references;
    bare.fields = q.fields;
    std::string out;
    write_adif_record(out, bare, preferred);
    const std::string fixed =
        "<CALL:6>N0CALL<STATION_CALLSIGN:6>SP5ABC<OPERATOR:6>SP5ABC<QSO_DATE:8>20240501<TIME_ON:6>123456"
        "<BAND:3>20m<MODE:2>CW";
    EXPECT_TRUE(out.starts_with(fixed)) << out;
    EXPECT_TRUE(out.ends_with("<EOR>\n")) << out;
    // The 6 is the length of "<EOR>" with its newline.
    return out.substr(fixed.size(), out.size() - fixed.size() - 6);
}

TEST(AdifWriter, FrequencyInMegahertz) {
    // Hertz divided by a million, with trailing zeros and a bare point dropped: 14'074'000 gives
    // 14.074 and 7'000'000 gives 7. The last case is the greatest 64-bit value; its 20 digits are
    // more than a double can hold, so a detour through floating point would fail here.
    const std::vector<std::pair<std::uint64_t, std::string>> cases{
        {7'000'000, "7"},          {14'074'000, "14.074"},
        {144'300'000, "144.3"},    {10'489'540'000, "10489.54"},
        {1, "0.000001"},           {999'999, "0.999999"},
        {14'000'001, "14.000001"}, {18'446'744'073'709'551'615ULL, "18446744073709.551615"},
    };
    for (const auto& [hz, text] : cases) EXPECT_EQ(adif_freq_mhz(hz), text) << hz;
}

TEST(AdifWriter, GridForm) {
    // Surrounding blanks go, the first four characters turn to capitals and the rest to small
    // letters.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"jo91AB", "JO91ab"}, {"JO91AB12CD", "JO91ab12cd"}, {" ko02mb ", "KO02mb"}, {"jo91", "JO91"}, {"", ""},
        {"ł091AB", "ł091ab"},  // positions count characters, only ASCII letters change
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(grid_form(in), out) << in;
}

TEST(AdifWriter, HeaderAloneWithoutContacts) {
    EXPECT_EQ(write_adif({}, "20240501 123456"),
              "ADIF export from Korvale\n"
              "<ADIF_VER:5>3.1.5<PROGRAMID:7>Korvale<CREATED_TIMESTAMP:15>20240501 123456<EOH>\n");
}

TEST(AdifWriter, OneContactInFieldOrder) {
    Qso q = contact();
    q.end_utc = "2024-05-01T12:40:00Z";
    q.submode = "";
    q.frequency_hz = 14'025'000;
    q.rst_sent = "599";
    q.rst_rcvd = "579";
    q.gridsquare = "jo91ab";
    q.my_gridsquare = "KO02MB";
    q.comment = "a\nb";
    // Extra fields live in a map and come out sorted by name, so APP_X is written before NAME
    // although it is listed second. The empty submode set above leaves no tag at all.
    q.fields = {{"NAME", "Łódź"}, {"APP_X", "1"}};
    const std::vector<Qso> log{q};
    EXPECT_EQ(write_adif(log, "20240501 123456"),
              "ADIF export from Korvale\n"
              "<ADIF_VER:5>3.1.5<PROGRAMID:7>Korvale<CREATED_TIMESTAMP:15>20240501 123456<EOH>\n"
              "<CALL:6>N0CALL<STATION_CALLSIGN:6>SP5ABC<OPERATOR:6>SP5ABC<QSO_DATE:8>20240501<TIME_ON:6>123456"
              "<QSO_DATE_OFF:8>20240501<TIME_OFF:6>124000<BAND:3>20m<MODE:2>CW<FREQ:6>14.025<RST_SENT:3>599"
              "<RST_RCVD:3>579<GRIDSQUARE:6>JO91ab<MY_GRIDSQUARE:6>KO02mb<COMMENT:3>a\nb<APP_X:1>1<NAME:7>Łódź<EOR>\n");
}

TEST(AdifWriter, ShortTimesLeaveDateAndTimeOut) {
    Qso q = contact();
    q.start_utc = "2024-05-01T12:3";  // ten bytes of date, no whole time
    q.end_utc = "2024-05";
    std::string out;
    write_adif_record(out, q, std::nullopt);
    // BAND directly after the date shows that no time field was written between them.
    EXPECT_NE(out.find("<QSO_DATE:8>20240501<BAND"), std::string::npos) << out;
    EXPECT_EQ(out.find("TIME_ON"), std::string::npos);
    EXPECT_EQ(out.find("_OFF"), std::string::npos);
    // A cut that would split a character writes nothing either.
    q.start_utc = "2024-05-0\xC5\x81T12:34:56Z";
    // The first record in out holds a QSO_DATE, so the search below needs an empty buffer. In the
    // new start time the tenth byte is the first half of a two-byte character, which is where a
    // ten-byte date would end.
    out.clear();
    write_adif_record(out, q, std::nullopt);
    EXPECT_EQ(out.find("QSO_DATE"), std::string::npos) << out;
}

struct ReferenceCase {
    const char* what;
    std::vector<Reference> references;
    std::map<std::string, std::string> fields;
    std::optional<std::string_view> preferred;
    std::string written;
};

// Expected texts put SIG and MY_SIG first, then the other reference fields by name, then the extra
// fields. In the WCA case the first remote reference, I-001, takes SIG_INFO and the second, I-003,
// falls to WCA_REF, while the local I-002 fills MY_SIG_INFO independently. A program chosen by
// name joins all its references instead, as in "A,B".
TEST(AdifWriter, ProgramReferences) {
    const std::vector<ReferenceCase> cases{
        {"the same POTA code twice",
         {{"POTA", "SP-0001", Side::local}, {"POTA", "sp-0001 ", Side::local}},
         {},
         std::nullopt,
         "<MY_SIG:4>POTA<MY_POTA_REF:7>SP-0001<MY_SIG_INFO:7>SP-0001"},
        {"first non-dedicated program takes the pair",
         {{"GMA", "X", Side::local}, {"BOTA", "Z", Side::local}},
         {},
         std::nullopt,
         "<MY_SIG:3>GMA<MY_BOTA_REF:1>Z<MY_SIG_INFO:1>X"},
        {"SOTA alone has its own field only",
         {{"SOTA", "SP/BZ-001", Side::local}},
         {},
         std::nullopt,
         "<MY_SOTA_REF:9>SP/BZ-001"},
        {"national flora and fauna and islands",
         {{"SPFF", "SPFF-0123", Side::remote}, {"IOTA", "EU-024", Side::remote}},
         {},
         std::nullopt,
         "<IOTA:6>EU-024<WWFF_REF:9>SPFF-0123"},
        {"the preferred program wins over position",
         {{"GMA", "G/AB-001", Side::local}, {"POTA", "SP-0001", Side::local}},
         {},
         "pota",
         "<MY_SIG:4>POTA<MY_GMA_REF:8>G/AB-001<MY_POTA_REF:7>SP-0001<MY_SIG_INFO:7>SP-0001"},
        {"a preferred program the contact lacks falls back",
         {{"GMA", "X", Side::remote}},
         {},
         "SOTA",
         "<SIG:3>GMA<SIG_INFO:1>X"},
        {"an extra MY_SIG keeps the pair out",
         {{"SOTA", "SP/BZ-001", Side::local}},
         {{"MY_SIG", "XYZ"}},
         std::nullopt,
         "<MY_SOTA_REF:9>SP/BZ-001<MY_SIG:3>XYZ"},
        {"an extra field of a written name is not written twice",
         {{"POTA", "SP-0002", Side::remote}},
         {{"POTA_REF", "K-1"}, {"NAME", "Jan"}},
         std::nullopt,
         "<SIG:4>POTA<POTA_REF:7>SP-0002<SIG_INFO:7>SP-0002<NAME:3>Jan"},
        {"an extra SIG gives way to a reference that takes the pair",
         {{"GMA", "X", Side::remote}},
         {{"SIG", "WWFF"}},
         std::nullopt,
         "<SIG:3>GMA<SIG_INFO:1>X"},
        {"each side chooses on its own",
         {{"WCA", "I-001", Side::remote}, {"WCA", "I-002", Side::local}, {"WCA", "I-003", Side::remote}},
         {},
         std::nullopt,
         "<SIG:3>WCA<MY_SIG:3>WCA<MY_SIG_INFO:5>I-002<SIG_INFO:5>I-001<WCA_REF:5>I-003"},
        {"by name, every reference of the program is chosen",
         {{"GMA", "A", Side::local}, {"gma", "B", Side::local}},
         {},
         "GMA",
         "<MY_SIG:3>GMA<MY_SIG_INFO:3>A,B"},
        {"IOTA or a national FF program is never preferred",
         {{"SPFF", "SPFF-0001", Side::local}},
         {},
         "spff",
         "<MY_WWFF_REF:9>SPFF-0001"},
    };
    for (const ReferenceCase& c : cases) {
        Qso q = contact();
        q.references = c.references;
        q.fields = c.fields;
        EXPECT_EQ(reference_fields(q, c.preferred), c.written) << c.what;
    }
}

// A choice is either one reference by its index or a whole program by its name. SOTA at index 0
// does not take the pair unasked, so the local side gets index 1, GMA; asking for "sota" chooses
// it by name, in capitals. An extra SIG_INFO blocks the remote side, which then has the default
// choice.
TEST(AdifWriter, ReferenceChoice) {
    Qso q = contact();
    q.references = {{"SOTA", "A", Side::local}, {"GMA", "B", Side::local}, {"POTA", "C", Side::remote}};
    EXPECT_EQ(adif_references(q, Side::local, std::nullopt), (SigChoice{SigChoice::Kind::position, 1, {}}));
    EXPECT_EQ(adif_references(q, Side::remote, std::nullopt), (SigChoice{SigChoice::Kind::name, 0, "POTA"}));
    EXPECT_EQ(adif_references(q, Side::local, "sota"), (SigChoice{SigChoice::Kind::name, 0, "SOTA"}));
    q.fields["SIG_INFO"] = "x";
    EXPECT_EQ(adif_references(q, Side::remote, std::nullopt), SigChoice{});
}

TEST(AdifWriter, FieldLengthCountsBytes) {
    std::string out;
    adif_field(out, "QTH", "Łódź");
    // An empty value adds nothing, not even a tag of length 0.
    adif_field(out, "EMPTY", "");
    EXPECT_EQ(out, "<QTH:7>Łódź");
}

TEST(AdifWriter, CreatedTimestampIsTheUtcMomentWithoutSeparators) {
    EXPECT_EQ(adif_created_text(UtcTime{1'714'566'896, 0}), "20240501 123456");
    // The fraction of a second is cut off, not rounded up to 000001.
    EXPECT_EQ(adif_created_text(UtcTime{0, 999'999'999}), "19700101 000000");
}

}  // namespace
}  // namespace korvale::adif

// What goes up to eQSL (records, file, multipart form, inbox query) and how
// its answer page is read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/messages.hpp"
#include "eqsl/service.hpp"
#include "eqsl/upload.hpp"
#include "support/english.hpp"
#include "support/error_of.hpp"

namespace korvale::eqsl {
namespace {

using testing_support::error_of;

using testing::English;

// The base contact for the record cases. The locator and the comment are filled in on purpose:
// neither may turn up in an encoded record.
model::Qso contact() {
    model::Qso q;
    q.station_callsign = "SP5ABC";
    q.call = "DL1XYZ";
    q.operator_ = "SP5ABC";
    q.start_utc = "2024-05-01T10:02:03Z";
    q.band = "20m";
    q.mode = "SSB";
    q.rst_sent = "59";
    q.rst_rcvd = "57";
    q.gridsquare = "JO62";
    q.comment = "not for eQSL";
    return q;
}

// Each record is compared as a whole, so an extra field, a missing one or a changed order fails
// the case.
TEST(EqslRecord, CarriesOnlyTheCardFieldsInTheirOrder) {
    struct Case {
        const char* name;
        std::function<void(model::Qso&)> edit;
        const char* nickname;
        const char* record;
    };
    // The short start has its full ten-byte date but breaks off inside the minutes, so only the
    // time is lost. In the next case the first two-byte letter covers bytes 9 and 10, across the
    // end of the date, and the second covers bytes 18 and 19, across the end of the seconds.
    // Neither part can be cut out whole, so both fields are left out.
    const std::vector<Case> cases = {
        {"plain", [](model::Qso&) {}, "",
         "<CALL:6>DL1XYZ<QSO_DATE:8>20240501<TIME_ON:6>100203<BAND:3>20m<MODE:3>SSB<RST_SENT:2>59<RST_RCVD:2>57<EOR>\n"},
        {"everything",
         [](model::Qso& q) {
             q.submode = "USB";
             // The frequency is stored in hertz and sent in megahertz without trailing zeros:
             // 14074000 becomes 14.074, six characters.
             q.frequency_hz = 14074000;
             q.fields["PROP_MODE"] = "SAT";
             q.fields["SAT_NAME"] = "QO-100";
             q.fields["SAT_MODE"] = "SX";
             // Set like the satellite fields above, but absent from the expected record: an entry
             // in the fields map does not go up just because it is there.
             q.fields["MY_GRIDSQUARE"] = "KO02";
         },
         "Home QTH",
         "<CALL:6>DL1XYZ<QSO_DATE:8>20240501<TIME_ON:6>100203<BAND:3>20m<MODE:3>SSB<SUBMODE:3>USB<FREQ:6>14.074"
         "<RST_SENT:2>59<RST_RCVD:2>57<PROP_MODE:3>SAT<SAT_NAME:6>QO-100<SAT_MODE:2>SX"
         "<APP_EQSL_QTH_NICKNAME:8>Home QTH<EOR>\n"},
        {"a listener's report has no RST_RCVD", [](model::Qso& q) { q.fields["SWL"] = "y"; }, "",
         "<CALL:6>DL1XYZ<QSO_DATE:8>20240501<TIME_ON:6>100203<BAND:3>20m<MODE:3>SSB<RST_SENT:2>59<EOR>\n"},
        {"SWL other than a lone Y keeps it", [](model::Qso& q) { q.fields["SWL"] = "YES"; }, "",
         "<CALL:6>DL1XYZ<QSO_DATE:8>20240501<TIME_ON:6>100203<BAND:3>20m<MODE:3>SSB<RST_SENT:2>59<RST_RCVD:2>57<EOR>\n"},
        {"a 15-byte start has a date and no time", [](model::Qso& q) { q.start_utc = "2024-05-01T10:0"; }, "",
         "<CALL:6>DL1XYZ<QSO_DATE:8>20240501<BAND:3>20m<MODE:3>SSB<RST_SENT:2>59<RST_RCVD:2>57<EOR>\n"},
        {"a start cut inside a character has neither",
         [](model::Qso& q) { q.start_utc = "2024-05-0\xC3\xB3T10:00:\xC3\xB3Z"; }, "",
         "<CALL:6>DL1XYZ<BAND:3>20m<MODE:3>SSB<RST_SENT:2>59<RST_RCVD:2>57<EOR>\n"},
        {"lengths count bytes", [](model::Qso& q) { q.call = "SP5ŁĄ"; }, "Łódź",
         "<CALL:7>SP5ŁĄ<QSO_DATE:8>20240501<TIME_ON:6>100203<BAND:3>20m<MODE:3>SSB<RST_SENT:2>59<RST_RCVD:2>57"
         "<APP_EQSL_QTH_NICKNAME:7>Łódź<EOR>\n"},
    };
    // Every case edits a fresh contact, so one case cannot affect the next.
    for (const Case& c : cases) {
        model::Qso q = contact();
        c.edit(q);
        // In the last case the letters outside ASCII take two bytes each: SP5ŁĄ is 3 + 4 = 7 and
        // Łódź is 6 + 1 = 7, although they show five and four characters.
        EXPECT_EQ(eqsl_encode_record(q, c.nickname), c.record) << c.name;
    }
    // The file is a line of text, a header closed by <EOH>, and then the records in the given
    // order. They already end in a line break, so nothing is put between them.
    const std::vector<std::string> records = {"<CALL:1>A<EOR>\n", "<CALL:1>B<EOR>\n"};
    EXPECT_EQ(eqsl_encode_upload(records),
              "korvale eQSL upload\n<PROGRAMID:7>korvale<EOH>\n<CALL:1>A<EOR>\n<CALL:1>B<EOR>\n");
}

// The fixture switches the messages to English, which the expected error texts below rely on.
TEST_F(English, UploadReplyLines) {
    struct Case {
        const char* reply;
        UploadReply read;
    };
    // The expected values are the refusals, the added count, the duplicates, the result line and
    // the other warnings. Of "3 out of 4 records added, 12 in all" only the first number counts. A
    // warning that speaks of a duplicate raises the duplicate count even when it also says "Bad
    // record", so it is no refusal. Upper and lower case make no difference, and spaces around a
    // line are dropped.
    const std::vector<Case> cases = {
        {"<HTML><BODY><CENTER>RESULT: 3 out of 4 records added, 12 in all</CENTER><BR>Ignored</BODY></HTML>",
         {{}, 3, 0, "RESULT: 3 out of 4 records added, 12 in all", {}}},
        {"Result: 2 out of 2\nWarning: Y=2024 N0CALL 20M CW Bad record: Duplicate\nwarning: duplicate QSO\n",
         {{}, 2, 2, "Result: 2 out of 2", {}}},
        {"Result: 0 out of 1<br/>  Bad record: Invalid BAND  \r\n<br>Bad Record: second<BR>Warning: just so",
         {{"Bad record: Invalid BAND", "Bad Record: second"}, 0, 0, "Result: 0 out of 1", {"Warning: just so"}}},
        // A later result line overrides; a run past 64 bits is skipped; a stray ">" goes.
        {"Result: 1\nResult: 99999999999999999999999 then 7 > 3\n",
         {{}, 7, 0, "Result: 99999999999999999999999 then 7  3", {}}},
        // An unclosed tag takes the rest of the text with it.
        {"Result: 5<BR>Note <b\nBad record: cut", {{}, 5, 0, "Result: 5", {}}},
        {"Result: 0 out of 2<BR>Warning: Y=2024 N0CALL 20M CW Date out of range<BR>WARNING: second",
         {{}, 0, 0, "Result: 0 out of 2", {"Warning: Y=2024 N0CALL 20M CW Date out of range", "WARNING: second"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(eqsl_parse_upload_reply(c.reply), c.read) << c.reply;

    const std::string not_understood =
        "eQSL answered with something korvale does not understand. Nothing was marked as sent.";
    const std::string login =
        "eQSL did not accept the user name or password. Check them in Settings → Confirmations → eQSL.";
    // These answers must throw instead of returning counts. Without a result line that holds a
    // number the page is not understood, even if it has a warning. An error line wins over result
    // lines before and after it, and one that mentions the user or password becomes the login
    // message.
    const std::vector<std::pair<const char*, std::string>> failures = {
        {"", not_understood},
        {"<HTML>Result: no number here</HTML>", not_understood},
        {"Result:", not_understood},
        {"Warning: Duplicate", not_understood},
        {"ERROR: No match on eQSL_User/eQSL_Pswd for date range", login},
        {"Result: 1\nerror: the Password was wrong\nResult: 2", login},
        {"<BR> Error: Invalid file format <BR>Result: 4", "eQSL: Error: Invalid file format"},
        {"error", "eQSL: error"},
    };
    for (const auto& [reply, message] : failures)
        EXPECT_EQ(error_of([&] { eqsl_parse_upload_reply(reply); }), message) << reply;
    // Taken, held already, or neither: only a count that covers every
    // contact sent, with nothing refused, accounts for them all.
    const auto counted = [](std::uint64_t added, std::uint64_t duplicates, std::vector<std::string> rejected = {}) {
        // Sets only the three values that the cases below vary and leaves the rest of the reply
        // empty.
        UploadReply r;
        r.added = added;
        r.duplicates = duplicates;
        r.rejected = std::move(rejected);
        return r;
    };
    // The largest 64-bit number, for the overflow cases. Added plainly, 1 + most wraps round to 0,
    // which would look like fewer than the 5 sent. The expected answer is still true, so the sum
    // must not be allowed to wrap.
    constexpr std::uint64_t most = 18446744073709551615u;
    // Three added, or two added and one duplicate, cover three sent. A refusal makes the answer
    // false even when the count is full, and with nothing sent a count of zero is enough.
    const struct {
        UploadReply reply;
        std::size_t sent;
        bool all;
    } counts[] = {
        {counted(3, 0), 3, true},
        {counted(2, 1), 3, true},
        {counted(0, 0), 3, false},
        {counted(2, 0), 3, false},
        {counted(3, 0, {"Bad record: x"}), 3, false},
        {counted(0, 0), 0, true},
        {counted(most, most), 5, true},
        {counted(1, most), 5, true},
    };
    for (const auto& c : counts)
        EXPECT_EQ(accounts_for(c.reply, c.sent), c.all) << c.reply.added << "+" << c.reply.duplicates << "/" << c.sent;
    // "errors" that do not open the line are just other lines.
    EXPECT_EQ(eqsl_parse_upload_reply("Result: 1\nNo errors, password fine").added, 1u);
}

// The boundary separates the parts of the body, so two requests must not share one, and each line
// break must be exactly CR LF.
TEST(EqslWire, MultipartBodyIsByteExactWithAFreshBoundary) {
    const std::string a = eqsl_multipart_boundary(), b = eqsl_multipart_boundary();
    EXPECT_NE(a, b);
    // Eight characters of "korvale-" and 32 hex digits make 40.
    ASSERT_EQ(a.size(), 40u);
    EXPECT_TRUE(a.starts_with("korvale-"));
    // The search starts at index 8, behind the prefix, whose letters are not all hex digits.
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef", 8), std::string::npos);

    // Values go into the form as they are: the leading space, the ampersand and the quote in the
    // password stay unescaped, unlike in the inbox address. The file is the last part, and the
    // closing boundary carries two more dashes.
    EXPECT_EQ(eqsl_upload_body("korvale-b", "SP5ABC", " p&ss\"", "ADIF"),
              "--korvale-b\r\nContent-Disposition: form-data; name=\"EQSL_USER\"\r\n\r\nSP5ABC\r\n"
              "--korvale-b\r\nContent-Disposition: form-data; name=\"EQSL_PSWD\"\r\n\r\n p&ss\"\r\n"
              "--korvale-b\r\nContent-Disposition: form-data; name=\"Filename\"; filename=\"korvale.adi\"\r\n"
              "Content-Type: text/plain\r\n\r\nADIF\r\n--korvale-b--\r\n");
    // An empty file still sends its part.
    EXPECT_TRUE(eqsl_upload_body("x", "U", "P", "").ends_with("Content-Type: text/plain\r\n\r\n\r\n--x--\r\n"));
}

TEST(EqslWire, InboxQueryIsFormEncoded) {
    // In form encoding a space becomes a plus sign, so a real plus must become %2B to stay
    // distinct. The characters * - . _ stay, while ~ is escaped. An empty nickname leaves out its
    // parameter altogether.
    EXPECT_EQ(eqsl_inbox_address("https://h", "SP5ABC", "a&b/c~d e*-._+", ""),
              "https://h/qslcard/DownloadInBox.cfm?UserName=SP5ABC&Password=a%26b%2Fc%7Ed+e*-._%2B&HamOnly=1");
    // The ł is escaped byte by byte: its two UTF-8 bytes give %C5%82.
    EXPECT_EQ(eqsl_inbox_address("https://h", "SP5ABC", "p", "My QTH ł"),
              "https://h/qslcard/DownloadInBox.cfm?UserName=SP5ABC&Password=p&HamOnly=1&QTHNickname=My+QTH+%C5%82");
}

}  // namespace
}  // namespace korvale::eqsl

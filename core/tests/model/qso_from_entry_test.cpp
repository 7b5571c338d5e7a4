/*
 * Turns station settings and a typed entry into a contact with qso_from_entry and checks how the
 * two are merged, cleaned and refused. Tests start from one valid station and one valid entry,
 * change what they are about, and pass a fixed time so that results can be compared exactly. The
 * last test takes parse_reference_input alone, which reads a typed reference with the help of the
 * station's own references. The message language is a global setting, so the error test sets it
 * before comparing texts.
 */
#include "model/qso_from_entry.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/messages.hpp"

namespace korvale::model {
namespace {

// Becomes the contact's start when the entry brings none of its own.
constexpr const char* kNow = "2024-05-01T10:00:00Z";

// Untidy on purpose, with spaces and lower case, so that successful conversions prove the
// cleaning. No submode is set here; the USB expected below is worked out by the conversion.
Operating station() {
    Operating op;
    op.station_callsign = " sp5abc ";
    op.band = "20m";
    op.mode = "SSB";
    op.frequency_hz = 14'200'000;
    op.my_gridsquare = "ko02md";
    return op;
}

// The call alone is enough for a valid entry, which lets a test break one thing at a time.
Entry typed(std::string call = "dl1xyz") {
    Entry e;
    e.call = std::move(call);
    return e;
}

TEST(QsoFromEntry, StationFieldsFromSettings) {
    Operating op = station();
    // The entry below also carries TX_PWR, with "5". The station's value wins, trimmed to "100".
    op.tx_pwr = " 100 ";
    // A list split by semicolons: the contact gets its first rig, IC-7300.
    op.my_rig = "IC-7300; FT-991";
    op.my_antenna = "Dipole, Vertical";
    // With this flag set the antenna text goes through whole, comma included.
    op.antenna_custom = true;
    op.my_city = "Warszawa";
    op.references = {{"POTA", "SP-0001", Side::local}};
    Entry e = typed();
    e.rst_sent = " 59 ";
    e.gridsquare = " jo90ab ";
    e.name = " Hans ";
    e.comment = " as typed ";
    // Three fates for extra fields: TX_PWR is overridden by the station, NOTES is trimmed, and
    // EMPTY is dropped because nothing is left after trimming.
    e.fields = {{"TX_PWR", "5"}, {"NOTES", " hello "}, {"EMPTY", "  "}};
    const auto q = qso_from_entry(op, e, kNow);
    ASSERT_TRUE(q.has_value()) << q.error().message();
    EXPECT_EQ(q->station_callsign, "SP5ABC");
    // The station sets no operator, so its cleaned callsign is used for both.
    EXPECT_EQ(q->operator_, "SP5ABC");
    EXPECT_EQ(q->call, "DL1XYZ");
    EXPECT_EQ(q->start_utc, kNow);
    EXPECT_EQ(q->submode, "USB");
    EXPECT_EQ(q->frequency_hz, 14'200'000u);
    EXPECT_EQ(q->rst_sent, "59");
    // Locators get a mixed case: letters of the first pair go up and those of the third pair go
    // down, so " jo90ab " becomes "JO90ab".
    EXPECT_EQ(q->gridsquare, "JO90ab");
    EXPECT_EQ(q->my_gridsquare, "KO02md");
    // The comment is the exception to trimming and keeps its outer spaces.
    EXPECT_EQ(q->comment, " as typed ");
    // The whole map is compared, so a stray key such as EMPTY would fail the test.
    EXPECT_EQ(q->fields, (std::map<std::string, std::string>{{"MY_ANTENNA", "Dipole, Vertical"},
                                                             {"MY_CITY", "Warszawa"},
                                                             {"MY_RIG", "IC-7300"},
                                                             {"NAME", "Hans"},
                                                             {"NOTES", "hello"},
                                                             {"TX_PWR", "100"}}));
    EXPECT_EQ(q->references, op.references);
}

TEST(QsoFromEntry, ModeContestAndReferences) {
    Operating op = station();
    op.operator_ = "sp5xyz";
    op.contest_id = "SP-DX";
    op.serial = 7;
    // The lower-case program stays as it is in this reference, yet is put in upper case when lent
    // to the typed one.
    op.references = {{"pota", "SP-0001", Side::local}};
    Entry e = typed();
    // The entry's mode replaces the station's SSB, and the submode must come out empty: USB would
    // not fit FT8.
    e.mode = "ft8";
    e.exchange_received = " 015 ";
    e.start_utc = "2024-05-01T09:00:00Z";
    // There is no colon, so the program comes from the station's first reference: "pota" gives
    // POTA with code DL-0002.
    e.their_reference = "DL-0002";
    e.remote_references = {{"SOTA", "DL/AM-001", Side::remote}};
    const auto q = qso_from_entry(op, e, kNow);
    ASSERT_TRUE(q.has_value()) << q.error().message();
    EXPECT_EQ(q->operator_, "SP5XYZ");
    EXPECT_EQ(q->mode, "FT8");
    EXPECT_EQ(q->submode, "");
    EXPECT_EQ(q->start_utc, "2024-05-01T09:00:00Z");
    EXPECT_EQ(q->fields.at("CONTEST_ID"), "SP-DX");
    EXPECT_EQ(q->fields.at("STX"), "7");
    EXPECT_EQ(q->fields.at("SRX_STRING"), "015");
    // sorted into canonical order after the typed reference took the first program
    EXPECT_EQ(q->references, (std::vector<Reference>{{"POTA", "DL-0002", Side::remote},
                                                     {"SOTA", "DL/AM-001", Side::remote},
                                                     {"pota", "SP-0001", Side::local}}));
}

TEST(QsoFromEntry, Errors) {
    set_message_language(1);
    Entry many = typed();
    // These 33 are also duplicates of one another, but the count is what gets reported.
    many.remote_references.assign(33, Reference{"P", "1", Side::remote});
    Entry local = typed();
    local.remote_references = {{"P", "1", Side::local}};
    Entry bad_ref = typed();
    // A program with nothing after the colon is refused, not taken as a code.
    bad_ref.their_reference = "PGA:";
    Entry no_call = typed("");
    Operating no_band = station();
    no_band.band.clear();
    Entry empty_mode = typed();
    // An empty mode differs from one left unset: it does not fall back to the station's SSB but
    // fails as invalid.
    empty_mode.mode = "";
    const std::vector<std::pair<std::pair<Operating, Entry>, std::string>> cases{
        {{station(), many}, "too many remote references"},
        {{station(), local}, "expected remote reference"},
        {{station(), bad_ref}, "enter the reference as CODE or PROGRAM:CODE, e.g. PGA:WA01"},
        {{station(), no_call}, "callsigns must be uppercase ASCII, digits or / (1..32 characters)"},
        {{no_band, typed()}, "invalid band"},
        {{station(), empty_mode}, "invalid mode"},
    };
    for (const auto& [input, message] : cases) {
        const auto q = qso_from_entry(input.first, input.second, kNow);
        ASSERT_FALSE(q.has_value()) << message;
        EXPECT_EQ(q.error().message(), message);
    }
    // Language 0 gives Polish and 1 English. The conversion is run again so that the error is made
    // and read under the new setting.
    set_message_language(0);
    const auto polish = qso_from_entry(station(), bad_ref, kNow);
    ASSERT_FALSE(polish.has_value());
    EXPECT_EQ(polish.error().message(), "wpisz referencję jako KOD albo PROGRAM:KOD, np. PGA:WA01");
}

TEST(ParseReferenceInput, Forms) {
    Operating op;
    // Blank input is no error: the call succeeds and holds no reference.
    EXPECT_EQ(parse_reference_input(op, "   ").value(), std::nullopt);
    // With no station reference to borrow from, the program is SIG. The code keeps its case.
    EXPECT_EQ(parse_reference_input(op, " wa01 ").value(), (Reference{"SIG", "wa01", Side::remote}));
    EXPECT_EQ(parse_reference_input(op, " pga : wa01 ").value(), (Reference{"PGA", "wa01", Side::remote}));
    // Only the first colon splits, so the code may contain more of them.
    EXPECT_EQ(parse_reference_input(op, "a:b:c").value(), (Reference{"A", "b:c", Side::remote}));
    op.references = {{"pota", "SP-1", Side::local}};
    EXPECT_EQ(parse_reference_input(op, "SP-2").value(), (Reference{"POTA", "SP-2", Side::remote}));
    EXPECT_FALSE(parse_reference_input(op, ":x").has_value());
    EXPECT_FALSE(parse_reference_input(op, std::string(129, 'c')).has_value());
}

}  // namespace
}  // namespace korvale::model

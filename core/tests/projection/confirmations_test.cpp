/*
 * Stores confirmation records, reads them back and checks which one stands for each contact and
 * channel, then checks how field names map to channels and how match keys are built and compared.
 * Two readers work on the same rows: qso_confirmations also gives the digests behind a winner,
 * while current_records is checked for the winners alone, and the two must agree. Both results are
 * printed as lines of text, so a case compares one string. A record named in the replaces list of
 * a record that was read is hidden; the rest are ranked, and the last in rank wins.
 */
#include "projection/confirmations.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "store/rows.hpp"
#include "support/empty_projection_db.hpp"
#include "support/error_of.hpp"

namespace korvale::projection {
namespace {

using korvale::testing_support::error_of;
using model::Confirmation;

// The ids are in ascending order, q1 before q2 and device A before device B, so the expected order
// and the ties can be read off the names.
const Uuid kQso1 = *parse_uuid("11111111-1111-4111-8111-111111111111");
const Uuid kQso2 = *parse_uuid("22222222-2222-4222-8222-222222222222");
const Uuid kDeviceA = *parse_uuid("aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa");
const Uuid kDeviceB = *parse_uuid("bbbbbbbb-bbbb-4bbb-8bbb-bbbbbbbbbbbb");

// One row to insert, with the arguments of insert_confirmation in the same order.
struct Row {
    std::string digest;
    Uuid qso;
    std::string timestamp;
    Uuid device;
    Confirmation record;
};

// A one-field record without a match key. The digests in replaces are those it hides.
Confirmation lotw(std::string value, std::vector<std::string> replaces = {}) {
    return {"lotw_rcvd", {{"LOTW_QSL_RCVD", std::move(value)}}, std::move(replaces), std::nullopt};
}

// A record's line: the head given, then " {LOTW_QSL_RCVD=Y} key".
template <class Fields, class Matched>
std::string line(std::string head, const Fields& fields, const Matched& matched) {
    // The fields are printed with nothing between them, so three fields run together as in
    // "QSLRDATE=20240501QSL_RCVD=Y". The function is a template because it serves the results of
    // both readers.
    head += " {";
    for (const auto& [k, v] : fields) head += fmt::format("{}={}", k, v);
    head += "}";
    // The key is printed when there is one, so a missing key and a kept key give different lines.
    if (matched) head += fmt::format(" {}", *matched);
    return head + "\n";
}

std::string name_of(const Uuid& qso) { return qso == kQso1 ? "q1" : qso == kQso2 ? "q2" : qso.to_string(); }

// One line per contact and channel: "q1 lotw_rcvd d2 [d1 d2] {LOTW_QSL_RCVD=Y} key".
std::string render(const ContactConfirmations& all) {
    std::string out;
    // The list in brackets holds the channel's visible records from lowest to highest rank, so the
    // winner is also its last entry.
    for (const auto& [qso, channels] : all)
        for (const auto& [channel, s] : channels)
            out += line(fmt::format("{} {} {} [{}]", name_of(qso), channel, s.digest, fmt::join(s.digests, " ")),
                        s.fields, s.matched);
    return out;
}

// What a whole read lays over the contacts: "q1 lotw_rcvd {LOTW_QSL_RCVD=Y} key".
std::string winners(const ContactConfirmations& all) {
    // The digests are left out so that the lines can be compared with those made from the other
    // reader's result.
    std::string out;
    for (const auto& [qso, channels] : all)
        for (const auto& [channel, s] : channels)
            out += line(fmt::format("{} {}", name_of(qso), channel), s.fields, s.matched);
    return out;
}

// The same lines are made from the second reader, which groups its records by contact in a list
// instead of a map.
std::string winners(const CurrentRecords& all) {
    std::string out;
    for (const CurrentRecords::Contact& contact : all.contacts())
        for (const CurrentRecord& r : contact.channels)
            out += line(fmt::format("{} {}", name_of(contact.id), r.channel), r.fields, r.matched);
    return out;
}

class Confirmations : public testing::ProjectionDatabase {};

TEST_F(Confirmations, ResolvesSupersessionAndTheWinnerPerContactAndChannel) {
    // t1 is the earlier of the two times, and both are written in the same form.
    const std::string t1 = "2024-05-01T10:00:00Z", t2 = "2024-05-02T09:00:00Z";
    // The digests are short made-up texts; nothing here checks that they have the form of a hash.
    struct Case {
        const char* name;
        std::vector<Row> rows;  // inserted in this order
        // Without a contact the whole table is read. With one, the rows of other contacts are not
        // read, so a replacement recorded there hides nothing.
        std::optional<Uuid> contact;
        std::string expected;
    };
    // Rank goes by the instant, then by the timestamp's text, the device and the digest. Text
    // alone would mislead: "10:00:00.5Z" sorts before "10:00:00Z" because "." comes before "Z",
    // yet it is half a second later. In the same way a space sorts before "T", which would put
    // 10:00 ahead of 09:00. In the chain, dC replaces dB and dB replaces dA; dB still hides dA
    // although it is hidden itself, so dC is left alone.
    const Case cases[] = {
        {"later timestamp wins, older listed first",
         {{"d1", kQso1, t2, kDeviceA, lotw("new")}, {"d2", kQso1, t1, kDeviceA, lotw("old")}},
         std::nullopt,
         "q1 lotw_rcvd d1 [d2 d1] {LOTW_QSL_RCVD=new}\n"},
        {"equal timestamps: the greater device wins before the digest counts",
         {{"d9", kQso1, t1, kDeviceA, lotw("a")}, {"d1", kQso1, t1, kDeviceB, lotw("b")}},
         std::nullopt,
         "q1 lotw_rcvd d1 [d9 d1] {LOTW_QSL_RCVD=b}\n"},
        {"equal timestamps and devices: the greater digest wins",
         {{"d2", kQso1, t1, kDeviceA, lotw("2")}, {"d1", kQso1, t1, kDeviceA, lotw("1")}},
         std::nullopt,
         "q1 lotw_rcvd d2 [d1 d2] {LOTW_QSL_RCVD=2}\n"},
        // Received events may write their timestamps in other RFC 3339 forms;
        // as text these would sort against the time they name.
        {"the later instant wins whatever the form of its text",
         {{"dT", kQso1, "2024-05-01T09:00:00.000Z", kDeviceB, lotw("older")},
          {"dS", kQso1, "2024-05-01 10:00:00Z", kDeviceA, lotw("newer")}},
         std::nullopt,
         "q1 lotw_rcvd dS [dT dS] {LOTW_QSL_RCVD=newer}\n"},
        {"a longer fraction is not a later time",
         {{"d1", kQso1, "2024-05-01T10:00:00.5Z", kDeviceA, lotw("later")},
          {"d2", kQso1, "2024-05-01T10:00:00Z", kDeviceB, lotw("earlier")}},
         std::nullopt,
         "q1 lotw_rcvd d1 [d2 d1] {LOTW_QSL_RCVD=later}\n"},
        {"one instant in two texts: the texts decide (\".\" before \"Z\") before the device",
         {{"d1", kQso1, "2024-05-01T10:00:00.000Z", kDeviceB, lotw("a")},
          {"d2", kQso1, "2024-05-01T10:00:00Z", kDeviceA, lotw("b")}},
         std::nullopt,
         "q1 lotw_rcvd d2 [d1 d2] {LOTW_QSL_RCVD=b}\n"},
        {"an unreadable timestamp ranks first",
         {{"d1", kQso1, "yesterday", kDeviceB, lotw("a")}, {"d2", kQso1, "2024-05-01T10:00:00Z", kDeviceA, lotw("b")}},
         std::nullopt,
         "q1 lotw_rcvd d2 [d1 d2] {LOTW_QSL_RCVD=b}\n"},
        {"a replacement on another channel hides the record everywhere",
         {{"dA", kQso1, t2, kDeviceA, lotw("Y")},
          {"dB", kQso1, t1, kDeviceA, {"card_rcvd", {{"QSL_RCVD", "Y"}}, {"dA"}, std::nullopt}}},
         std::nullopt,
         "q1 card_rcvd dB [dB] {QSL_RCVD=Y}\n"},
        {"a record with more texts than it keeps in itself: three fields and two digests replaced",
         {{"dA", kQso1, t1, kDeviceA, {"card_rcvd", {{"QSL_RCVD", "N"}}, {}, std::nullopt}},
          {"dB",
           kQso1,
           t1,
           kDeviceA,
           {"card_rcvd", {{"QSL_RCVD_VIA", "B"}, {"QSL_RCVD", "Y"}, {"QSLRDATE", "20240501"}}, {"dA", "dZ"}, "K"}}},
         std::nullopt,
         "q1 card_rcvd dB [dB] {QSLRDATE=20240501QSL_RCVD=YQSL_RCVD_VIA=B} K\n"},
        {"a chain: replaced digests come from hidden records too",
         {{"dA", kQso1, t1, kDeviceA, lotw("a")},
          {"dB", kQso1, t1, kDeviceA, lotw("b", {"dA"})},
          {"dC", kQso1, t1, kDeviceA, lotw("c", {"dB"})}},
         std::nullopt,
         "q1 lotw_rcvd dC [dC] {LOTW_QSL_RCVD=c}\n"},
        {"a record naming itself hides itself; an emptied contact is absent",
         {{"dS", kQso1, t1, kDeviceA, lotw("Y", {"dS"})}, {"dT", kQso2, t1, kDeviceA, lotw("Y")}},
         std::nullopt,
         "q2 lotw_rcvd dT [dT] {LOTW_QSL_RCVD=Y}\n"},
        {"reading one contact: another contact's replacement is not read",
         {{"d1", kQso1, t1, kDeviceA, lotw("Y")}, {"d2", kQso2, t1, kDeviceA, lotw("Y", {"d1"})}},
         kQso1,
         "q1 lotw_rcvd d1 [d1] {LOTW_QSL_RCVD=Y}\n"},
        {"reading all contacts: it is",
         {{"d1", kQso1, t1, kDeviceA, lotw("Y")}, {"d2", kQso2, t1, kDeviceA, lotw("Y", {"d1"})}},
         std::nullopt,
         "q2 lotw_rcvd d2 [d2] {LOTW_QSL_RCVD=Y}\n"},
        {"contacts and channels in ascending order; the winner's key is kept",
         {{"d1", kQso2, t1, kDeviceA, lotw("Y")},
          {"d2", kQso1, t1, kDeviceA, {"qrz_sent", {{"QRZCOM_QSO_UPLOAD_STATUS", "Y"}}, {}, "K|E|Y"}},
          {"d3", kQso1, t1, kDeviceA, lotw("Y")}},
         std::nullopt,
         "q1 lotw_rcvd d3 [d3] {LOTW_QSL_RCVD=Y}\n"
         "q1 qrz_sent d2 [d2] {QRZCOM_QSO_UPLOAD_STATUS=Y} K|E|Y\n"
         "q2 lotw_rcvd d1 [d1] {LOTW_QSL_RCVD=Y}\n"},
        {"a record of several fields beside another channel's",
         {{"d1", kQso1, t1, kDeviceA, {"eqsl_rcvd", {{"EQSL_QSL_RCVD", "Y"}}, {}, "K"}},
          {"d2",
           kQso1,
           t1,
           kDeviceA,
           {"card_rcvd", {{"QSL_RCVD_VIA", "B"}, {"QSL_RCVD", "Y"}, {"QSLRDATE", "20240501"}}, {}, std::nullopt}}},
         std::nullopt,
         "q1 card_rcvd d2 [d2] {QSLRDATE=20240501QSL_RCVD=YQSL_RCVD_VIA=B}\n"
         "q1 eqsl_rcvd d1 [d1] {EQSL_QSL_RCVD=Y} K\n"},
        {"channels longer than sixteen bytes are told apart and ordered as their texts",
         {{"d1", kQso1, t1, kDeviceA, {"lotw_rcvd_and_then_some", {{"A", "1"}}, {}, std::nullopt}},
          {"d2", kQso1, t1, kDeviceA, {"lotw_rcvd_and_then_somf", {{"A", "2"}}, {}, std::nullopt}},
          {"d3", kQso1, t1, kDeviceA, {"lotw_rcvd", {{"A", "3"}}, {}, std::nullopt}},
          {"d4", kQso1, t2, kDeviceA, {"lotw_rcvd_and_then_some", {{"A", "4"}}, {}, std::nullopt}},
          {"d5", kQso1, t1, kDeviceA, {"lotw_rcvd_and_then_som", {{"A", "5"}}, {}, std::nullopt}}},
         std::nullopt,
         "q1 lotw_rcvd d3 [d3] {A=3}\n"
         "q1 lotw_rcvd_and_then_som d5 [d5] {A=5}\n"
         "q1 lotw_rcvd_and_then_some d4 [d1 d4] {A=4}\n"
         "q1 lotw_rcvd_and_then_somf d2 [d2] {A=2}\n"},
        {"a contact without rows", {{"d1", kQso2, t1, kDeviceA, lotw("Y")}}, kQso1, ""},
        {"an empty table", {}, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        // The cases use the same digests again, so the table is emptied before each one.
        c_.execute_batch("DELETE FROM confirmations");
        for (const Row& r : c.rows) insert_confirmation(c_, r.digest, r.qso, r.timestamp, r.device, r.record);
        EXPECT_EQ(render(qso_confirmations(c_, c.contact)), c.expected) << c.name;
        // current_records takes no contact, so it can be compared just where the whole table is
        // read.
        if (!c.contact) {
            const CurrentRecords current = current_records(c_);
            // qso_confirmations has already matched the expected text, so agreement with it checks
            // the second reader as well.
            EXPECT_EQ(winners(current), winners(qso_confirmations(c_, std::nullopt))) << c.name;
            // A contact whose records are all hidden prints no line, so the texts would not show
            // an empty entry left behind. The sizes do.
            EXPECT_EQ(current.size(), qso_confirmations(c_, std::nullopt).size()) << c.name;
        }
    }
}

TEST_F(Confirmations, RowsAreWrittenWholeAndReplacedByDigest) {
    insert_confirmation(c_, "d1", kQso1, "2024-05-01T10:00:00Z", kDeviceA, lotw("Y"));
    insert_confirmation(c_, "d2", kQso1, "2024-05-01T10:00:00Z", kDeviceA, lotw("Y"));
    const Confirmation full{"qrz_sent", {{"QRZCOM_QSO_UPLOAD_STATUS", "Y"}}, {"d0", "dx"}, "K"};
    // The digest d1 is used again with another contact, channel, time, device and record. The old
    // row must give way in all its columns, not remain beside the new one.
    insert_confirmation(c_, "d1", kQso2, "2024-05-03T10:00:00Z", kDeviceB, full);
    auto rows = store::collect_rows(
        c_, "SELECT digest, qso, channel, timestamp, device, json FROM confirmations ORDER BY digest", {},
        [](const store::Statement& s) {
            return fmt::format("{} {} {} {} {} {}", s.text(0), s.text(1), s.text(2), s.text(3), s.text(4), s.text(5));
        });
    // The channel column repeats the channel inside the record. In the JSON, an empty replaces
    // list and a missing key are left out, as the row of d2 shows.
    const std::vector<std::string> expected{
        "d1 22222222-2222-4222-8222-222222222222 qrz_sent 2024-05-03T10:00:00Z bbbbbbbb-bbbb-4bbb-8bbb-bbbbbbbbbbbb "
        R"({"channel":"qrz_sent","fields":{"QRZCOM_QSO_UPLOAD_STATUS":"Y"},"replaces":["d0","dx"],"matched":"K"})",
        "d2 11111111-1111-4111-8111-111111111111 lotw_rcvd 2024-05-01T10:00:00Z aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa "
        R"({"channel":"lotw_rcvd","fields":{"LOTW_QSL_RCVD":"Y"}})",
    };
    EXPECT_EQ(rows, expected);
}

// The good row stays in the table through all the cases: one bad row makes the read throw, instead
// of being skipped while the rest is returned.
TEST_F(Confirmations, ARowThatDoesNotDecodeFailsTheWholeRead) {
    insert_confirmation(c_, "good", kQso1, "2024-05-01T10:00:00Z", kDeviceA, lotw("Y"));
    struct Case {
        std::string_view qso, channel, json, error;
    };
    // Each case breaks one thing. The first has sound JSON, so its error comes from the contact
    // id. In the second the missing channel is noticed at the closing brace, which is character 13
    // of the text.
    const Case cases[] = {
        {"not-a-uuid", "lotw_rcvd", R"({"channel":"lotw_rcvd","fields":{}})",
         "invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-zA-Z], found `n` at 1"},
        {"11111111-1111-4111-8111-111111111111", "lotw_rcvd", R"({"fields":{}})",
         "missing field `channel` at line 1 column 13"},
        {"11111111-1111-4111-8111-111111111111", "lotw_rcvd", "[", "EOF while parsing a list at line 1 column 1"},
    };
    for (const Case& c : cases) {
        // The bad row of the case before is removed, so the error can come from the present one
        // alone.
        c_.execute_batch("DELETE FROM confirmations WHERE digest='bad'");
        // The row is written by SQL because insert_confirmation takes a parsed id and a finished
        // record, and could not produce such texts.
        store::Statement insert(c_, "INSERT INTO confirmations VALUES ('bad',?,?,'2024-05-01T10:00:00Z','d',?)");
        store::bind_texts(insert, {c.qso, c.channel, c.json});
        insert.step();
        EXPECT_EQ(error_of([&] { qso_confirmations(c_, std::nullopt); }), c.error) << c.json;
        // Both readers must fail with the same message.
        EXPECT_EQ(error_of([&] { current_records(c_); }), c.error) << c.json;
    }
}

// The column says card_rcvd and the JSON says eqsl_rcvd; the record is grouped by the JSON. The
// device 'd' is no UUID and the row is still read, so that column is not parsed as one.
TEST_F(Confirmations, GroupsByTheChannelInsideTheRecord) {
    c_.execute_batch(
        "INSERT INTO confirmations VALUES ('d1','11111111-1111-4111-8111-111111111111','card_rcvd',"
        "'2024-05-01T10:00:00Z','d',"
        R"('{"channel":"eqsl_rcvd","fields":{"EQSL_QSL_RCVD":"Y"}}'))");
    EXPECT_EQ(render(qso_confirmations(c_, kQso1)), "q1 eqsl_rcvd d1 [d1] {EQSL_QSL_RCVD=Y}\n");
}

// Names are compared whole and with their case: a small letter, a trailing space or an added
// ending gives no channel. QSL_SENT_VIA belongs to the cards, but the LoTW name with _VIA at its
// end belongs to nothing.
TEST(ConfirmationChannels, ChannelOfFieldIsExact) {
    const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
        {"QSL_RCVD", "card_rcvd"},
        {"QSL_SENT_VIA", "card_sent"},
        {"LOTW_QSLSDATE", "lotw_sent"},
        {"EQSL_QSLRDATE", "eqsl_rcvd"},
        {"APP_KORVALE_QRZ_QSL_RCVD", "qrz_rcvd"},
        {"QRZCOM_QSO_UPLOAD_DATE", "qrz_sent"},
        {"DCL_QSLSDATE", "dcl_sent"},
        {"qsl_rcvd", std::nullopt},
        {"QSL_RCVD ", std::nullopt},
        {"LOTW_QSL_RCVD_VIA", std::nullopt},
        {"COMMENT", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [name, channel] : cases) EXPECT_EQ(channel_of_field(name), channel) << name;
}

// Values are trimmed first and blank ones dropped, and a channel that has no value left is absent
// from the result.
TEST(ConfirmationChannels, MergeGroupsTrimmedValuesAndDropsBlankChannels) {
    // The eQSL value is two spaces, so its channel vanishes. The LoTW date is a tab and goes too,
    // but lotw_sent remains through its other field, whose value is wrapped in Unicode spaces that
    // must be trimmed as well. COMMENT belongs to no channel.
    const model::ExtraFields fields{
        {"QSL_RCVD", " Y "},     {"QSLRDATE", "20240501"},           {"EQSL_QSL_RCVD", "  "},
        {"COMMENT", "x"},        {"LOTW_QSL_SENT", "\u00a0Y\u3000"},  // no-break space, ideographic space
        {"LOTW_QSLSDATE", "\t"},
    };
    const auto copy = fields;
    const std::map<std::string, std::map<std::string, std::string>> expected{
        {"card_rcvd", {{"QSLRDATE", "20240501"}, {"QSL_RCVD", "Y"}}},
        {"lotw_sent", {{"LOTW_QSL_SENT", "Y"}}},
    };
    EXPECT_EQ(merge_confirmation_fields(fields), expected);
    EXPECT_EQ(fields, copy);
}

// The fixed values need cleaning before they can go into a key: a call with a prefix and a suffix,
// a call in small letters, and a start time with white space around it.
model::Qso contact(std::string band, std::string mode) {
    model::Qso q;
    q.station_callsign = "DL/SP5ABC/P";
    q.call = "sp9xyz";
    q.start_utc = " 2024-05-01T10:15:00Z\n";
    q.band = std::move(band);
    q.mode = std::move(mode);
    return q;
}

TEST(ConfirmationChannels, MatchKeyJoinsFiveParts) {
    // DL/SP5ABC/P is reduced to SP5ABC, the other call is put in capitals, " 20M " becomes 20m,
    // USB becomes PHONE and the start loses its white space.
    EXPECT_EQ(confirmation_match_key(contact(" 20M ", "USB")), "SP5ABC|SP9XYZ|20m|PHONE|2024-05-01T10:15:00Z");
    // Both sidebands count as PHONE and the case of the band does not matter, so the two keys are
    // equal.
    EXPECT_EQ(confirmation_match_key(contact("20M", "USB")), confirmation_match_key(contact("20m", "LSB")));
    EXPECT_EQ(confirmation_match_key(contact("40m", "FT8")), "SP5ABC|SP9XYZ|40m|DATA|2024-05-01T10:15:00Z");
}

// Station, call, band and mode must agree, and the starts may lie up to thirty minutes apart. The
// comparison is between a stored key and the key that the contact gives now.
TEST(ConfirmationChannels, AStoredKeyFitsTheSameContactWithinHalfAnHour) {
    const model::Qso q = contact("20m", "CW");
    model::Qso barred = q;
    // The bar is also the separator between the parts, so this call splits the key into one part
    // too many.
    barred.call = "SP9|XYZ";  // a key of six parts, which no record's key fits
    model::Qso unread = q;
    // A start that cannot be read as a time has no distance to another, so the two texts must be
    // equal: "noon" fits "noon" but not "dusk".
    unread.start_utc = "noon";
    const struct {
        const char* name;
        std::string stored;
        // The cases refer to the three contacts above instead of copying them, so those must
        // outlive the array.
        const model::Qso& qso;
        bool fits;
    } cases[] = {
        {"the same key", "SP5ABC|SP9XYZ|20m|CW|2024-05-01T10:15:00Z", q, true},
        {"thirty minutes later", "SP5ABC|SP9XYZ|20m|CW|2024-05-01T10:45:59Z", q, true},
        {"thirty-one minutes earlier", "SP5ABC|SP9XYZ|20m|CW|2024-05-01T09:44:00Z", q, false},
        {"another band", "SP5ABC|SP9XYZ|40m|CW|2024-05-01T10:15:00Z", q, false},
        {"another station", "SP5ABD|SP9XYZ|20m|CW|2024-05-01T10:15:00Z", q, false},
        {"four parts", "SP5ABC|SP9XYZ|20m|CW", q, false},
        {"six parts, the same text", confirmation_match_key(barred), barred, false},
        {"starts that are no times, the same text", "SP5ABC|SP9XYZ|20m|CW|noon", unread, true},
        {"starts that are no times, other texts", "SP5ABC|SP9XYZ|20m|CW|dusk", unread, false},
    };
    // Seconds do not count: 10:45:59 is 30 minutes and 59 seconds after 10:15:00 and still fits,
    // since 10:45 less 10:15 is 30. From 09:44 to 10:15 is 31 minutes, which is too far.
    for (const auto& c : cases) {
        EXPECT_EQ(match_key_fits(c.stored, c.qso), c.fits) << c.name;
        // A contact's reader keeps its key after the first record: the
        // second record is answered from it, alike.
        const CountsFor counts(c.qso);
        // The stored key is placed in a record, because the reader judges records and not bare
        // keys.
        const CurrentRecord record{"lotw_rcvd", {}, c.stored};
        EXPECT_EQ(counts(record), c.fits) << c.name;
        EXPECT_EQ(counts(record), c.fits) << c.name;
    }
}

// A key is given to a record that has fields, belongs to a service's channel and has no key yet.
// It ties the record to the contact as it is now, so that a later change of the contact can be
// noticed.
TEST(ConfirmationChannels, StampsTheKeyOnServiceRecordsOnly) {
    const model::Qso q = contact("20m", "CW");
    const std::string key = "SP5ABC|SP9XYZ|20m|CW|2024-05-01T10:15:00Z";
    // The first two records meet all the conditions. The others each miss one: a paper card, a
    // record without fields, a key already present, and a name that is none of the channels.
    std::vector<Confirmation> records{
        {"qrz_sent", {{"QRZCOM_QSO_UPLOAD_STATUS", "Y"}}, {}, std::nullopt},
        {"dcl_rcvd", {{"DCL_QSL_RCVD", "Y"}}, {}, std::nullopt},
        {"card_rcvd", {{"QSL_RCVD", "Y"}}, {}, std::nullopt},
        {"lotw_rcvd", {}, {}, std::nullopt},
        {"eqsl_rcvd", {{"EQSL_QSL_RCVD", "Y"}}, {}, "earlier"},
        {"qsl_file", {{"X", "Y"}}, {}, std::nullopt},
    };
    // The records are changed in place and keep their order, so the keys collected below line up
    // with the list above.
    apply_confirmation_channels(records, q);
    std::vector<std::optional<std::string>> matched;
    for (const auto& r : records) matched.push_back(r.matched);
    // The key "earlier" must survive: writing over it would tie an old confirmation to the
    // contact's present data.
    EXPECT_EQ(matched,
              (std::vector<std::optional<std::string>>{key, key, std::nullopt, std::nullopt, "earlier", std::nullopt}));
}

}  // namespace
}  // namespace korvale::projection

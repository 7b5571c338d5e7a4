/*
 * Checks how a callsign is cut down to the station's own part, and how a contact tells of a
 * received confirmation or a contest. Card, LoTW and eQSL receipts are read from the contact's
 * ADIF fields, while QRZ and file receipts come from the list of recorded sources passed beside
 * it. The contact tests start from the valid fixture and set only the fields under test.
 */
#include "model/callsign.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "model/contest_id.hpp"

namespace korvale::model {
namespace {

// In these rows the longest segment between slashes wins: W1AB/VE3 gives W1AB, four letters
// against three. On a tie the later one wins, so SP5A/SP5B gives SP5B. Text made of slashes alone
// has no segment to pick and comes back unchanged.
TEST(BaseCallsign, PicksStationSegment) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"sp5abc", "SP5ABC"},
        {"DL/SP5ABC/P", "SP5ABC"},
        {"SP5ABC/QRP", "SP5ABC"},
        {"VE3/W1ABC", "W1ABC"},
        {"W1AB/VE3", "W1AB"},
        {"SP5A/SP5B", "SP5B"},
        {"/SP5ABC/", "SP5ABC"},
        {"  sp5abc\t", "SP5ABC"},
        {"", ""},
        {"/", "/"},
        {"//", "//"},
        {"ABC/DEFG", "DEFG"},
        {"\xc2\xa0sp5abc/p", "SP5ABC"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(base_callsign(in), out) << "'" << in << "'";
}

TEST(QslFieldReceived, AdifChannels) {
    struct Case {
        Channel channel;
        const char* field;
        const char* value;
        bool expected;
    };
    // Y and V count as received after trimming and in either case, but the value must be that
    // single letter: YES fails. Each channel looks at its own field, so a LoTW receipt does not
    // confirm a card.
    const Case cases[] = {
        {Channel::card, "QSL_RCVD", " y ", true},    {Channel::card, "QSL_RCVD", "V", true},
        {Channel::card, "QSL_RCVD", "N", false},     {Channel::card, "QSL_RCVD", "YES", false},
        {Channel::card, "QSL_RCVD", "R", false},     {Channel::card, "LOTW_QSL_RCVD", "Y", false},
        {Channel::lotw, "LOTW_QSL_RCVD", "Y", true}, {Channel::eqsl, "EQSL_QSL_RCVD", "v", true},
        {Channel::eqsl, "QSL_RCVD", "Y", false},     {Channel::qrz, "QSL_RCVD", "Y", false},
    };
    for (const Case& c : cases) {
        Qso q = testing::valid_qso();
        q.fields[c.field] = c.value;
        EXPECT_EQ(qsl_field_received(c.channel, q, {}), c.expected) << c.field << "=" << c.value;
    }
    // The fixture by itself shows no card receipt, so the true rows above owe their result to the
    // field they set.
    EXPECT_FALSE(qsl_field_received(Channel::card, testing::valid_qso(), {}));
}

TEST(QslFieldReceived, RecordedSourcesMatchExactly) {
    const Qso q = testing::valid_qso();
    const std::vector<std::string> qrz{"QRZ"};
    // Source names are compared byte for byte: a different case or a trailing space is another
    // source.
    const std::vector<std::string> near_misses{"qrz", "QRZ ", "plik"};
    const std::vector<std::string> both{"QRZ", "Plik"};
    EXPECT_TRUE(qsl_field_received(Channel::qrz, q, qrz));
    EXPECT_FALSE(qsl_field_received(Channel::qsl_file, q, qrz));
    EXPECT_FALSE(qsl_field_received(Channel::qrz, q, near_misses));
    EXPECT_FALSE(qsl_field_received(Channel::qsl_file, q, near_misses));
    EXPECT_FALSE(qsl_field_received(Channel::qrz, q, {}));
    EXPECT_TRUE(qsl_field_received(Channel::qsl_file, q, both));
}

TEST(QsoContestId, TrimmedUpperOrNone) {
    const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> cases{
        {std::nullopt, std::nullopt}, {" cq-ww-ssb ", "CQ-WW-SSB"}, {"  ", std::nullopt}, {"SP-DX", "SP-DX"}};
    for (const auto& [value, expected] : cases) {
        Qso q = testing::valid_qso();
        if (value) q.fields["CONTEST_ID"] = *value;
        // Field names are case-sensitive. This lower-case field is set in every row, so a lookup
        // that ignored case would find OTHER where no contest is expected.
        q.fields["contest_id"] = "OTHER";
        EXPECT_EQ(qso_contest_id(q), expected);
    }
}

}  // namespace
}  // namespace korvale::model

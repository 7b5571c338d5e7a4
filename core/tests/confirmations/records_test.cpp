// The JSON forms of the service answers and of the stored eQSL accounts.
#include <gtest/gtest.h>

#include <string>

#include "confirmations/replies.hpp"
#include "confirmations/settings.hpp"
#include "support/error_of.hpp"

namespace korvale::confirmations {
namespace {

using testing_support::error_of;

// A fixed id, unlike the random ones in other tests, lets the expected JSON be written out in
// full.
const Uuid kId = *parse_uuid("0b7c3f6e-2a41-4c1d-9e8f-7a6b5c4d3e2f");

// Going through a JSON value puts the members in name order, whatever order the struct declares
// them in.
std::string value_text(const auto& record) { return json::write_compact(json::to_value(record)); }

TEST(ReplyForms, AnswersListMembersByNameWithNullsAndEmptyLists) {
    EXPECT_EQ(value_text(EqslReceiveResult{}),
              R"({"already":0,"ambiguous":[],"cards":0,"confirmed":0,"loose":[],"unpaired":[]})");
    LotwReceiveResult lotw;
    // Only the lists are filled; the counts stay at their defaults and must still be written as 0.
    lotw.unreadable = {"record 3"};
    lotw.loose = {{"Q1ABC", "Q1ABC/P", "2024-05-01T12:00:00Z", "20m", "FT8"}};
    lotw.ambiguous = {{"SP5ABC", "Q1ABC", "t", "20m", "CW", {{kId, "Q1ABC", "t", "20m", "CW"}}, 12}};
    EXPECT_EQ(value_text(lotw),
              R"({"already":0,"ambiguous":[{"band":"20m","call":"Q1ABC","candidates":[{"band":"20m","call":"Q1ABC",)"
              R"("id":"0b7c3f6e-2a41-4c1d-9e8f-7a6b5c4d3e2f","mode":"CW","start_utc":"t"}],"candidates_total":12,)"
              R"("mode":"CW","start_utc":"t","station":"SP5ABC"}],"confirmations":0,"confirmed":0,)"
              R"("loose":[{"band":"20m","logged_call":"Q1ABC/P","lotw_call":"Q1ABC","mode":"FT8",)"
              R"("start_utc":"2024-05-01T12:00:00Z"}],"unpaired":[],"unreadable":["record 3"]})");
    // The values are given in declaration order, so the last 3 is other_station, which the output
    // places before rejected.
    EXPECT_EQ(value_text(EqslUploadResult{1, 2, {{kId, "Q1ABC", "Bad record: no such call"}}, 3}),
              R"({"added":1,"duplicates":2,"other_station":3,"rejected":[{"call":"Q1ABC",)"
              R"("id":"0b7c3f6e-2a41-4c1d-9e8f-7a6b5c4d3e2f","reason":"Bad record: no such call"}]})");
}

TEST(ReplyForms, RowsTakeTheSubmodeWhenThereIsOne) {
    model::Qso record;
    record.station_callsign = "SP5ABC";
    record.call = "Q1ABC";
    record.start_utc = "2024-05-01T12:00:00Z";
    record.band = "20m";
    record.mode = "MFSK";
    record.submode = "FT4";
    model::Qso logged = record;
    logged.call = "Q1ABC/P";
    // With the submode emptied on the logged side only, the loose row falls back to MFSK. It takes
    // its mode from the logged contact, since the record itself would give FT4.
    logged.submode = "";
    EXPECT_EQ(unpaired_row(record), (UnpairedRow{"SP5ABC", "Q1ABC", "2024-05-01T12:00:00Z", "20m", "FT4"}));
    EXPECT_EQ(lotw_loose_row(record, logged),
              (LotwLooseRow{"Q1ABC", "Q1ABC/P", "2024-05-01T12:00:00Z", "20m", "MFSK"}));
    EXPECT_EQ(eqsl_loose_row(record, logged).card_call, "Q1ABC");
    EXPECT_EQ(candidate_row(kId, record).mode, "MFSK");  // a candidate shows its mode field
}

TEST(StoredSettings, EqslAccountsWrittenCompactInOrderWithKeysSorted) {
    // The accounts are given as zz, AA and written as AA, zz. Inside an account the secret stays
    // before the nickname, and an empty nickname is written too.
    const EqslAccounts accounts{{"zz", {kId, ""}}, {"AA", {kId, "Dom"}}};
    EXPECT_EQ(json::to_compact(accounts), R"({"AA":{"secret":"0b7c3f6e-2a41-4c1d-9e8f-7a6b5c4d3e2f","nickname":"Dom"},)"
                                          R"("zz":{"secret":"0b7c3f6e-2a41-4c1d-9e8f-7a6b5c4d3e2f","nickname":""}})");
    EXPECT_EQ(json::from_text<EqslAccounts>(json::to_compact(accounts)), accounts);
}

TEST(StoredSettings, TheReaderDefaultsSkipsAndRefuses) {
    const std::string secret = R"("secret":"0b7c3f6e-2a41-4c1d-9e8f-7a6b5c4d3e2f")";
    // The unknown member is skipped along with its nested values, and the absent nickname reads as
    // an empty string.
    EXPECT_EQ(json::from_text<EqslAccount>("{" + secret + R"(,"later":[1,{"x":2}]})"), (EqslAccount{kId, ""}));
    // The secret has no default. Column 16 is the closing brace, where the reader knows the field
    // is missing.
    EXPECT_EQ(error_of([] { json::from_text<EqslAccount>(R"({"nickname":"x"})"); }),
              "missing field `secret` at line 1 column 16");
    // A repeated member is refused even when both values are equal. Only the refusal is fixed
    // here, not its text.
    EXPECT_NE(error_of([&] { json::from_text<EqslAccount>("{" + secret + "," + secret + "}"); }), "no error");
    EXPECT_NE(error_of([&] { json::from_text<EqslAccount>("{" + secret + R"(,"nickname":"a","nickname":"b"})"); }),
              "no error");
}

}  // namespace
}  // namespace korvale::confirmations

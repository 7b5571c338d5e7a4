// Receiving eQSL cards through a scripted service object, on a real
// logbook: the card key, what is written, what is reported instead, and
// that a second run or a failure writes nothing.
#include <gtest/gtest.h>

#include <map>

#include "eqsl/receive.hpp"
#include "store/settings.hpp"
#include "support/eqsl_logbook.hpp"
#include "support/error_of.hpp"

namespace korvale::eqsl {
namespace {

using confirmation_match::KeyLevel;
using testing::Call;
using testing::ScriptedEqsl;
using testing_support::error_of;

using Fields = std::vector<std::pair<std::string, std::string>>;

// Builds one ADIF record, where the number in a tag is the value's length in bytes: CALL with
// DL1AA becomes <CALL:5>DL1AA. The band is written 20M while the contacts below store 20m, so
// pairing depends on the key ignoring letter case.
std::string card(const std::string& call, const std::string& date, const std::string& time, const std::string& mode,
                 const Fields& extra = {}) {
    Fields fields = {{"CALL", call}, {"QSO_DATE", date}, {"TIME_ON", time}, {"BAND", "20M"}, {"MODE", mode}};
    fields.insert(fields.end(), extra.begin(), extra.end());
    std::string out;
    for (const auto& [name, value] : fields) out += "<" + name + ":" + std::to_string(value.size()) + ">" + value;
    return out + "<EOR>\n";
}
// The text before <EOH> is the ADIF header; the records start after it.
std::string file(const std::string& cards) { return "eQSL\n<EOH>\n" + cards; }

class EqslReceive : public testing::EqslLogbook {
protected:
    // The fixed day passed here is what a confirmed contact gets as EQSL_QSLRDATE when its card
    // brings no usable date, hence 20240630 in the expectations.
    confirmations::EqslReceiveResult receive(ScriptedEqsl& eqsl) {
        const EqslService service = eqsl.service();
        return eqsl_receive(s(), service, "2024-06-30", {});
    }
    Uuid contact_with(const std::string& start, const std::string& call, const std::string& mode,
                      const std::string& submode, const std::string& station = "SP5ABC", const Fields& fields = {}) {
        model::Qso q;
        q.station_callsign = station;
        q.call = call;
        q.operator_ = station;
        q.start_utc = start;
        q.band = "20m";
        q.mode = mode;
        q.submode = submode;
        for (const auto& [n, v] : fields) q.fields[n] = v;
        return create(q);
    }
};

// The key's parts are station, call, band and mode. Blanks around them are trimmed, and the dash
// is dropped from the station, so SP-5ABC and SP5ABC meet.
TEST(EqslCardKey, StationCallBandAndModeParts) {
    model::Qso q;
    q.station_callsign = " sp-5abc ";
    q.call = " dl1xyz/p ";
    q.band = " 20M ";
    struct Case {
        const char* mode;
        const char* submode;
        const char* key;
    };
    // Sidebands fall together as SSB whether they are given as mode or submode, while MFSK with
    // submode ft4 becomes FT4, the mode the cards name.
    for (const Case& c : std::vector<Case>{{"usb", "", "SSB"},
                                           {"LSB", "", "SSB"},
                                           {"SSB", "USB", "SSB"},
                                           {"MFSK", "ft4", "FT4"},
                                           {"FT8", "", "FT8"}}) {
        q.mode = c.mode;
        q.submode = c.submode;
        EXPECT_EQ(eqsl_card_key(q, KeyLevel::strict),
                  (confirmation_match::RecordKey{"SP5ABC", "DL1XYZ/P", "20m", c.key}))
            << c.mode << "/" << c.submode;
    }
    // The relaxed level drops the /P from the call, which lets a portable call meet the plain one.
    EXPECT_EQ(eqsl_card_key(q, KeyLevel::relaxed)[1], "DL1XYZ");
}

TEST_F(EqslReceive, CardsConfirmTheirContactsOnceAndTheRestIsReported) {
    account("SP5ABC", "five");
    // An account name with a dash is accepted only in a listener's logbook, so this setting must
    // come before the next line.
    store::write_setting(s(), "listener", "yes");
    account("SP-9XYZ", "nine", "Cabin");  // meets the contacts of SP9XYZ
    const Uuid ssb = contact_with("2024-05-01T10:00:00Z", "DL1SSB", "SSB", "LSB");
    const Uuid ft4 = contact_with("2024-05-01T11:00:00Z", "DL1FT", "MFSK", "FT4");
    // This contact and the next start with the same EQSL_AG; their cards differ, one bringing " y
    // " and the other blanks.
    const Uuid graded = contact_with("2024-05-01T12:00:00Z", "DL1AG", "CW", "", "SP5ABC", {{"EQSL_AG", "N"}});
    const Uuid keeps = contact_with("2024-05-01T13:00:00Z", "DL1KP", "CW", "", "SP5ABC", {{"EQSL_AG", "N"}});
    const Uuid seen = contact_with("2024-05-01T14:00:00Z", "DL1V", "CW", "", "SP5ABC", {{"EQSL_QSL_RCVD", "v"}});
    const Uuid loose = contact_with("2024-05-01T15:00:00Z", "DL1LO", "CW", "");
    // The two contacts lie ten minutes before and ten minutes after the card's 16:00, so the time
    // cannot decide between them.
    const Uuid tie_a = contact_with("2024-05-01T15:50:00Z", "DL1TIE", "CW", "");
    const Uuid tie_b = contact_with("2024-05-01T16:10:00Z", "DL1TIE", "CW", "");
    const Uuid nine = contact_with("2024-05-02T09:00:00Z", "DL9AA", "CW", "", "SP9XYZ");

    ScriptedEqsl eqsl;
    eqsl.inbox = [](const Call& c) -> std::string {
        if (c.user == "SP5ABC")
            return file(card("DL1SSB", "20240501", "1005", "USB", {{"EQSL_QSLRDATE", "20240610"}}) +
                        card("DL1FT", "20240501", "110030", "FT4", {{"EQSL_QSLRDATE", "2024-06-10"}}) +
                        card("DL1AG", "20240501", "1200", "CW", {{"EQSL_AG", " y "}}) +
                        card("DL1AG", "20240501", "1200", "CW") +  // the same card again
                        card("DL1KP", "20240501", "1300", "CW", {{"EQSL_AG", "  "}}) +
                        card("DL1V", "20240501", "1400", "CW") + card("DL1LO/P", "20240501", "1500", "CW") +
                        card("DL1TIE", "20240501", "160000", "CW") + card("DL7OLD", "20240101", "0800", "CW"));
        // The DL9AA card is thirty minutes later than its contact and still pairs. DL9NEW has no
        // contact in the logbook.
        return file(card("DL9NEW", "20240901", "0900", "CW") + card("DL9AA", "20240502", "0930", "CW"));
    };
    const auto result = receive(eqsl);
    ASSERT_EQ(eqsl.inboxes.size(), 2u);
    // In byte order the dash comes before the digit 5, so this account's inbox is fetched first,
    // and its unpaired card also leads the list below.
    EXPECT_EQ(eqsl.inboxes[0].text, "Cabin");  // "SP-9XYZ" sorts first
    EXPECT_EQ(eqsl.inboxes[1].password, "five");

    // The outcomes add up to the cards read: 6 confirmed, 2 already there, 2 unpaired and 1
    // ambiguous make 11. A loose match counts among the confirmed and is listed besides.
    EXPECT_EQ(result.cards, 11u);
    EXPECT_EQ(result.confirmed, 6u);  // ssb, ft4, graded, keeps, loose, nine
    EXPECT_EQ(result.already, 2u);    // the repeated card and the "v" contact
    EXPECT_EQ(result.unpaired,
              (std::vector<confirmations::UnpairedRow>{{"SP-9XYZ", "DL9NEW", "2024-09-01T09:00:00Z", "20M", "CW"},
                                                       {"SP5ABC", "DL7OLD", "2024-01-01T08:00:00Z", "20M", "CW"}}));
    // The row holds the card's call first and the contact's call second, so the operator can see
    // what was paired despite the difference.
    EXPECT_EQ(result.loose,
              (std::vector<confirmations::EqslLooseRow>{{"DL1LO/P", "DL1LO", "2024-05-01T15:00:00Z", "20m", "CW"}}));
    ASSERT_EQ(result.ambiguous.size(), 1u);
    EXPECT_EQ(result.ambiguous[0].call, "DL1TIE");
    EXPECT_EQ(result.ambiguous[0].candidates_total, 2u);
    std::vector<Uuid> candidates;
    for (const auto& c : result.ambiguous[0].candidates) candidates.push_back(c.id);
    EXPECT_EQ(candidates, (std::vector<Uuid>{tie_a, tie_b}));

    struct Expect {
        Uuid id;
        const char* received;
        const char* date;
    };
    // The card for ssb brings 20240610 and that date is stored. The card for ft4 writes its date
    // with dashes, which is not taken, so the day of the run stands in. The contact marked "v"
    // counts as received already and is left without a date, and neither contact of the tie is
    // touched.
    for (const Expect& e : std::vector<Expect>{{ssb, "Y", "20240610"},
                                               {ft4, "Y", "20240630"},
                                               {graded, "Y", "20240630"},
                                               {keeps, "Y", "20240630"},
                                               {seen, "v", "-"},
                                               {loose, "Y", "20240630"},
                                               {nine, "Y", "20240630"},
                                               {tie_a, "-", "-"},
                                               {tie_b, "-", "-"}}) {
        EXPECT_EQ(field(e.id, "EQSL_QSL_RCVD"), e.received) << e.id.to_string();
        EXPECT_EQ(field(e.id, "EQSL_QSLRDATE"), e.date) << e.id.to_string();
    }
    // The card's " y " is stored trimmed and in upper case, while a blank value leaves the
    // contact's N alone.
    EXPECT_EQ(field(graded, "EQSL_AG"), "Y");
    EXPECT_EQ(field(keeps, "EQSL_AG"), "N");

    // The whole inbox again: everything it confirmed is already there.
    const auto before = events();
    const auto again = receive(eqsl);
    EXPECT_EQ(again.confirmed, 0u);
    // The 6 contacts confirmed by the first run join the 2 cards that were already there. The tie
    // stays ambiguous, because nothing was written that could settle it.
    EXPECT_EQ(again.already, 8u);
    EXPECT_EQ(again.ambiguous.size(), 1u);
    EXPECT_EQ(events(), before);
}

TEST_F(EqslReceive, AnyFailureWritesNothing) {
    EXPECT_EQ(error_of([&] {
                  ScriptedEqsl eqsl;
                  receive(eqsl);
              }),
              "Add an eQSL account first in Settings → Confirmations → eQSL.");
    account("SP5ABC", "five");
    account("SP9XYZ", "nine");
    contact_with("2024-05-01T10:00:00Z", "DL1AA", "CW", "");
    // This snapshot serves the whole test. Replacing an account's password further down leaves
    // events() as it was, so the later comparisons still hold.
    const auto before = events();

    // Blank inboxes: zero counts, nothing written.
    ScriptedEqsl blank;
    blank.inbox = [](const Call&) { return std::string(" \r\n"); };
    // Comparing with a default result covers the lists as well as the counts.
    EXPECT_EQ(receive(blank), confirmations::EqslReceiveResult{});

    const std::string good = file(card("DL1AA", "20240501", "1000", "CW"));
    ScriptedEqsl failing;
    failing.inbox = [&](const Call& c) -> std::string {
        // SP5ABC sorts before SP9XYZ, so a good card has been fetched by the time the second inbox
        // throws. Writing after each inbox would confirm DL1AA and break the check on events().
        if (c.user == "SP5ABC") return good;
        throw Error("eQSL answered with error 500 Internal Server Error.");
    };
    EXPECT_EQ(error_of([&] { receive(failing); }), "eQSL answered with error 500 Internal Server Error.");
    EXPECT_EQ(events(), before);

    // A stored password that is not UTF-8: the decoder's error, not the password.
    account("SP5ABC",
            "\xc5"
            "five");
    ScriptedEqsl undecodable;
    undecodable.inbox = [&](const Call&) { return good; };
    // The byte c5 opens a two-byte UTF-8 sequence, but the f after it cannot continue one, so
    // decoding fails at index 0.
    EXPECT_EQ(error_of([&] { receive(undecodable); }), "invalid utf-8 sequence of 1 bytes from index 0");
    // Passwords are read before any request goes out, so the script has recorded no call.
    EXPECT_TRUE(undecodable.inboxes.empty());
    EXPECT_EQ(events(), before);

    storage_.backend->set_unavailable(true);
    ScriptedEqsl locked;
    locked.inbox = [&](const Call&) { return good; };
    // Any error will do here, as its wording is left to the credential store; what counts is that
    // no inbox was asked for and no event was added.
    EXPECT_NE(error_of([&] { receive(locked); }), "no error");
    EXPECT_TRUE(locked.inboxes.empty());
    EXPECT_EQ(events(), before);
}

}  // namespace
}  // namespace korvale::eqsl

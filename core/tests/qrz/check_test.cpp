// The check run's own steps against a scripted QRZ: the accounts it needs,
// the STATUS count and day range, the second fetch and the probes when QRZ
// announces contacts but gives none.
#include "qrz/check.hpp"

#include <gtest/gtest.h>

#include <deque>

#include "base/messages.hpp"
#include "logbooks/support/open_logbook.hpp"
#include "qrz/accounts.hpp"
#include "qrz/receipts.hpp"
#include "store/meta_keys.hpp"
#include "support/error_of.hpp"

namespace korvale::qrz {
namespace {

using testing_support::error_of;

// Stored by connect as the account's key; the probe test also plants it in a reply to see it
// hidden.
const std::string kKey = "Check-4242-Key";

// Answers the scripted replies in order, "RESULT=FAIL&COUNT=0" once they
// run out; keeps ACTION and OPTION of every request.
struct Scripted {
    // Used up from the front, one for each request; a test that assigns a new list drops what was
    // left.
    std::deque<std::string> replies;
    std::vector<std::string> asked;
    // The returned function keeps a pointer to this object, so the Scripted must outlive the
    // service and stay where it is.
    QrzLogbookService service() {
        return {.post_form = [this](std::span<const FormField> fields) {
            // Relies on the order of the form fields: the key first, then ACTION, then OPTION
            // where there is one. A STATUS request is kept as "STATUS", a fetch as "FETCH " and
            // its option.
            std::string line(fields[1].value);
            if (fields.size() > 2) line += " " + std::string(fields[2].value);
            asked.push_back(line);
            if (replies.empty()) return std::string("RESULT=FAIL&COUNT=0");
            std::string r = std::move(replies.front());
            replies.pop_front();
            return r;
        }};
    }
};

class QrzCheckRun : public logbooks::testing::OpenLogbook {
protected:
    void SetUp() override {
        OpenLogbook::SetUp();
        set_message_language(1);
    }
    void TearDown() override { set_message_language(0); }
    // Writes the credential entry and the map directly instead of calling set_qrz, which would
    // send a STATUS request of its own. The script then sees only what the check run asks.
    void connect() {
        const Uuid secret = new_uuid_v4();
        s().identity_store->create(secret, SecretBytes::from_text(kKey).view());
        store::put_meta(s().connection, store::meta_key::qrz_logbook_accounts, QrzAccountMap{{"N0CALL", {secret}}});
    }
    std::string run() {
        return error_of([&] { qrz_compare(s(), script_.service(), clocks_); });
    }
    Scripted script_;
    // Noon UTC on 1 May 2024, so tomorrow is 2024-05-02 in the expected ranges. It stands before
    // clocks_, which points to it.
    FixedClock today_{parse_rfc3339("2024-05-01T12:00:00Z")->utc};
    CheckClocks clocks_{&today_};
};

// A leading plus and white space around the digits are accepted; a sign without digits, a minus or
// an exponent gives 0. The largest 64-bit value is still read, and one more gives 0 instead of
// wrapping round.
TEST(QrzCheckCount, StatusCountsReadStrictlyAndCountZeroOtherwise) {
    const std::pair<std::optional<std::string_view>, std::uint64_t> cases[] = {
        {"+12", 12},
        {" 12 ", 12},
        {"0", 0},
        {"-3", 0},
        {"1e3", 0},
        {"+", 0},
        {"", 0},
        {std::nullopt, 0},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", 0},
    };
    for (const auto& [text, count] : cases) EXPECT_EQ(qrz_status_count(text), count) << text.value_or("none");
}

TEST_F(QrzCheckRun, WithoutAnAccountNothingIsAsked) {
    EXPECT_EQ(run(), "Connect a QRZ logbook first in Settings \u2192 Confirmations \u2192 QRZ.com.");
    set_message_language(0);
    EXPECT_EQ(run(), "Najpierw połącz dziennik QRZ w Ustawieniach \u2192 Potwierdzenia \u2192 QRZ.com.");
    // The missing account is found before the STATUS request, so neither run sends anything.
    EXPECT_TRUE(script_.asked.empty());
}

TEST_F(QrzCheckRun, AnAnnouncedLogbookThatGivesNothingIsFetchedTwiceAndProbed) {
    connect();
    // Only STATUS has a scripted reply, so all four fetches get RESULT=FAIL&COUNT=0. The end date
    // lies before today, which is why the range runs to 2024-05-02, while the start date is used
    // as given.
    script_.replies = {"RESULT=OK&COUNT=5&START_DATE=2023-02-03&END_DATE=2024-04-30"};
    EXPECT_EQ(run(),
              "QRZ says the N0CALL logbook holds 5 contacts but returned none. Nothing was saved. QRZ answered: "
              "[COUNT=0, RESULT=FAIL] [COUNT=0, RESULT=FAIL]");
    EXPECT_EQ(script_.asked, (std::vector<std::string>{
                                 "STATUS",
                                 "FETCH BETWEEN:2023-02-03+2024-05-02,MAX:250,AFTERLOGID:0,STATUS:ALL",
                                 "FETCH MAX:250,AFTERLOGID:0",
                                 "FETCH BETWEEN:2023-02-03+2024-05-02,MAX:250,AFTERLOGID:0,STATUS:ALL",
                                 "FETCH MAX:250,AFTERLOGID:0",
                             }));
    // The run failed, so not even an empty receipt map may be stored.
    EXPECT_FALSE(store::load_meta<ReceiptMap>(s().connection, store::meta_key::qrz_logbook_receipts));
}

TEST_F(QrzCheckRun, TheDayRangeEndsOnAnEndDateFromTodayOnElseTomorrow) {
    connect();
    // An end date of today or later is taken as it is, and a missing one gives tomorrow. 20230101
    // has no dashes and is not used, so the range starts on 1900-01-01, as it does with no start
    // date.
    const std::pair<std::string, std::string> cases[] = {
        {"&END_DATE=2024-05-01", "BETWEEN:1900-01-01+2024-05-01,"},
        {"&END_DATE=2024-06-01&START_DATE=20230101", "BETWEEN:1900-01-01+2024-06-01,"},
        {"", "BETWEEN:1900-01-01+2024-05-02,"},
    };
    for (const auto& [dates, prefix] : cases) {
        // One fixture serves all the cases, so requests of the case before must go or the size
        // check below fails.
        script_.asked.clear();
        script_.replies = {"RESULT=OK&COUNT=0" + dates};
        EXPECT_EQ(run(), "no error");
        ASSERT_EQ(script_.asked.size(), 2u);  // nothing announced: one fetch
        EXPECT_EQ(script_.asked[1], "FETCH " + prefix + "MAX:250,AFTERLOGID:0,STATUS:ALL") << dates;
    }
}

TEST(QrzProbe, OneLineOfTheFieldsWithTheKeyHidden) {
    Scripted script;
    script.replies = {"RESULT=OK&REASON=" + kKey + " " + std::string(130, 'x') + "&COUNT=0&ADIF=none"};
    const std::string line = qrz_fetch_probe(script.service(), kKey, "MAX:250,AFTERLOGID:0");
    // Fields come in name order and ADIF is left out. The key is hidden before the value is cut to
    // 120 characters: "[klucz] " takes 8, which leaves 112 of the 130 x's. Cutting first would
    // leave only 105.
    EXPECT_EQ(line, "COUNT=0, REASON=[klucz] " + std::string(112, 'x') + ", RESULT=OK");
    EXPECT_EQ(script.asked, std::vector<std::string>{"FETCH MAX:250,AFTERLOGID:0"});
    const QrzLogbookService broken{.post_form = [](std::span<const FormField>) -> std::string {
        throw Error("Cannot connect to QRZ. Try again.", Error("connection refused"));
    }};
    // A failed request does not escape as an exception: the probe returns the message and its
    // cause, joined by a colon, as its line.
    EXPECT_EQ(qrz_fetch_probe(broken, kKey, "x"), "Cannot connect to QRZ. Try again.: connection refused");
}

}  // namespace
}  // namespace korvale::qrz

// The FETCH paging loop against scripted replies: how pages are asked for,
// checked and ended, and each way a page is refused.
#include "qrz/fetch.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "base/messages.hpp"
#include "support/error_of.hpp"

namespace korvale::qrz {
namespace {

using testing_support::error_of;

// One ADIF record of a QRZ page, as the service sends it (markup escaped).
std::string record(std::uint64_t logid, const std::string& call = "DL1XYZ", bool station = true) {
    // The length is counted in bytes of the value, before any markup is added around it.
    auto field = [](const std::string& name, const std::string& value) {
        return "&lt;" + name + ":" + std::to_string(value.size()) + "&gt;" + value;
    };
    std::string out = field("CALL", call) + field("QSO_DATE", "20240501") + field("TIME_ON", "1000") +
                      field("BAND", "20m") + field("MODE", "CW");
    if (station) out += field("STATION_CALLSIGN", "N0CALL");
    // Log id 0 stands for a record without the field.
    if (logid) out += field("APP_QRZLOG_LOGID", std::to_string(logid));
    return out + "&lt;eor&gt;\n";
}

// Log ids run without gaps, so page(10, 250) ends at 259, and COUNT always agrees with the
// records. ADIF goes last because its escaped markup contains & itself.
std::string page(std::uint64_t first_logid, std::size_t n) {
    std::string adif;
    for (std::size_t i = 0; i < n; ++i) adif += record(first_logid + i);
    return "RESULT=OK&COUNT=" + std::to_string(n) + "&ADIF=" + adif;
}

// Answers the scripted replies in order; an empty script ends the data.
struct ScriptedFetch {
    std::deque<std::string> replies;
    std::vector<std::string> options;
    // The returned service holds a pointer to this object, so the script must stay alive and in
    // place while the service is in use. Fields are read by position: key, action, then option.
    // Each option is copied, as the span is only lent for the call.
    QrzLogbookService service() {
        return {.post_form = [this](std::span<const FormField> fields) {
            EXPECT_EQ(fields[0].value, "KEY-1");
            EXPECT_EQ(fields[1].value, "FETCH");
            options.emplace_back(fields[2].value);
            if (replies.empty()) return std::string("RESULT=FAIL&COUNT=0");
            std::string r = std::move(replies.front());
            replies.pop_front();
            return r;
        }};
    }
};

class QrzFetch : public ::testing::Test {
protected:
    void SetUp() override { set_message_language(1); }
    void TearDown() override { set_message_language(0); }
    // Runs the paging loop with no extra filters; a test varies just the default station and the
    // page budget.
    QrzFetchResult fetch(std::optional<std::string_view> station = std::nullopt,
                         std::size_t budget = kCheckPageBudget) {
        return qrz_fetch_pages(script_.service(), "KEY-1", "", std::nullopt, station, budget, later_);
    }
    std::string fetch_error(std::optional<std::string_view> station = std::nullopt) {
        return error_of([&] { fetch(station); });
    }
    ScriptedFetch script_;
    FakeMonotonicClock clock_;
    // Must stay below clock_, which it is built on. Time moves only when a test advances the
    // clock, so the 600 seconds never run out by themselves.
    QrzDeadline later_ = QrzDeadline::in(std::chrono::seconds(600), clock_);
};

TEST_F(QrzFetch, PagesFollowTheHighestLogId) {
    script_.replies = {page(10, 250), page(300, 250), page(700, 100)};
    const auto result = fetch();
    EXPECT_EQ(result.entries.size(), 600u);
    // The next request starts one past the highest log id seen: 10 + 249 = 259 gives 260, and 300
    // + 249 = 549 gives 550. The last page has 100 records, fewer than 250, so no fourth request
    // is made.
    EXPECT_EQ(script_.options,
              (std::vector<std::string>{"MAX:250,AFTERLOGID:0", "MAX:250,AFTERLOGID:260", "MAX:250,AFTERLOGID:550"}));
    EXPECT_EQ(result.entries.front().fields.at("APP_QRZLOG_LOGID"), "10");
    EXPECT_EQ(result.entries.back().fields.at("APP_QRZLOG_LOGID"), "799");
}

TEST_F(QrzFetch, EndsOfData) {
    // A full page never ends the data by itself, so two full pages cost a third request. An empty
    // script answers it with FAIL and COUNT 0, which is the end of the data and not an error.
    const struct {
        std::deque<std::string> replies;
        std::size_t entries, requests;
    } cases[] = {
        {{}, 0, 1},                                  // an empty logbook: FAIL with COUNT 0
        {{"RESULT=FAIL&COUNT= 0 &REASON= "}, 0, 1},  // blank reason, trimmed count
        {{"RESULT=OK&COUNT=0"}, 0, 1},
        {{page(1, 250), page(251, 250)}, 500, 3},  // a third request finds the end
        {{page(1, 250), page(251, 250), "RESULT=OK&COUNT=0"}, 500, 3},
    };
    for (const auto& c : cases) {
        // Clears the recorded options as well as the replies; otherwise the request count would
        // add up from row to row.
        script_ = {};
        script_.replies = c.replies;
        EXPECT_EQ(fetch().entries.size(), c.entries);
        EXPECT_EQ(script_.options.size(), c.requests);
    }
}

TEST_F(QrzFetch, RefusedPages) {
    // COUNT agrees with the 250 records, so the page passes that check and fails only because a
    // full page needs a log id to go on from.
    const std::string full_without_ids = [] {
        std::string adif;
        for (int i = 0; i < 250; ++i) adif += record(0);
        return "RESULT=OK&COUNT=250&ADIF=" + adif;
    }();
    // The key is replaced where the server's reason repeats it. 18446744073709551616 is 2^64, one
    // more than 64 bits hold. COUNT must match the records exactly, whether it is 3 for two or 1
    // for two. A second page of ids 10 to 259 after 1000 to 1249 would lead backwards. In the last
    // row the highest id is the 64-bit maximum, so one past it does not exist.
    const struct {
        std::deque<std::string> replies;
        std::string error;
    } cases[] = {
        {{"RESULT=AUTH&COUNT=0&REASON=invalid api key KEY-1"},
         "QRZ did not recognise the key. Copy the API key from the logbook settings at logbook.qrz.com \u2014 it is "
         "not your QRZ password or XML lookup key."},
        {{"RESULT=FAIL&COUNT=0&REASON=KEY-1 busy"}, "QRZ: [klucz] busy"},
        {{"RESULT=OK"}, "QRZ did not give the number of QSOs."},
        {{"RESULT=OK&COUNT=-3"}, "Invalid QSO count from QRZ."},
        {{"RESULT=OK&COUNT= 12"}, "Invalid QSO count from QRZ."},
        {{"RESULT=OK&COUNT=1 2"}, "Invalid QSO count from QRZ."},
        {{"RESULT=OK&COUNT=+"}, "Invalid QSO count from QRZ."},
        {{"RESULT=OK&COUNT=18446744073709551616"}, "Invalid QSO count from QRZ."},
        {{"RESULT=OK&COUNT=2"}, "Brak danych ADIF z QRZ."},
        {{"RESULT=OK&COUNT=3&ADIF=" + record(1) + record(2)}, "Incomplete QRZ results page. The result was not saved."},
        {{"RESULT=OK&COUNT=1&ADIF=" + record(1) + record(2)}, "Incomplete QRZ results page. The result was not saved."},
        {{"RESULT=OK&COUNT=1&ADIF=" + record(1, "DL1XYZ", false)},
         "Could not read all QSOs from QRZ. The result was not saved."},
        {{"RESULT=OK&COUNT=1&ADIF=" + record(1, "")}, "Could not read all QSOs from QRZ. The result was not saved."},
        {{full_without_ids}, "QRZ did not return a valid next page."},
        {{page(1000, 250), page(10, 250)}, "QRZ did not return a valid next page."},
        {{page(std::numeric_limits<std::uint64_t>::max() - 249, 250)}, "QRZ did not return a valid next page."},
    };
    for (const auto& c : cases) {
        script_ = {};
        script_.replies = c.replies;
        // The script took a copy of the replies, so the row's first reply is still there to name
        // the failing case.
        EXPECT_EQ(fetch_error(), c.error) << c.replies.front().substr(0, 60);
    }
}

TEST_F(QrzFetch, DefaultStationReportsUnreadableRecords) {
    // Record 1 lacks a station and takes the default, record 2 has an empty call and record 3 is
    // complete. With a default station given, the unreadable record is listed and the other two
    // are kept, where without one the whole page is refused. It still counts towards COUNT=3.
    script_.replies = {"RESULT=OK&COUNT=3&ADIF=" + record(1, "DL1XYZ", false) + record(2, "") + record(3)};
    const auto result = fetch("N0CALL");
    ASSERT_EQ(result.entries.size(), 2u);
    EXPECT_EQ(result.entries[0].station_callsign, "N0CALL");
    ASSERT_EQ(result.unreadable.size(), 1u);
    EXPECT_EQ(result.unreadable[0].first, "");
    EXPECT_FALSE(result.unreadable[0].second.empty());
}

TEST_F(QrzFetch, BudgetThenDeadlineBeforeEveryRequest) {
    // Forty-one full pages by days: the 41st is never asked for.
    for (std::uint64_t i = 0; i < 41; ++i) script_.replies.push_back(page(1 + 250 * i, 250));
    const QrzDayRange range{"2024-05-01", "2024-05-02", "DL1XYZ"};
    EXPECT_EQ(error_of([&] { qrz_fetch_by_days(script_.service(), "KEY-1", range, false, later_); }),
              "Too many QRZ results for these days. Select fewer contacts at a time.");
    // The budget is checked before asking: 40 requests go out and the error comes in place of the
    // 41st.
    EXPECT_EQ(script_.options.size(), 40u);
    EXPECT_EQ(script_.options[1], "CALL:DL1XYZ,BETWEEN:2024-05-01+2024-05-02,MAX:250,AFTERLOGID:251,STATUS:ALL");

    script_ = {};
    // The empty script ends the data at once, leaving one request to look at. Without a callsign
    // the CALL part is left out, and the true flag turns STATUS:ALL into STATUS:CONFIRMED.
    qrz_fetch_by_days(script_.service(), "KEY-1", {"2024-05-01", "2024-05-01", std::nullopt}, true, later_);
    EXPECT_EQ(script_.options, (std::vector<std::string>{"BETWEEN:2024-05-01+2024-05-01,MAX:250,AFTERLOGID:0,"
                                                         "STATUS:CONFIRMED"}));

    script_ = {};
    // Advancing by exactly 600 seconds reaches the deadline, and reaching it already counts as too
    // late. It is checked before the first request too, so nothing is sent.
    clock_.advance_seconds(600);
    EXPECT_EQ(error_of([&] { fetch(); }), "Checking timed out. Choose a smaller group of QSOs.");
    EXPECT_TRUE(script_.options.empty());
    set_message_language(0);
    EXPECT_EQ(error_of([&] { fetch(); }), "Przekroczono czas sprawdzania. Wybierz mniejszą grupę QSO.");
    // The deadline has passed here as well, yet the budget's message appears: the budget is
    // checked first.
    EXPECT_EQ(error_of([&] { fetch(std::nullopt, 0); }),
              "Zbyt wiele wyników QRZ dla tych dni. Zaznacz mniej łączności naraz.");
}

}  // namespace
}  // namespace korvale::qrz

// The stored review reports through the request entry: what reviews and
// review answer, and that the writer keeps one report per service.
#include <gtest/gtest.h>

#include "base/time.hpp"
#include "dispatch/dispatch.hpp"
#include "dispatch/support.hpp"
#include "handlers/services/reviews.hpp"
#include "json/json.hpp"
#include "store/rows.hpp"
#include "store/settings.hpp"
#include "support/error_of.hpp"

namespace korvale::dispatch {
namespace {

using namespace requests;
using Reviews = testing::SessionTest;

// The two requests tell absence apart in different ways: the list leaves out a service without a
// report, so it is an empty object here, while asking for one service answers null.
TEST_F(Reviews, AFreshLogbookHasNone) {
    EXPECT_EQ(json::write_compact(run_request(session(), requests::Reviews{})), "{}");
    for (const char* service : {"lotw", "eqsl", "qrz", "dxcc"})
        EXPECT_EQ(json::write_compact(run_request(session(), Review{service})), "null") << service;
    EXPECT_EQ(changes(), 0);
}

TEST_F(Reviews, StoredReportsAnswerWithTheirTimeAndOpenDecisions) {
    {
        store::Store s = open();
        // The count adds numbers as they stand and arrays by their length: 2 not in the log, 1
        // near and 3 close give the 6 expected below.
        handlers::store_review_report(s.connection, "qrz",
                                      json::parse_value(R"({"not_in_log_count":2,"near":[1],"close":[1,2,3]})"),
                                      FixedClock(UtcTime{100, 0}));
        handlers::store_review_report(s.connection, "eqsl", json::parse_value(R"({"unpaired":[1],"loose":[]})"),
                                      FixedClock(UtcTime{7, 0}));
        // This report must replace the one stored at 7, so the answer shows time 8 and a count of
        // 2, one unpaired and one ambiguous, with nothing left of "loose".
        handlers::store_review_report(s.connection, "eqsl", json::parse_value(R"({"unpaired":[1],"ambiguous":[2]})"),
                                      FixedClock(UtcTime{8, 0}));
    }
    EXPECT_EQ(json::write_compact(run_request(session(), requests::Reviews{})),
              R"({"eqsl":{"at":8,"count":2},"qrz":{"at":100,"count":6}})");
    EXPECT_EQ(json::write_compact(run_request(session(), Review{"eqsl"})),
              R"({"answer":{"ambiguous":[2],"unpaired":[1]},"at":8,"count":2})");
    EXPECT_EQ(json::write_compact(run_request(session(), Review{"lotw"})), "null");
}

TEST_F(Reviews, OddStoredReportsReadWithDefaults) {
    {
        store::Store s = open();
        // Written straight to the store, past store_review_report, to get shapes it would not
        // produce. A time that is not a number reads as 0, and a missing answer as null with count
        // 0.
        store::put_meta_json(s.connection, "review:lotw", R"({"at":"soon"})");
        // The two negative numbers are treated differently: the time stays -5, but the count reads
        // as 0.
        store::put_meta_json(s.connection, "review:qrz", R"({"at":-5,"answer":{"not_in_log_count":-1}})");
    }
    EXPECT_EQ(json::write_compact(run_request(session(), Review{"lotw"})), R"({"answer":null,"at":0,"count":0})");
    EXPECT_EQ(json::write_compact(run_request(session(), requests::Reviews{})),
              R"({"lotw":{"at":0,"count":0},"qrz":{"at":-5,"count":0}})");
}

TEST_F(Reviews, AReportThatDoesNotReadFailsBoth) {
    {
        store::Store s = open();
        // Unlike the odd values above, this text is not complete JSON. One such report fails the
        // whole list as well as its own request.
        store::put_meta_json(s.connection, "review:eqsl", "{");
    }
    EXPECT_NE(testing_support::error_of([&] { run_request(session(), requests::Reviews{}); }), "no error");
    EXPECT_NE(testing_support::error_of([&] { run_request(session(), Review{"eqsl"}); }), "no error");
}

}  // namespace
}  // namespace korvale::dispatch

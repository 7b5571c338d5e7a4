/*
 * Checks how many decisions a service's review asks of the operator, with the lists that count
 * chosen by the service's name.
 */
#include "handlers/services/reviews.hpp"

#include <gtest/gtest.h>

#include "json/json.hpp"

namespace korvale::handlers {
namespace {

TEST(ReviewDecisionCount, PerService) {
    const json::Value eqsl = json::parse_value(R"({"unpaired":[1,2],"rejected":[3],"ambiguous":{}})");
    // Two unpaired, one rejected and an empty ambiguous object: 2 + 1 + 0 = 3.
    EXPECT_EQ(review_decision_count("eqsl", eqsl), 3u);
    EXPECT_EQ(review_decision_count("eqsl", json::parse_value(R"({"unpaired":[1]})")), 1u);
    // A negative count adds nothing, so only the one same_day entry remains.
    EXPECT_EQ(review_decision_count("qrz", json::parse_value(R"({"not_in_log_count":-2,"same_day":[1]})")), 1u);
    EXPECT_EQ(review_decision_count("other", eqsl), 0u);
    EXPECT_EQ(review_decision_count("lotw", json::Value(nullptr)), 0u);
}

}  // namespace
}  // namespace korvale::handlers

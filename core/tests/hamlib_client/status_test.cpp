/*
 * Compares the compact JSON of a rotor status with its exact text, once for a default status and
 * once with values that are not finite.
 */
#include "hamlib_client/rotor_status.hpp"

#include <limits>

#include <gtest/gtest.h>

namespace korvale::hamlib_client {
namespace {

TEST(RotorStatusJson, ValueForms) {
    EXPECT_EQ(
        json::to_compact(json::to_value(rotor::Status{})),
        R"({"address":null,"azimuth":null,"connected":false,"error":null,"max_az":null,"min_az":null,"model":null,)"
        R"("polling":false,"target":null})");
    rotor::Status s;
    // JSON has no NaN or infinity, so both come out as null, just like an unset value.
    s.azimuth = std::numeric_limits<double>::quiet_NaN();
    s.target = std::numeric_limits<double>::infinity();
    s.min_az = -180;
    EXPECT_EQ(
        json::to_compact(json::to_value(s)),
        R"({"address":null,"azimuth":null,"connected":false,"error":null,"max_az":null,"min_az":-180.0,"model":null,)"
        R"("polling":false,"target":null})");
}

}  // namespace
}  // namespace korvale::hamlib_client

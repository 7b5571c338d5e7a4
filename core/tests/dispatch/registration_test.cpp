// No kind answers "not available in this version yet": every area has
// built its arms.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "dispatch/dispatch.hpp"

namespace korvale::dispatch {
namespace {

TEST(DispatchRegistration, EveryKindHasAnArm) { EXPECT_EQ(unbuilt_kinds(), std::vector<std::string_view>{}); }

}  // namespace
}  // namespace korvale::dispatch

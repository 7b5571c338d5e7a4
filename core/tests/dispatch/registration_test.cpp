// Every kind is dispatched: each area has filled the arms of its kinds.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "dispatch/dispatch.hpp"

namespace korvale::dispatch {
namespace {

TEST(DispatchRegistration, EveryKindHasAnArm) { EXPECT_EQ(kinds_without_arm(), std::vector<std::string_view>{}); }

}  // namespace
}  // namespace korvale::dispatch

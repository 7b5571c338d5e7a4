// Which kinds still answer "not available in this version yet": each area
// that builds its arms takes its names out of this list.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "dispatch/dispatch.hpp"

namespace korvale::dispatch {
namespace {

TEST(DispatchRegistration, TheKindsWithoutAnArmAreExactlyTheseInKindOrder) {
    const std::vector<std::string_view> unbuilt = {"peers"};
    EXPECT_EQ(unbuilt_kinds(), unbuilt);
}

}  // namespace
}  // namespace korvale::dispatch

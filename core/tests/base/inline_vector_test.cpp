#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/inline_vector.hpp"

namespace korvale {
namespace {

using Strings = InlineVector<std::string, 2>;

std::vector<std::string> items(const Strings& v) { return {v.begin(), v.end()}; }

// Grown past its room in place and cleared again, it holds what a vector
// given the same steps holds; copies and moves keep the items wherever
// they are held.
TEST(InlineVector, HoldsWhatAVectorHoldsInPlaceAndPastIt) {
    Strings v;
    std::vector<std::string> expected;
    // Long enough texts that a copy left behind would own memory.
    for (const std::string& s : {std::string(40, 'a'), std::string(40, 'b'), std::string(40, 'c'), std::string("d")}) {
        v.push_back(s);
        expected.push_back(s);
        EXPECT_EQ(items(v), expected);
        EXPECT_EQ(v.size(), expected.size());
        EXPECT_EQ(v[v.size() - 1], s);

        const Strings copy = v;
        EXPECT_EQ(copy, v);
        Strings moved = Strings(copy);
        EXPECT_EQ(items(moved), expected);
    }
    v[0] = "first";
    EXPECT_EQ(*v.begin(), "first");
    EXPECT_NE(v, Strings({std::string(40, 'a'), std::string(40, 'b'), std::string(40, 'c'), "d"}));

    v.clear();
    EXPECT_TRUE(v.empty());
    v.emplace_back("again");
    EXPECT_EQ(items(v), std::vector<std::string>{"again"});
    EXPECT_EQ(v, Strings{"again"});
}

}  // namespace
}  // namespace korvale

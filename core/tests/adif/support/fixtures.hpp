#pragma once
// The ADIF files of the module's fixtures folder.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/paths.hpp"

namespace korvale::adif::testing {

inline std::string fixture_path(const std::string& name) {
    return testing_support::test_dir().string() + "/fixtures/" + name;
}

// The whole file; a failed expectation names one that does not open.
inline std::string fixture(const std::string& name) {
    std::ifstream in(fixture_path(name), std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace korvale::adif::testing

/*
 * Reads a spot list body from the test folder and gives the time the tests take as now.
 */
#pragma once
// The spot list bodies in fixtures/, written around 2026-05-01T12:00:00Z.
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "support/paths.hpp"

namespace korvale::spotting {

inline constexpr std::int64_t kFixtureNow = 1777636800;

inline std::string spot_fixture(const char* name) {
    std::ifstream in(testing_support::test_dir().string() + "/fixtures/" + name, std::ios::binary);
    // A missing file throws, so it cannot pass for an empty body.
    if (!in) throw std::runtime_error(std::string("missing fixture ") + name);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace korvale::spotting

#pragma once
// The seed of a generated test: fixed by the environment variable named,
// else new for every run. Tests print it on failure (SCOPED_TRACE).
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

namespace korvale::testing_support {

inline std::uint32_t test_seed(const char* variable) {
    if (const char* fixed = std::getenv(variable)) return static_cast<std::uint32_t>(std::stoul(fixed));
    return std::random_device{}();
}

}  // namespace korvale::testing_support

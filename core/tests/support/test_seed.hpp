#pragma once
// The seed of a generated test: fixed by the environment variable named,
// else new for every run, or `otherwise` when given. Tests print it on
// failure (SCOPED_TRACE).
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>

namespace korvale::testing_support {

inline std::uint32_t test_seed(const char* variable, std::optional<std::uint32_t> otherwise = std::nullopt) {
    if (const char* fixed = std::getenv(variable)) return static_cast<std::uint32_t>(std::stoul(fixed));
    return otherwise ? *otherwise : std::random_device{}();
}

}  // namespace korvale::testing_support

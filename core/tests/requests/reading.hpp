#pragma once
// Reads a request from JSON text the way the command channel hands it over
// (parsed into a value first: members sorted, a repeated key keeps its last
// value) and gives the outcome: "ok", or the error text.
#include <gtest/gtest.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "requests/request.hpp"

namespace korvale::requests::testing {

// The kinds that the tables of these tests pin by number, name and reading:
// the first 140 of the table. A kind added after them is checked by the
// folds over the table and by its own test.
inline constexpr std::size_t kPinnedKinds = kind_number<ClearLookupAnswers> + 1;

inline Request read(std::string_view text) { return request_from_value(json::parse_request_value(text)); }

inline std::string outcome(std::string_view text) {
    try {
        (void)read(text);
        return "ok";
    } catch (const Error& e) {
        return e.message();
    }
}

struct Row {
    const char* input;
    const char* outcome;
};

inline void check(std::span<const Row> rows) {
    for (const Row& r : rows) EXPECT_EQ(outcome(r.input), r.outcome) << r.input;
}

}  // namespace korvale::requests::testing

#pragma once
// Runs one input through the four readers and compares each outcome ("ok" or
// the error text) with a row of expectations.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

#include "json/json.hpp"

namespace korvale::json::testing {

struct Row {
    const char* input;
    const char* text;
    const char* bytes;  // null: as text
    const char* buffered;
    const char* value;
};
inline constexpr const char* same = nullptr;

enum class Source { text, bytes, buffered, value };

template <class T>
std::string outcome(Source src, std::string_view input) {
    try {
        switch (src) {
            case Source::text: (void)from_text<T>(input); break;
            case Source::bytes: (void)from_bytes<T>(input); break;
            case Source::buffered: (void)from_buffered<T>(parse_buffered(input)); break;
            case Source::value: (void)from_value<T>(parse_value(input)); break;
        }
        return "ok";
    } catch (const Error& e) {
        return e.message();
    }
}

template <class T>
void check(std::span<const Row> rows) {
    for (const Row& r : rows) {
        SCOPED_TRACE(r.input);
        EXPECT_EQ(outcome<T>(Source::text, r.input), r.text) << "text";
        EXPECT_EQ(outcome<T>(Source::bytes, r.input), r.bytes ? r.bytes : r.text) << "bytes";
        EXPECT_EQ(outcome<T>(Source::buffered, r.input), r.buffered) << "buffered";
        EXPECT_EQ(outcome<T>(Source::value, r.input), r.value) << "value";
    }
}

}  // namespace korvale::json::testing

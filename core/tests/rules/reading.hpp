#pragma once
// One input through the text, bytes and buffered-content readers of a
// rule-pack record, each outcome "ok" or the error text, so that a table
// holds the expectations of both kinds side by side.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>

#include "json/json.hpp"
#include "json/value.hpp"

namespace korvale::rules::testing {

struct Row {
    std::string input;
    std::string text;     // text and bytes readers, with the position
    std::string content;  // the buffered-content reader
};

template <class T>
std::string read_outcome(int kind, std::string_view input) {
    try {
        if (kind == 0) (void)json::from_text<T>(input);
        if (kind == 1) (void)json::from_bytes<T>(input);
        if (kind == 2) (void)json::from_buffered<T>(json::parse_buffered(input));
        return "ok";
    } catch (const Error& e) {
        return e.message();
    }
}

template <class T>
void check_rows(std::span<const Row> rows) {
    for (const Row& r : rows) {
        SCOPED_TRACE(r.input);
        EXPECT_EQ(read_outcome<T>(0, r.input), r.text) << "text";
        EXPECT_EQ(read_outcome<T>(1, r.input), r.text) << "bytes";
        EXPECT_EQ(read_outcome<T>(2, r.input), r.content) << "content";
    }
}

// The same record read from text, bytes and content.
template <class T>
T read_all_same(std::string_view input) {
    T a = json::from_text<T>(input);
    EXPECT_EQ(json::from_bytes<T>(input), a) << input;
    EXPECT_EQ(json::from_buffered<T>(json::parse_buffered(input)), a) << input;
    return a;
}

}  // namespace korvale::rules::testing

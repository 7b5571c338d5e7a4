#pragma once
// The generic reading: any YAML document as a tree of nulls, booleans,
// numbers, texts, sequences, mappings (entries in document order, each key at
// most once) and tagged values.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "yaml/reader.hpp"

namespace korvale::yaml {

struct Value {
    enum class Kind : std::uint8_t {
        null,
        boolean,
        unsigned_integer,
        signed_integer,
        floating,
        string,
        sequence,
        mapping,
        tagged
    };
    Kind kind = Kind::null;
    bool boolean = false;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0;
    std::string text;  // a string's text; a tagged value's tag
    // A sequence's elements; a mapping's keys and values alternating; a
    // tagged value's one value.
    std::vector<Value> items;

    friend bool operator==(const Value& a, const Value& b);
};

// Reads the node at the reader as a generic value.
Value read_yaml_value(Reader& r);

// One whole text as a generic value (the document rule).
Value parse_yaml_value(std::string_view text, const Limits& limits = program_limits);

// Whether the value, looked at through any tags, is a mapping with an entry
// whose key is the text key.
bool has_text_key(const Value& v, std::string_view key);

}  // namespace korvale::yaml

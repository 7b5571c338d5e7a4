#pragma once
// Reading outside test vectors: hex fields and members the file must have.
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/encoding.hpp"
#include "json/value.hpp"

namespace korvale::testing_support {

inline Bytes hex(std::string_view s) {
    auto b = hex_decode(s);
    if (!b) throw std::runtime_error("bad hex in test: " + std::string(s));
    return *b;
}

// A member the vector file must have.
inline const json::Value& member(const json::Value& object, std::string_view key) {
    const json::Value* found = object.find(key);
    if (!found) throw std::runtime_error("vector file lacks member " + std::string(key));
    return *found;
}

}  // namespace korvale::testing_support

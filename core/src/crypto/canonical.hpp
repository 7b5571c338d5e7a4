#pragma once
// The canonical JSON of a value and its digest, under the names the rest of
// the system uses for them; the layout itself is the JSON kit's canonical
// writer (members sorted by their escaped key bytes, no white space).
#include <string>

#include "base/encoding.hpp"
#include "base/hash.hpp"
#include "json/json.hpp"

namespace korvale::crypto {

template <class T>
std::string canonical_json(const T& value) {
    return json::to_canonical(value);
}

// Lower-case hex SHA-256 of the canonical JSON.
template <class T>
std::string canonical_digest(const T& value) {
    return sha256_hex(json::to_canonical(value));
}

inline std::string hex_lower(ByteView bytes) { return hex_encode(bytes); }

}  // namespace korvale::crypto

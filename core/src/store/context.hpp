#pragma once
// The logbook (collection) a device belongs to: its UUID and the public key
// of its authority, which signs every grant and revocation.
#include <string>

#include "base/ids.hpp"

namespace korvale::store {

struct Context {
    Uuid collection;
    std::string authority;
    bool operator==(const Context&) const = default;
};

}  // namespace korvale::store

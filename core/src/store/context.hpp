#pragma once
// The logbook (collection) a device belongs to: its UUID and the public key
// of its authority, which signs every grant and revocation.
#include <string>

#include "base/ids.hpp"
#include "json/json.hpp"

namespace korvale::store {

struct Context {
    Uuid collection;
    std::string authority;
    bool operator==(const Context&) const = default;
};

constexpr auto json_record(json::type_t<Context>) {
    return json::record<Context>("Context", json::field("collection", &Context::collection),
                                 json::field("authority", &Context::authority));
}


}  // namespace korvale::store

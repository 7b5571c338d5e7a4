#pragma once
// The logbook (collection) a device belongs to: its UUID and the public key
// of its authority, which signs every grant and revocation.
#include <optional>
#include <string>
#include <string_view>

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

inline Context read_context_str(std::string_view text) { return json::from_text<Context>(text); }
inline Context read_context_buffered(const json::Value& v) { return json::from_buffered<Context>(v); }
inline std::string write_context_json(const Context& c) { return json::to_compact(c); }
inline std::string write_context_pretty(const Context& c) { return json::to_pretty(c); }
inline std::string write_context_canonical(const Context& c) { return json::to_canonical(c); }
// An object with collection and authority, or null when there is none.
inline json::Value context_to_value(const std::optional<Context>& c) {
    return c ? json::to_value(*c) : json::Value();
}

}  // namespace korvale::store

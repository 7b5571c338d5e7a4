#pragma once
// Fields whose record its own subsystem reads when the request is handled
// (claim::read_divergence_request, rules::read_rule_source_from_content,
// model::read_export_selection), not when the request is read: the value is
// held as given, after the one check that reader makes first (the JSON shape
// it takes), so that the form's own rules (presence, position, defaults) are
// already in force; the handler's reader checks the rest.
#include <expected>
#include <string>
#include <string_view>

#include "json/json.hpp"

namespace korvale::requests {

template <class Tag>
struct Held {
    json::Value value;  // null: not given (the record's default)
    bool given() const noexcept { return !value.is_null(); }
    bool operator==(const Held&) const = default;
};

// The held records, with the expected text of their readers' type
// errors. Each is read from an object or an array.
#define KORVALE_HELD(Name, text)                           \
    struct Name##Tag {                                     \
        static constexpr std::string_view expected = text; \
    };                                                     \
    using Name = Held<Name##Tag>
// Peer confirmation claims.
KORVALE_HELD(HeldDivergence, "struct Divergence");
// Rule packs and export recipes.
KORVALE_HELD(HeldRuleSource, "internally tagged enum RuleSource");
KORVALE_HELD(HeldExportSelection, "struct Selection");
#undef KORVALE_HELD

}  // namespace korvale::requests

namespace korvale::json {
template <class Tag>
struct Codec<requests::Held<Tag>> {
    using Wire = Value;
    static std::expected<requests::Held<Tag>, std::string> decode(Value&& v) {
        if (!v.is_object() && !v.is_array())
            return std::unexpected(msg::invalid_type(describe(v, "null"), Tag::expected));
        return requests::Held<Tag>{std::move(v)};
    }
    static Value encode(const requests::Held<Tag>& h) { return h.value; }
};
}  // namespace korvale::json

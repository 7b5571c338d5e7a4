#pragma once
// Fields whose record belongs to a subsystem that has no record type yet:
// the value is held as given, after the one check its reader would make
// first (the JSON shape it takes), so that the form's own rules (presence,
// position, defaults) are already in force. The subsystem that builds the
// record replaces Held<...> by the record; its reader then checks the rest.
#include <expected>
#include <string>
#include <string_view>

#include "json/json.hpp"

namespace korvale::requests {

// A record read from an object or an array; an enumeration from a string or
// an object (of one key, which its reader checks).
enum class HeldShape { record, enumeration };

template <class Tag>
struct Held {
    json::Value value;  // null: not given (the record's default)
    bool given() const noexcept { return !value.is_null(); }
    bool operator==(const Held&) const = default;
};

// The records held for now, with the expected text of their readers' type
// errors.
#define KORVALE_HELD(Name, text, shape_)                        \
    struct Name##Tag {                                          \
        static constexpr std::string_view expected = text;     \
        static constexpr HeldShape shape = HeldShape::shape_;   \
    };                                                          \
    using Name = Held<Name##Tag>
// Station settings and control.
KORVALE_HELD(HeldHardware, "struct Hardware", record);
KORVALE_HELD(HeldWsjtxPreferences, "struct Preferences", record);
KORVALE_HELD(HeldRigPreferences, "struct Preferences", record);
KORVALE_HELD(HeldRotorPreferences, "struct Preferences", record);
KORVALE_HELD(HeldConfiguration, "struct Configuration", record);
KORVALE_HELD(HeldLaunch, "struct Launch", record);
KORVALE_HELD(HeldParking, "struct Parking", record);
KORVALE_HELD(HeldHamlibTool, "string or map", enumeration);
// Peer confirmation claims.
KORVALE_HELD(HeldDivergence, "struct Divergence", record);
// Rule packs and export recipes.
KORVALE_HELD(HeldRuleSource, "internally tagged enum RuleSource", record);
KORVALE_HELD(HeldExportSelection, "struct Selection", record);
// Field operation: the draft of an activation and the correction of a
// logged contact.
KORVALE_HELD(HeldFieldDraft, "struct Draft", record);
KORVALE_HELD(HeldCorrection, "struct Correction", record);
#undef KORVALE_HELD

}  // namespace korvale::requests

namespace korvale::json {
template <class Tag>
struct Codec<requests::Held<Tag>> {
    using Wire = Value;
    static std::expected<requests::Held<Tag>, std::string> decode(Value&& v) {
        const bool fits = Tag::shape == requests::HeldShape::record ? v.is_object() || v.is_array()
                                                                    : v.is_string() || v.is_object();
        if (!fits) return std::unexpected(msg::invalid_type(describe(v, "null"), Tag::expected));
        return requests::Held<Tag>{std::move(v)};
    }
    static Value encode(const requests::Held<Tag>& h) { return h.value; }
};
}  // namespace korvale::json

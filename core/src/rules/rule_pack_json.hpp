#pragma once
// The named readers, writers and key matchers of the rule-pack records.
//
// Every record X (rule_pack, presentation, logging, reference_format,
// counted_field, field_values, filter, scoring, requirements, export_rule)
// and every enumeration (role, exchange_part, channel, field, group_by,
// output_format) has:
//   read_X_from_text(text)      JSON text, " at line L column C" on errors
//   read_X_from_bytes(bytes)    the same, strings checked to be UTF-8
//   read_X_from_content(value)  buffered content (members in document
//                               order, repeats kept); no position
//   write_X_value(x)            a JSON value, members in key order
//   write_X_json(out, x)        compact text appended to out
//   write_X_pretty(x)           two-space indented text
//   write_X_canonical(out, x)   canonical text appended to out
// Optional members have read_optional_X_from_*, lists read_X_list_from_*.
// Readers throw korvale::Error with the kit's texts (json/json.hpp).
//
// The key and name matchers serve every reader of these records, the YAML
// reader included, so both accept the same keys and names: they give the
// member's position, or the unknown-field (unknown-variant) message without
// a position, for the caller to place.
#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/bytes.hpp"
#include "json/json.hpp"
#include "rules/rule_pack.hpp"

namespace korvale::rules {

// ---------------------------------------------------------------- matchers

// The key table of a record in declaration order.
template <class T>
std::span<const std::string_view> record_keys() {
    static const auto names = [] {
        const auto& d = json::detail::record_of<T>;
        using D = std::remove_cvref_t<decltype(d)>;
        return json::detail::field_names(d, std::make_index_sequence<D::size>{});
    }();
    return names;
}

template <class T>
std::expected<std::size_t, std::string> match_record_key(std::string_view key) {
    const auto names = record_keys<T>();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == key) return i;
    return std::unexpected(json::msg::unknown_field(key, names.data(), names.size()));
}

// The variant names of an enumeration in declaration order.
template <class E>
std::span<const std::string_view> variant_names() {
    static const auto names = [] {
        const auto& d = json::detail::enum_of<E>;
        std::array<std::string_view, std::tuple_size_v<decltype(d.values)>> out{};
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = d.values[i].second;
        return out;
    }();
    return names;
}

template <class E>
std::expected<E, std::string> match_variant_name(std::string_view name) {
    const auto names = variant_names<E>();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return json::detail::enum_of<E>.values[i].first;
    return std::unexpected(json::msg::unknown_variant(name, names.data(), names.size()));
}

#define KORVALE_RULES_KEY_MATCHER(snake, Type)                                                 \
    inline std::expected<std::size_t, std::string> match_##snake##_key(std::string_view key) { \
        return match_record_key<Type>(key);                                                    \
    }
#define KORVALE_RULES_NAME_MATCHER(snake, Type)                                           \
    inline std::expected<Type, std::string> match_##snake##_name(std::string_view name) { \
        return match_variant_name<Type>(name);                                            \
    }                                                                                     \
    inline std::string_view snake##_name(Type value) { return json::name_of(value); }

KORVALE_RULES_KEY_MATCHER(rule_pack, RulePack)
KORVALE_RULES_KEY_MATCHER(presentation, Presentation)
KORVALE_RULES_KEY_MATCHER(logging, Logging)
KORVALE_RULES_KEY_MATCHER(reference_format, ReferenceFormat)
KORVALE_RULES_KEY_MATCHER(counted_field, CountedField)
KORVALE_RULES_KEY_MATCHER(field_values, FieldValues)
KORVALE_RULES_KEY_MATCHER(filter, Filter)
KORVALE_RULES_KEY_MATCHER(scoring, Scoring)
KORVALE_RULES_KEY_MATCHER(requirements, Requirements)
KORVALE_RULES_KEY_MATCHER(export_rule, ExportRule)
KORVALE_RULES_KEY_MATCHER(signed_rule_pack, SignedRulePack)

KORVALE_RULES_NAME_MATCHER(role, Role)
KORVALE_RULES_NAME_MATCHER(exchange_part, ExchangePart)
KORVALE_RULES_NAME_MATCHER(field, Field)
KORVALE_RULES_NAME_MATCHER(group_by, model::GroupBy)
KORVALE_RULES_NAME_MATCHER(output_format, model::OutputFormat)
inline std::expected<Channel, std::string> match_channel_name(std::string_view name) {
    return match_variant_name<Channel>(name);
}

#undef KORVALE_RULES_KEY_MATCHER
#undef KORVALE_RULES_NAME_MATCHER

// ---------------------------------------------------------------- readers and writers

#define KORVALE_RULES_JSON_FORMS(snake, Type)                                                              \
    inline Type read_##snake##_from_text(std::string_view text) { return json::from_text<Type>(text); }    \
    inline Type read_##snake##_from_bytes(ByteView bytes) { return json::from_bytes<Type>(bytes); }        \
    inline Type read_##snake##_from_content(const json::Value& v) { return json::from_buffered<Type>(v); } \
    inline json::Value write_##snake##_value(const Type& x) { return json::to_value(x); }                  \
    inline void write_##snake##_json(std::string& out, const Type& x) { json::write_compact(out, x); }     \
    inline std::string write_##snake##_pretty(const Type& x) { return json::to_pretty(x); }                \
    inline void write_##snake##_canonical(std::string& out, const Type& x) { json::write_canonical(out, x); }

#define KORVALE_RULES_OPTIONAL_FORMS(snake, Type)                                           \
    inline std::optional<Type> read_optional_##snake##_from_text(std::string_view text) {   \
        return json::from_text<std::optional<Type>>(text);                                  \
    }                                                                                       \
    inline std::optional<Type> read_optional_##snake##_from_bytes(ByteView bytes) {         \
        return json::from_bytes<std::optional<Type>>(bytes);                                \
    }                                                                                       \
    inline std::optional<Type> read_optional_##snake##_from_content(const json::Value& v) { \
        return json::from_buffered<std::optional<Type>>(v);                                 \
    }

#define KORVALE_RULES_LIST_FORMS(snake, Type)                                         \
    inline std::vector<Type> read_##snake##_list_from_text(std::string_view text) {   \
        return json::from_text<std::vector<Type>>(text);                              \
    }                                                                                 \
    inline std::vector<Type> read_##snake##_list_from_bytes(ByteView bytes) {         \
        return json::from_bytes<std::vector<Type>>(bytes);                            \
    }                                                                                 \
    inline std::vector<Type> read_##snake##_list_from_content(const json::Value& v) { \
        return json::from_buffered<std::vector<Type>>(v);                             \
    }

KORVALE_RULES_JSON_FORMS(rule_pack, RulePack)
KORVALE_RULES_JSON_FORMS(presentation, Presentation)
KORVALE_RULES_JSON_FORMS(logging, Logging)
KORVALE_RULES_JSON_FORMS(reference_format, ReferenceFormat)
KORVALE_RULES_JSON_FORMS(counted_field, CountedField)
KORVALE_RULES_JSON_FORMS(field_values, FieldValues)
KORVALE_RULES_JSON_FORMS(filter, Filter)
KORVALE_RULES_JSON_FORMS(scoring, Scoring)
KORVALE_RULES_JSON_FORMS(requirements, Requirements)
KORVALE_RULES_JSON_FORMS(export_rule, ExportRule)
KORVALE_RULES_JSON_FORMS(signed_rule_pack, SignedRulePack)
KORVALE_RULES_JSON_FORMS(role, Role)
KORVALE_RULES_JSON_FORMS(exchange_part, ExchangePart)
KORVALE_RULES_JSON_FORMS(channel, Channel)
KORVALE_RULES_JSON_FORMS(field, Field)
KORVALE_RULES_JSON_FORMS(group_by, model::GroupBy)
KORVALE_RULES_JSON_FORMS(output_format, model::OutputFormat)

KORVALE_RULES_OPTIONAL_FORMS(presentation, Presentation)
KORVALE_RULES_OPTIONAL_FORMS(logging, Logging)
KORVALE_RULES_OPTIONAL_FORMS(reference_format, ReferenceFormat)
KORVALE_RULES_OPTIONAL_FORMS(counted_field, CountedField)
KORVALE_RULES_OPTIONAL_FORMS(scoring, Scoring)
KORVALE_RULES_OPTIONAL_FORMS(requirements, Requirements)
KORVALE_RULES_OPTIONAL_FORMS(field, Field)

KORVALE_RULES_LIST_FORMS(exchange_part, ExchangePart)
KORVALE_RULES_LIST_FORMS(channel, Channel)
KORVALE_RULES_LIST_FORMS(field, Field)
KORVALE_RULES_LIST_FORMS(group_by, model::GroupBy)
KORVALE_RULES_LIST_FORMS(export_rule, ExportRule)

#undef KORVALE_RULES_JSON_FORMS
#undef KORVALE_RULES_OPTIONAL_FORMS
#undef KORVALE_RULES_LIST_FORMS

// ---------------------------------------------------------------- canonical bytes and digests

// The canonical text of a rule pack: what its author signs.
inline std::string json_value_canonical_bytes(const RulePack& pack) { return json::to_canonical(pack); }
inline std::string signed_body_bytes(const RulePack& pack) { return json::to_canonical(pack); }
// Lower-case hex SHA-256 of the canonical text: an installed program's
// digest and an evaluation's pack digest.
inline std::string json_value_digest(const RulePack& pack) { return json::digest_of(pack); }
// The canonical text of the whole envelope, and its digest: the row id of
// the stored pack, never a program's digest.
inline std::string signed_pack_bytes(const SignedRulePack& pack) { return json::to_canonical(pack); }
inline std::string signed_pack_digest(const SignedRulePack& pack) { return json::digest_of(pack); }

}  // namespace korvale::rules

/*
 * Decodes the JSON form of a contact selection and converts sync preferences to and from text. The
 * decoder works on the parsed Value in three steps: find the name, check it, then read the content
 * as ids or as a filter.
 */
#include "requests/arguments.hpp"

#include <array>

namespace korvale::json {

// The externally tagged form: {"ids": [...]} or {"filter": {...}}. The name is
// looked up before its content is read; a bare name carries no content.
std::expected<requests::ContactSelection, std::string> Codec<requests::ContactSelection>::decode(Value&& v) {
    static constexpr std::array<std::string_view, 2> names{"ids", "filter"};
    std::string_view name;
    const Value* content = nullptr;
    if (v.is_object()) {
        if (v.members().size() != 1) return std::unexpected(msg::invalid_value("map", "map with a single key"));
        name = v.members()[0].key;
        content = &v.members()[0].value;
    } else if (v.is_string()) {
        name = v.as_string();
    } else {
        return std::unexpected(msg::invalid_type(describe(v, "null"), "string or map"));
    }
    // Runs for bare names too, so "all" is reported as unknown, while "ids" without content gets
    // as far as the next check.
    if (name != names[0] && name != names[1])
        return std::unexpected(msg::unknown_variant(name, names.data(), names.size()));
    if (!content) return std::unexpected(msg::invalid_type("unit variant", "newtype variant"));
    try {
        if (name == names[0])
            return requests::ContactSelection{requests::SelectedIds{from_content<std::vector<Uuid>>(*content)}};
        return requests::ContactSelection{requests::SelectedByFilter{from_content<requests::LogFilter>(*content)}};
    } catch (const Error& e) {
        // The content readers throw, but decode answers with a value, so their message is passed
        // on as the error.
        return std::unexpected(e.message());
    }
}

}  // namespace korvale::json

namespace korvale::requests {

SyncPreferences sync_preferences_from_text(std::string_view text) { return json::from_text<SyncPreferences>(text); }

std::string sync_preferences_to_text(const SyncPreferences& preferences) { return json::to_compact(preferences); }

}  // namespace korvale::requests

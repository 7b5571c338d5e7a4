/*
 * Checks an export recipe member by member and returns the message of the first rule broken, so
 * the order of the tests decides what a recipe with several faults reports. It also builds the
 * station count pair for imports.
 */
#include "model/export_rule.hpp"

#include <algorithm>

#include "base/text.hpp"

namespace korvale::model {

namespace {

bool all_bytes(std::string_view s, bool (*ok)(char)) { return std::all_of(s.begin(), s.end(), ok); }

bool id_byte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}
// Upper case only: "CALL" passes and "Call" does not.
bool adif_byte(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

}  // namespace

std::optional<std::string> check_export_recipe(const ExportRule& rule,
                                               const std::optional<std::string>& reference_program) {
    if (rule.id.empty() || rule.id.size() > 64 || !all_bytes(rule.id, id_byte)) return "invalid export recipe id";
    if (text::trim(rule.name).empty() || rule.name.size() > 128) return "invalid export recipe name";
    const auto groups = [&](GroupBy g) { return std::find(rule.group_by.begin(), rule.group_by.end(), g); };
    // An empty group_by is refused here too.
    if (groups(GroupBy::station_call) == rule.group_by.end()) return "export must group by station_call";
    // The size test comes first and so bounds the pairwise search for repeats; the same holds for
    // required_fields below.
    if (rule.group_by.size() > 4 || has_repeated_element(rule.group_by)) return "invalid export grouping";
    // A recipe cannot settle this alone, since the program belongs to the rule pack.
    if (groups(GroupBy::local_reference) != rule.group_by.end() && !reference_program)
        return "local_reference grouping requires reference_program";
    if (rule.required_fields.size() > 32 || has_repeated_element(rule.required_fields))
        return "invalid required fields";
    for (const auto& name : rule.required_fields) {
        if (name.empty() || name.size() > 64 || !all_bytes(name, adif_byte)) return "invalid required ADIF field";
        // Such names are made of valid ADIF bytes and pass the test above, so the prefix needs its
        // own.
        if (name.starts_with("APP_KORVALE_")) return "internal metadata is not an export requirement";
    }
    return std::nullopt;
}

json::Value station_count_value(std::string_view callsign, std::uint64_t records) {
    // std::uint64_t is a different integer type on different platforms; the cast hands json::Value
    // the same one everywhere.
    return json::Value::array({json::Value(callsign), json::Value(static_cast<unsigned long long>(records))});
}

}  // namespace korvale::model

#pragma once
// An export recipe: how an export package is cut from the contacts of a
// logbook. Recipes travel inside rule packs and are used by the export, so
// the record lives here. Readers check shape only; check_export_recipe gives
// the members their admissible values.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.hpp"

namespace korvale::model {

enum class OutputFormat : std::uint8_t { adif };
enum class GroupBy : std::uint8_t { station_call, utc_date, local_reference, activity };

struct ExportRule {
    std::string id;
    std::string name;
    OutputFormat format = OutputFormat::adif;
    std::vector<GroupBy> group_by;
    std::vector<std::string> required_fields;
    bool operator==(const ExportRule&) const = default;
};

constexpr auto json_enum(json::type_t<OutputFormat>) {
    return json::enumeration<OutputFormat>({{OutputFormat::adif, "adif"}});
}
constexpr auto json_enum(json::type_t<GroupBy>) {
    return json::enumeration<GroupBy>({{GroupBy::station_call, "station_call"},
                                       {GroupBy::utc_date, "utc_date"},
                                       {GroupBy::local_reference, "local_reference"},
                                       {GroupBy::activity, "activity"}});
}

// Every member is written, an empty required_fields as [].
constexpr auto json_record(json::type_t<ExportRule>) {
    return json::record<ExportRule>("ExportRule", json::field("id", &ExportRule::id),
                                    json::field("name", &ExportRule::name), json::field("format", &ExportRule::format),
                                    json::field("group_by", &ExportRule::group_by),
                                    json::defaulted("required_fields", &ExportRule::required_fields));
}

// Whether two elements of a list are equal; the lists checked are short.
template <class T>
bool has_repeated_element(const std::vector<T>& items) {
    for (std::size_t i = 0; i < items.size(); ++i)
        for (std::size_t j = i + 1; j < items.size(); ++j)
            if (items[i] == items[j]) return true;
    return false;
}

// The first rule the recipe breaks, or nothing. reference_program is the
// rule pack's.
std::optional<std::string> check_export_recipe(const ExportRule& rule,
                                               const std::optional<std::string>& reference_program);

// One entry of an ADIF import's `stations`: [callsign, records].
json::Value station_count_value(std::string_view callsign, std::uint64_t records);

}  // namespace korvale::model

KORVALE_JSON_EXTERN(korvale::model::ExportRule)

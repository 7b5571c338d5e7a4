#pragma once
// Two records that requests both call Selection: the scope of an export
// (which contacts an export by recipe covers; kept in its manifest), and one
// choice made while accepting a QSL file (a file entry paired with a local
// contact). Neither is the contact selection of the bulk-change requests.
// Reading checks shape and types only; the consumers apply their limits.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ids.hpp"
#include "json/json.hpp"
#include "json/value.hpp"
#include "model/rule_filter.hpp"

namespace korvale::model {

struct ExportSelection {
    std::string station_callsign;              // empty: any station
    std::vector<std::string> activity_ids;     // empty: any work profile
    std::optional<std::vector<Uuid>> qso_ids;  // none: no restriction; empty: no contact
    RuleFilter filter;
    bool operator==(const ExportSelection&) const = default;
};

// Every member may be absent (qso_ids also null); all four are always
// written, qso_ids as null when absent.
constexpr auto json_record(json::type_t<ExportSelection>) {
    return json::record<ExportSelection>("Selection",  //
                                         json::defaulted("station_callsign", &ExportSelection::station_callsign),
                                         json::defaulted("activity_ids", &ExportSelection::activity_ids),
                                         json::defaulted("qso_ids", &ExportSelection::qso_ids),
                                         json::defaulted("filter", &ExportSelection::filter));
}

struct QslSelection {
    std::string digest;                       // the file entry, as its preview lists it
    Uuid qso;                                 // the local contact chosen for it
    std::vector<std::string> expected_heads;  // the contact's heads when previewed
    bool operator==(const QslSelection&) const = default;
};

constexpr auto json_record(json::type_t<QslSelection>) {
    return json::record<QslSelection>("Selection",  //
                                      json::field("digest", &QslSelection::digest),
                                      json::field("qso", &QslSelection::qso),
                                      json::field("expected_heads", &QslSelection::expected_heads));
}

// From a request's parsed value, or from stored text (a repeated key is
// refused there).
ExportSelection read_export_selection(const json::Value& value);
ExportSelection read_export_selection(std::string_view text);

// The three written forms: a JSON value (members in key order), compact
// text and indented text (members in declaration order).
json::Value export_selection_to_value(const ExportSelection& selection);
std::string export_selection_to_compact(const ExportSelection& selection);
std::string export_selection_to_pretty(const ExportSelection& selection);

QslSelection read_qsl_selection(const json::Value& value);
// The `selected` list of a QSL file acceptance, read element by element.
std::vector<QslSelection> read_qsl_selections(const json::Value& value);

}  // namespace korvale::model

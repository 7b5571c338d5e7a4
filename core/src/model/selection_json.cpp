/*
 * Reads and writes the two selection records by handing each call to the json library, which works
 * from the member lists declared beside the types. No value is checked or changed here beyond
 * that, so a change to the stored shape belongs in those member lists.
 */
#include "model/selection_json.hpp"

namespace korvale::model {

ExportSelection read_export_selection(const json::Value& value) { return json::from_content<ExportSelection>(value); }
ExportSelection read_export_selection(std::string_view text) { return json::from_text<ExportSelection>(text); }

json::Value export_selection_to_value(const ExportSelection& selection) { return json::to_value(selection); }
std::string export_selection_to_compact(const ExportSelection& selection) { return json::to_compact(selection); }
std::string export_selection_to_pretty(const ExportSelection& selection) { return json::to_pretty(selection); }

QslSelection read_qsl_selection(const json::Value& value) { return json::from_content<QslSelection>(value); }
std::vector<QslSelection> read_qsl_selections(const json::Value& value) {
    return json::from_content<std::vector<QslSelection>>(value);
}

}  // namespace korvale::model

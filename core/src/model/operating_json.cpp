/*
 * Gives each conversion of the station settings, to and from text and JSON values, a plain
 * function, with all the work done from the record tables in the header.
 */
#include "model/operating_json.hpp"

namespace korvale::model {

Operating read_operating(std::string_view text) { return json::from_text<Operating>(text); }
Operating operating_from_value(const json::Value& value) { return json::from_buffered<Operating>(value); }
void write_operating_json(const Operating& operating, std::string& out) { json::write_compact(out, operating); }
json::Value operating_to_value(const Operating& operating) { return json::to_value(operating); }
std::string operating_canonical(const Operating& operating) { return json::to_canonical(operating); }

}  // namespace korvale::model

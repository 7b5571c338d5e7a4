/*
 * Converts spot programs and lists through the JSON descriptions declared beside their types.
 */
#include "spotting/spot_list.hpp"

namespace korvale::spotting {

// Every value but pota gives "WWFF", so a third program needs its own case here.
std::string_view spot_program_label(SpotProgram program) noexcept {
    return program == SpotProgram::pota ? "POTA" : "WWFF";
}

std::vector<SpotProgram> spot_programs_from_value(const json::Value& value) {
    return json::from_value<std::vector<SpotProgram>>(value);
}

std::string spot_list_json(const SpotList& list) { return json::to_compact(list); }

}  // namespace korvale::spotting

#pragma once
// The spot rows the `heard` command answers, and their JSON forms: the
// `sources` argument is read, the list is only ever written.
#include <cstdint>
#include <string>
#include <vector>

#include "json/json.hpp"

namespace korvale::spotting {

struct SpotReference {
    std::string program;  // "POTA" or "WWFF"
    std::string code;     // upper case
    std::string name;     // may be empty
    bool operator==(const SpotReference&) const = default;
};
constexpr auto json_record(json::type_t<SpotReference>) {
    return json::record<SpotReference>("SpotReference", json::field("program", &SpotReference::program),
                                       json::field("code", &SpotReference::code),
                                       json::field("name", &SpotReference::name));
}

// One activator on one frequency.
struct SpotRow {
    std::string call;  // upper case, never empty
    std::uint64_t frequency_hz = 0;
    std::string band;
    std::string mode;     // upper case, may be empty
    std::int64_t at = 0;  // seconds since the Unix epoch
    std::vector<SpotReference> references;
    std::string place;    // POTA's location text; empty for WWFF
    std::string comment;  // empty for reverse-beacon spots
    bool operator==(const SpotRow&) const = default;
};
constexpr auto json_record(json::type_t<SpotRow>) {
    return json::record<SpotRow>("SpotRow", json::field("call", &SpotRow::call),
                                 json::field("frequency_hz", &SpotRow::frequency_hz),
                                 json::field("band", &SpotRow::band), json::field("mode", &SpotRow::mode),
                                 json::field("at", &SpotRow::at), json::field("references", &SpotRow::references),
                                 json::field("place", &SpotRow::place), json::field("comment", &SpotRow::comment));
}

struct SpotSourceError {
    std::string source;  // "POTA" or "WWFF"
    std::string error;
    bool operator==(const SpotSourceError&) const = default;
};
constexpr auto json_record(json::type_t<SpotSourceError>) {
    return json::record<SpotSourceError>("SpotSourceError", json::field("source", &SpotSourceError::source),
                                         json::field("error", &SpotSourceError::error));
}

struct SpotList {
    std::vector<SpotRow> spots;
    std::vector<SpotSourceError> failed;
    std::int64_t at = 0;  // when the fetch began; 0 before the epoch
};
constexpr auto json_record(json::type_t<SpotList>) {
    return json::record<SpotList>("SpotList", json::field("spots", &SpotList::spots),
                                  json::field("failed", &SpotList::failed), json::field("at", &SpotList::at));
}

enum class SpotProgram { pota, wwff };
constexpr auto json_enum(json::type_t<SpotProgram>) {
    return json::enumeration<SpotProgram>({{SpotProgram::pota, "pota"}, {SpotProgram::wwff, "wwff"}});
}
// "POTA" or "WWFF", as replies and references name the program.
std::string_view spot_program_label(SpotProgram program) noexcept;

// The `sources` argument: order and repeats kept.
std::vector<SpotProgram> spot_programs_from_value(const json::Value& value);
// The `heard` answer, members in the order of the records above.
std::string spot_list_json(const SpotList& list);

}  // namespace korvale::spotting

#pragma once
// The list of a logbook's programs with their last reports, and switching
// programs on and off or taking them out of the logbook. Programs are named
// by (digest, station callsign), matched byte for byte. Pinned by
// core/tests/programs/program_list_test.cpp.
#include <optional>
#include <string_view>
#include <vector>

#include "json/instances.hpp"
#include "json/json.hpp"
#include "programs/program.hpp"
#include "programs/report.hpp"
#include "store/store.hpp"

namespace korvale::programs {

// A program with its kept report, shortened (null when none), and whether
// that report was made for another definition or another state of the log.
struct ProgramWithResult {
    Program program;
    std::optional<Report> last_result;
    bool stale = false;
};

constexpr auto json_record(json::type_t<ProgramWithResult>) {
    using R = ProgramWithResult;
    return json::record<R>("ProgramWithResult", json::flattened(&R::program),
                           json::field("last_result", &R::last_result), json::field("stale", &R::stale));
}

// Stale against the credit input digest given (credit_input_digest_of the
// contacts the caller holds), or without it against the store's.
std::vector<ProgramWithResult> programs_with_results(store::Store& store, std::string_view credit_digest);
std::vector<ProgramWithResult> programs_with_results(store::Store& store);

// A signed program's setting becomes "removed" (its envelope stays); a
// program of the device-only list leaves that list. Every kept report of
// the program's id for that station goes, in one transaction.
void remove_program(store::Store& store, std::string_view digest, std::string_view station_callsign);

// Switching on needs a signature that still holds; switching off never
// does. A program of the device-only list keeps its switch in that list.
Program set_program_active(store::Store& store, std::string_view digest, std::string_view station_callsign,
                           bool active);

}  // namespace korvale::programs

KORVALE_JSON_EXTERN_VALUE(korvale::programs::ProgramWithResult)

#pragma once
// The programs of a logbook: a rule pack attached for one station callsign,
// switched on or off. Signed packs live in the collection (table packs, a
// synced setting per station); programs of the older device-only list stay
// in meta until they can be moved.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/json.hpp"
#include "rules/rule_pack.hpp"
#include "rules/rule_pack_json.hpp"
#include "store/store.hpp"

namespace korvale::programs {

using rules::RulePack;
using rules::SignedRulePack;

// An installed program, identified by (digest, station_callsign).
struct Program {
    std::string digest;  // SHA-256 of the pack's canonical text, lower-case hex
    RulePack rules;
    std::string station_callsign;           // A-Z, 0-9 and "/", may be empty
    std::optional<SignedRulePack> signed_;  // "signed" on the wire
    bool active = false;
    bool operator==(const Program&) const = default;
};

// Lists written by other versions and devices may leave out signed and
// active, also at the end of the array form, and carry members of their own.
constexpr auto json_record(json::type_t<Program>) {
    return json::record<Program>(
               "Program", json::field("digest", &Program::digest), json::field("rules", &Program::rules),
               json::field("station_callsign", &Program::station_callsign),
               json::defaulted("signed", &Program::signed_), json::defaulted("active", &Program::active))
        .skipping_unknown();
}

inline constexpr std::string_view kLocalProgramsKey = "local_award_programs_v1";
inline constexpr std::string_view kProgramsMovedKey = "award_programs_in_logbook_v1";
inline constexpr std::string_view kAuthorKeyKey = "program_author_key";
inline constexpr std::string_view kProgramSettingPrefix = "program:";
inline constexpr std::string_view kAwardResultPrefix = "award_result:";

// "program:" + digest + ":" + station.
std::string program_setting_key(std::string_view digest, std::string_view station_callsign);
// "award_result:" + digest + ":" + station: where the last report is kept.
std::string award_result_key(std::string_view digest, std::string_view station_callsign);
// (digest, station) of a program setting key; none for any other key.
std::optional<std::pair<std::string, std::string>> parse_program_setting_key(std::string_view key);

// Stores a signed pack in the collection's packs table after verifying it;
// storing one that is there already changes nothing.
void store_rule_pack(store::Store& store, const SignedRulePack& pack);

// The logbook's programs in display order (name, then station, as bytes;
// stable). Moves the device-only list into the collection until that has
// completed once; failures of the move are retried on the next load.
std::vector<Program> load_logbook_programs(store::Store& store);

// The program's signed envelope when it still matches its author's
// signature; otherwise the error.
const SignedRulePack& signature_verdict(const Program& program);

// The first program with exactly this digest and station (bytes); none.
const Program* find_installed_program(const std::vector<Program>& programs, std::string_view digest,
                                      std::string_view station_callsign);
// The same, or "program nie jest dodany do tego logu" (in both languages).
const Program& installed_program(const std::vector<Program>& programs, std::string_view digest,
                                 std::string_view station_callsign);

}  // namespace korvale::programs

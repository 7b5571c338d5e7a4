/*
 * Supplies the rule texts and hand-made logbook views that the export tests feed to the
 * preparation. A contact is built first, wrapped as a change in a variant and then placed in a
 * view under a numbered id. The views start out live with one variant, and tests turn them into
 * conflicts or deletions by setting flags or adding variants. Tests compare exact bytes and
 * digests made from these values, so changing a default here changes their expected results.
 */
#pragma once
// Rule packs, contacts and views for the export tests: the front end's two
// built-in recipe texts, a contact that every recipe there takes, and views
// made by hand in the states the preparation tells apart.
#include <string>
#include <string_view>
#include <vector>

#include "base/ids.hpp"
#include "model/change.hpp"
#include "model/qso.hpp"
#include "model/view.hpp"
#include "rules/rule_source.hpp"

namespace korvale::exports::testing {

inline constexpr std::string_view kBuiltInRecipes = R"(# Built-in neutral ADIF recipes.
format: darered/2
id: korvale.adif
name: Eksport ADIF
version: 1
role: participant
exports:
  - id: by-station
    name: Według znaku nadawanego
    format: adif
    group_by: [station_call]
    required_fields: [CALL, STATION_CALLSIGN, BAND, MODE, QSO_DATE, TIME_ON]
  - id: by-activity
    name: Według aktywności i daty UTC
    format: adif
    group_by: [station_call, activity, utc_date]
    required_fields: [CALL, STATION_CALLSIGN, BAND, MODE, QSO_DATE, TIME_ON]
)";

// Unlike the built-in recipes, this one groups by local reference and requires a grid square, so a
// plain contact from below lacks the reference and gives an issue until a test adds one.
inline constexpr std::string_view kReferenceRecipe = R"(format: darered/2
id: example.reference-export
name: Referencje POTA
version: 2
role: activator
reference_program: POTA
reference_format:
  example: US-1234
  pattern: '^[A-Z0-9]{1,4}-[0-9]{4,5}$'
exports:
  - id: by-reference
    name: Według znaku, referencji i daty UTC
    format: adif
    group_by: [station_call, local_reference, utc_date]
    required_fields: [CALL, GRIDSQUARE]
)";

inline rules::RuleSource yaml_source(std::string_view text) { return rules::YamlRuleSource{std::string(text)}; }

inline model::Qso contact(std::string station, std::string call, std::string start) {
    model::Qso q;
    q.station_callsign = std::move(station);
    q.call = std::move(call);
    // Copied from the record, because the parameter has already been moved from.
    q.operator_ = q.station_callsign;
    q.start_utc = std::move(start);
    q.band = "20m";
    q.mode = "CW";
    q.gridsquare = "JO91";
    return q;
}

// Ids that sort in the order given.
inline Uuid id_no(unsigned n) {
    // The number goes into the last two bytes, high byte first, so byte order is number order: 500
    // becomes 1 and 244. Above 65535 the numbers repeat. Bytes 6 and 8 carry the version and
    // variant marks of a version 4 UUID.
    Uuid id{};
    id.bytes[14] = static_cast<std::uint8_t>(n >> 8);
    id.bytes[15] = static_cast<std::uint8_t>(n);
    id.bytes[6] = 0x40;
    id.bytes[8] = 0x80;
    return id;
}

// A head is one character repeated 64 times, so variants of one view need different characters to
// be told apart.
inline model::Variant variant(model::Change change, char head = 'a') {
    return {std::string(64, head), id_no(999), std::move(change)};
}

inline model::QsoView live_view(const Uuid& id, model::Qso q) {
    model::QsoView v;
    v.id = id;
    v.variants.push_back(variant(model::put_change(std::move(q))));
    return v;
}

}  // namespace korvale::exports::testing

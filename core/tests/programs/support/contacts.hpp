#pragma once
// Contacts, views and packs for the program tests: views with ids in a
// chosen order, and the rule packs of the rules fixtures.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "base/files.hpp"
#include "base/ids.hpp"
#include "model/change.hpp"
#include "model/view.hpp"
#include "rules/rule_pack.hpp"
#include "rules/rule_pack_json.hpp"
#include "support/paths.hpp"

namespace korvale::programs::testing {

// The id whose last two bytes are n: ids sort as their numbers.
inline Uuid id_of(std::uint16_t n) {
    Uuid id;
    id.bytes[6] = 0x40;
    id.bytes[8] = 0x80;
    id.bytes[14] = static_cast<std::uint8_t>(n >> 8);
    id.bytes[15] = static_cast<std::uint8_t>(n & 0xFF);
    return id;
}

inline model::Qso qso(std::string call, std::string band = "20m", std::string mode = "CW",
                      std::string start = "2024-05-01T10:00:00Z",
                      std::initializer_list<std::pair<const std::string, std::string>> fields = {}) {
    model::Qso q;
    q.station_callsign = "SP5ABC";
    q.call = std::move(call);
    q.operator_ = "SP5ABC";
    q.start_utc = std::move(start);
    q.band = std::move(band);
    q.mode = std::move(mode);
    for (const auto& [k, v] : fields) q.fields[k] = v;
    return q;
}

inline model::QsoView view(std::uint16_t n, model::Qso contact, bool deleted = false, bool conflict = false) {
    model::QsoView v;
    v.id = id_of(n);
    v.deleted = deleted;
    v.conflict = conflict;
    v.variants.push_back(model::Variant{std::string(64, 'a'), id_of(0), model::put_change(std::move(contact))});
    if (conflict) v.variants.push_back(v.variants.front());
    return v;
}

inline model::QsoView deleted_view(std::uint16_t n) {
    model::QsoView v;
    v.id = id_of(n);
    v.variants.push_back(model::Variant{std::string(64, 'b'), id_of(0), model::delete_change()});
    return v;
}

inline rules::RulePack fixture_pack(const std::string& name) {
    const std::string path = testing_support::source_dir().string() + "/core/tests/rules/fixtures/" + name + ".json";
    return rules::read_rule_pack_from_text(files::read_capped(path, 1 << 16));
}

// A counted field over a list of values.
inline rules::CountedField listed_field(std::string adif, std::vector<std::string> values) {
    rules::CountedField f;
    f.adif = std::move(adif);
    f.label = "State";
    f.values.list = std::move(values);
    return f;
}

// A darered/3 pack counting by the given dimensions, any contact.
inline rules::RulePack counting_pack(std::vector<rules::Field> unique_by, std::uint32_t points = 1,
                                     std::optional<rules::Field> multiplier = std::nullopt) {
    rules::RulePack p;
    p.format = "darered/3";
    p.id = "test-pack";
    p.name = "Test";
    p.version = 1;
    p.scoring = rules::Scoring{points, std::move(unique_by), multiplier};
    p.requirements = rules::Requirements{};
    return p;
}

}  // namespace korvale::programs::testing

#pragma once
// What one contact is to a rule pack: the values of each dimension, the
// scoring keys built from them, whether it counts as confirmed under the
// pack's credited channels, and the WPX prefix of a callsign. Pure
// functions of the contact, the pack and the confirmation sources.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/ids.hpp"
#include "model/log_filter.hpp"
#include "model/qso.hpp"
#include "model/view.hpp"
#include "rules/rule_pack.hpp"

namespace korvale::programs {

using rules::Field;
using rules::RulePack;

// One text per dimension of the pack's unique_by, in that order.
using ScoringKey = std::vector<std::string>;
// Contact id -> source labels recorded outside the contact ("QRZ", "Plik").
using ConfirmationSources = model::ConfirmationLabels;

// The values of one dimension for the contact, in order; empty: no value.
std::vector<std::string> qso_rule_inputs(const RulePack& pack, Field dimension, const model::Qso& qso);
// The same into out, whose buffers are kept.
void qso_rule_inputs_into(const RulePack& pack, Field dimension, const model::Qso& qso, std::vector<std::string>& out);

// The contact's scoring keys: the product of the unique_by dimensions' values;
// [id] when unique_by is empty; none without scoring.
std::vector<ScoringKey> program_rule_inputs(const RulePack& pack, const model::Qso& qso, const Uuid& id);

// The values of each unique_by dimension of a pack with scoring, one list
// per dimension into dims (reused between calls); false as soon as one
// dimension has none.
bool unique_by_values(const RulePack& pack, const model::Qso& qso, std::vector<std::vector<std::string>>& dims);

// Calls visit with the parts of each key of the product of dims, in
// program_rule_inputs' order (the first dimension varies slowest); parts is
// the caller's buffer, so a contact's keys cost no allocation.
template <class Visit>
void for_each_key_product(const std::vector<std::vector<std::string>>& dims, std::vector<const std::string*>& parts,
                          Visit&& visit, std::size_t from = 0) {
    if (from == 0) parts.resize(dims.size());
    if (from == dims.size()) {
        if (!dims.empty()) visit(std::span<const std::string* const>(parts));
        return;
    }
    for (const std::string& value : dims[from]) {
        parts[from] = &value;
        for_each_key_product(dims, parts, visit, from + 1);
    }
}

// Whether the contact counts as confirmed for the pack: through one of its
// credited channels, or, when it credits none, through any received
// confirmation or any recorded source.
bool contact_confirmed_for_rule(const RulePack& pack, const model::QsoView& view, const model::Qso& qso,
                                const ConfirmationSources& sources);

// Both confirmation answers of a contact from one look at its fields and
// sources: credited as contact_confirmed_for_rule; any as a received
// confirmation in its fields or any recorded source.
struct Confirmations {
    bool credited = false;
    bool any = false;
};
Confirmations contact_confirmations(const RulePack& pack, const model::QsoView& view, const model::Qso& qso,
                                    const ConfirmationSources& sources);
// The same with the contact's recorded sources found already: its labels,
// or null when none are recorded.
Confirmations contact_confirmations(const RulePack& pack, const model::Qso& qso,
                                    const std::vector<std::string>* labels);

// The WPX prefix of a callsign (portable designators handled), or none.
std::optional<std::string> wpx_prefix(std::string_view callsign);
// The prefix of one piece of a callsign: up to its last digit, when only
// letters follow it.
std::optional<std::string> wpx_part_prefix(std::string_view piece);

// "WWFF" in any case, or 3 to 6 ASCII letters and digits ending in "FF".
bool is_reference_program(std::string_view name) noexcept;
// Whether a reference of reference_program belongs to a pack for
// pack_program: equal ignoring ASCII case, or a pack for WWFF taking any
// program of its family. Not symmetric.
bool reference_program_matches(std::string_view pack_program, std::string_view reference_program) noexcept;

// A local reference with this program and code, both ignoring ASCII case.
bool qso_has_local_reference(const model::Qso& qso, std::string_view program, std::string_view code);

}  // namespace korvale::programs

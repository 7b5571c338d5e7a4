#pragma once
// Programs applied to logged contacts: the exchange rules of the contest
// program in use, and the worked key by which an activation counts its
// distinct contacts.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.hpp"
#include "model/qso.hpp"
#include "programs/mark_records.hpp"
#include "programs/program.hpp"
#include "rules/rule_pack.hpp"
#include "store/store.hpp"

namespace korvale::programs {

// The logging rules of the first active program whose contest_id equals the
// trimmed identifier, ignoring ASCII case.
std::optional<rules::Logging> find_program_ignore_case(std::span<const Program> programs, std::string_view contest_id);
std::optional<rules::Logging> find_logbook_program(store::Store& store, std::string_view contest_id);

// Fills own zones from the station's entity and CQZ/ITUZ from the received
// exchange, as the logging rules ask. Never fails.
void apply_program_exchange(const rules::Logging& logging, model::Qso& qso);

struct WorkedKey {
    std::string call;
    std::string band;
    std::string mode;
    std::vector<std::string> references;
    auto operator<=>(const WorkedKey&) const = default;
};

// The call, and band, mode and remote references of the program where the
// dimensions count them; empty dimensions: remote_call, band, mode,
// remote_reference.
WorkedKey contact_worked_key(const model::Qso& qso, std::string_view reference_program,
                             std::span<const rules::Field> dimensions);

// The requirements of the first active activator program whose
// reference_program equals the program ignoring ASCII case.
const rules::Requirements* activator_requirements(std::span<const Program> programs, std::string_view program);

// One row per given own reference, in order: the contacts carrying it, each
// activation key once, and the minimum score of its activator program.
std::vector<ActivationProgress> activation_progress(std::span<const Program> programs,
                                                    std::span<const model::Reference> own,
                                                    std::span<const model::Qso* const> contacts);

// The same for the local references among those given, over the live
// contacts that started on the UTC day "YYYY-MM-DD"; nothing is read when
// none of them is local.
std::vector<ActivationProgress> activation_progress_today(store::Store& store,
                                                          std::span<const model::Reference> references,
                                                          std::string_view today);

}  // namespace korvale::programs

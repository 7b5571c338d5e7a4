#pragma once
// What the active programs would make of a contact not yet logged (the
// entry being typed, a spotted station): nothing, a key already held, one
// worked but awaiting confirmation, or something new. The key sets of the
// log are kept in one process-wide cache per state of the log.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "json/json.hpp"
#include "model/qso.hpp"
#include "model/view.hpp"
#include "programs/mark_records.hpp"
#include "programs/program.hpp"
#include "programs/report.hpp"
#include "programs/rule_inputs.hpp"
#include "store/store.hpp"

namespace korvale::programs {

// An active program in its JSON form with last_result: its kept report,
// shortened, or null.
struct ActiveProgram {
    Program program;
    std::optional<Report> last_result;
};

constexpr auto json_record(json::type_t<ActiveProgram>) {
    using R = ActiveProgram;
    return json::record<R>("ActiveProgram", json::flattened(&R::program), json::field("last_result", &R::last_result));
}

// The keys the log has worked (relaxed rules) and counted (own rules).
struct KeySets {
    std::set<ScoringKey> worked;
    std::set<ScoringKey> counted;
};

// The active programs, in display order.
std::vector<ActiveProgram> active_program_results(store::Store& store);

// What the candidates are judged against beside the views: the sources
// that confirmed the log's contacts and the credit input digest of the log.
// Asked for only when an active program is there to judge them, as working
// them out reads the whole log.
struct CreditRef {
    const ConfirmationSources* sources = nullptr;
    std::string digest;
};
using CreditLookup = std::function<CreditRef()>;

// One list per candidate; reads nothing when there are none. Without a
// lookup, the credit input is read from the store.
std::vector<std::vector<GainItem>> candidate_gains(store::Store& store, std::span<const model::QsoView> views,
                                                   std::span<const model::Qso> candidates);
std::vector<std::vector<GainItem>> candidate_gains(store::Store& store, std::span<const model::SharedView> views,
                                                   std::span<const model::Qso> candidates, const CreditLookup& credit);
std::vector<GainItem> entry_gain(store::Store& store, std::span<const model::QsoView> views,
                                 const model::Qso& candidate);
std::vector<GainItem> entry_gain(store::Store& store, std::span<const model::SharedView> views,
                                 const model::Qso& candidate, const CreditLookup& credit);

// Empties the process-wide cache (tests).
void clear_gain_cache();

}  // namespace korvale::programs

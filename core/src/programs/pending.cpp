// Bodies still to be written; each throws until it is.
#include "base/error.hpp"
#include "programs/applied.hpp"
#include "programs/engine.hpp"
#include "programs/gains.hpp"
#include "programs/grid.hpp"
#include "programs/notes.hpp"
#include "programs/program.hpp"
#include "programs/report.hpp"
#include "programs/results.hpp"
#include "programs/rule_inputs.hpp"

namespace korvale::programs {
namespace {
// Being noreturn lets the functions below that have a result type end with this call and no return
// statement. The Error is an ordinary one, so a caller that catches Error for other reasons
// catches this too.
[[noreturn]] void pending() { throw Error("not built yet"); }
}  // namespace

// The parameters stay unnamed here and below because no body reads them.
std::string program_setting_key(std::string_view, std::string_view) { pending(); }
std::string award_result_key(std::string_view, std::string_view) { pending(); }
std::optional<std::pair<std::string, std::string>> parse_program_setting_key(std::string_view) { pending(); }
// Even without a result to give, it throws, so a caller cannot take a quiet return for a stored
// pack.
void store_rule_pack(store::Store&, const SignedRulePack&) { pending(); }
// install_program calls this before its first write, so with this body an install ends here and
// leaves the store as it was.
std::vector<Program> load_logbook_programs(store::Store&) { pending(); }
// Throwing also spares the functions that return a reference from needing an object to refer to.
const SignedRulePack& signature_verdict(const Program&) { pending(); }
std::vector<std::string> logbook_author_key_ids(store::Connection&) { pending(); }
// The throw stays distinct from a null pointer, which a caller could read as "not installed".
const Program* find_installed_program(const std::vector<Program>&, std::string_view, std::string_view) { pending(); }
const Program& installed_program(const std::vector<Program>&, std::string_view, std::string_view) { pending(); }

std::vector<std::string> qso_rule_inputs(const RulePack&, Field, const model::Qso&) { pending(); }
std::vector<ScoringKey> program_rule_inputs(const RulePack&, const model::Qso&, const Uuid&) { pending(); }
bool contact_confirmed_for_rule(const RulePack&, const model::QsoView&, const model::Qso&, const ConfirmationSources&) {
    pending();
}
bool has_received_confirmation(const model::Qso&) { pending(); }
std::optional<std::string> wpx_prefix(std::string_view) { pending(); }
std::optional<std::string> wpx_part_prefix(std::string_view) { pending(); }
// This and the next function are noexcept: an exception leaving them would end the process through
// std::terminate. They return false instead, whatever the name, so code that branches on them
// takes its path for programs that are not reference programs.
bool is_reference_program(std::string_view) noexcept { return false; }
bool reference_program_matches(std::string_view, std::string_view) noexcept { return false; }
// Not noexcept, unlike the two above, so it can throw.
bool qso_has_local_reference(const model::Qso&, std::string_view, std::string_view) { pending(); }

// An empty optional would be an answer in itself, so none is returned.
std::optional<std::string_view> rule_filter_reason(const RulePack&, const model::Qso&, bool) { pending(); }
std::string_view engine_identifier(const RulePack&) { pending(); }
std::string qso_views_digest(std::span<const model::QsoView>) { pending(); }
Evaluation evaluate_program_contacts(const RulePack&, std::span<const model::QsoView>, const ConfirmedPredicate&) {
    pending();
}

GridAxis grid_axis_for_field(const rules::CountedField&, std::vector<std::string>) { pending(); }
// Takes the tallies by const reference, and throws before looking at them or at the axis.
Grid build_grid(const GridTallies&, const GridAxis&) { pending(); }

Report read_report(std::string_view) { pending(); }
Report build_award_report(const Program&, const AwardInputs&, const Clock&) { pending(); }
Report evaluate_award(store::Store&, const Program&, const CatalogLookup&, const Clock&) { pending(); }

CreditInput credit_input_digest(store::Store&) { pending(); }
Report compact_report(Report) { pending(); }
Report evaluate_program(store::Store&, const Program&, const CatalogLookup&, const Clock&) { pending(); }
// Throws rather than returning an empty optional, which would look the same as having no stored
// report.
std::optional<Report> stored_report(store::Connection&, const Program&) { pending(); }
json::Value completion_page(const Report&, bool, std::string_view, std::uint64_t, std::uint64_t) { pending(); }
json::Value completion_entries(store::Store&, const Program&, const CatalogLookup&, bool, std::string_view,
                               std::uint64_t, std::uint64_t) {
    pending();
}

KeySets program_key_sets(const Program&, std::span<const model::QsoView>, const ConfirmationSources&) { pending(); }
std::vector<json::Value> active_program_results(store::Store&) { pending(); }
// An empty list would pass for a contact that brings no gain; the throw prevents that reading here
// and in the two functions below.
std::vector<GainItem> candidate_gain(std::span<const Program>, const std::string&, std::span<const model::QsoView>,
                                     const ConfirmationSources&, const model::Qso&) {
    pending();
}
std::vector<std::vector<GainItem>> candidate_gains(store::Store&, std::span<const model::QsoView>,
                                                   std::span<const model::Qso>) {
    pending();
}
std::vector<GainItem> entry_gain(store::Store&, std::span<const model::QsoView>, const model::Qso&) { pending(); }
// Returns normally, so it may be called at any time. The gain functions above throw before they
// could keep anything, which leaves nothing to clear.
void clear_gain_cache() {}

// This function and the ones down to apply_notes have the same signatures as their namesakes in
// notes.cpp, so one binary can link only one of the two sets.
std::vector<std::string> comment_words(std::string_view) { pending(); }
std::pair<std::vector<std::string>, bool> note_codes(std::string_view, std::string_view, const std::set<std::string>&) {
    pending();
}
NotesScan scan_notes(store::Store&, std::string_view, const CatalogLookup&) { pending(); }
// Throws for an empty list of picks as well, instead of returning 0.
std::uint64_t apply_notes(store::Store&, std::string_view, std::span<const std::pair<Uuid, std::string>>) { pending(); }

std::optional<rules::Logging> find_program_ignore_case(std::span<const Program>, std::string_view) { pending(); }
std::optional<rules::Logging> find_logbook_program(store::Store&, std::string_view) { pending(); }
// The contact is passed for changing, but the throw comes first and leaves it untouched.
void apply_program_exchange(const rules::Logging&, model::Qso&) { pending(); }
WorkedKey contact_worked_key(const model::Qso&, std::string_view, std::span<const rules::Field>) { pending(); }
const rules::Requirements* activator_requirements(std::span<const Program>, std::string_view) { pending(); }

}  // namespace korvale::programs

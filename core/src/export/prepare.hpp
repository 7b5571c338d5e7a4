#pragma once
// An export package worked out in memory: the ADIF text of every file a
// recipe cuts from the logbook's contact views, and the manifest of what
// went in, what was left out and why. Given the same inputs and created_at
// the result is the same to the byte; only the manifest id is new.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ids.hpp"
#include "base/time.hpp"
#include "json/json.hpp"
#include "model/export_manifest.hpp"
#include "model/export_rule.hpp"
#include "model/qso.hpp"
#include "model/rule_filter.hpp"
#include "model/selection_json.hpp"
#include "model/view.hpp"
#include "rules/rule_source.hpp"
#include "store/parallel.hpp"

namespace korvale::exports {

// What the logbook keeps of a preparation, and what publishing writes.
struct PreparedExport {
    model::Manifest manifest;
    rules::RuleSource rule;                       // as received
    std::map<std::string, std::string> contents;  // file name -> ADIF text
    bool operator==(const PreparedExport&) const = default;
};

constexpr auto json_record(json::type_t<PreparedExport>) {
    return json::record<PreparedExport>("PreparedExport", json::field("manifest", &PreparedExport::manifest),
                                        json::field("rule", &PreparedExport::rule),
                                        json::field("contents", &PreparedExport::contents))
        .skipping_unknown();
}

PreparedExport read_prepared_export(std::string_view text);

inline constexpr std::size_t kViewLimit = 10000;

// Throws the first refusal: the selection's limits, its filter under the
// rule-pack checks, the rule source, the recipe, a contact that fails its
// checks, more than view_limit views taken in by the selection, and the
// package's limits. The logbook itself may hold any number of views.
// view_limit is there for the benchmarks, which measure selections larger
// than a package may take; the workers are the usable cores unless asked.
PreparedExport prepare_export_files(const rules::RuleSource& source, std::string_view recipe,
                                    const model::ExportSelection& selection, const Uuid& collection,
                                    const std::vector<const model::QsoView*>& views, std::string_view created_at,
                                    std::size_t view_limit = kViewLimit, const store::Parallelism& workers = {});
// The same over views held in one list.
PreparedExport prepare_export_files(const rules::RuleSource& source, std::string_view recipe,
                                    const model::ExportSelection& selection, const Uuid& collection,
                                    const std::vector<model::QsoView>& views, std::string_view created_at,
                                    std::size_t view_limit = kViewLimit, const store::Parallelism& workers = {});

// The codes of the contact's local references in the program, sorted and
// without repeats; none without a program.
std::vector<std::string> local_reference_codes(const model::Qso& qso, const std::optional<std::string>& program);

// The moment as a manifest writes it: UTC, "+00:00", and 0, 3, 6 or 9
// fraction digits, as few as hold it.
std::string manifest_time(UtcTime moment);

}  // namespace korvale::exports

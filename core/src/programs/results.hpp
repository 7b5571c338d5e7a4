#pragma once
// Evaluating an installed program and keeping its last report, the credit
// input digest that tells whether a kept report is current, and the paged
// completion lists.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/time.hpp"
#include "json/instances.hpp"
#include "json/json.hpp"
#include "programs/catalog_lookup.hpp"
#include "programs/program.hpp"
#include "programs/report.hpp"
#include "programs/rule_inputs.hpp"
#include "store/store.hpp"

namespace korvale::programs {

// The digest over the log digest, the confirmation sources and "credit/1",
// with the sources.
struct CreditInput {
    std::string digest;
    ConfirmationSources sources;
};
CreditInput credit_input_digest(store::Store& store);
// The digest over the store's log digest and the given sources, those
// the store's confirmations give (the session's contact cache keeps them).
std::string credit_input_digest_of(store::Connection& connection, const ConfirmationSources& sources);
// The same over a log digest read already.
std::string credit_input_digest_of(std::string log_digest, const ConfirmationSources& sources);

// The report as it travels and is kept: completion lists cut to 200 (their
// totals raised first), the evaluation's included and excluded emptied.
// Idempotent.
Report compact_report(Report report);

// Evaluates the program, keeps the shortened report under its award-result
// key and returns it.
Report evaluate_program(store::Store& store, const Program& program, const CatalogLookup& catalogs,
                        const Clock& clock = system_clock());

// Keeps the shortened report of a full one under its award-result key
// and returns it.
Report keep_report(store::Store& store, Report report);

// The kept report of the program, shortened; none when nothing is kept.
std::optional<Report> stored_report(store::Connection& connection, const Program& program);

// Longest page of completion_entries.
inline constexpr std::uint64_t kCompletionPageCap = 1000;

// One page of a completion list, and how many entries the query keeps.
struct CompletionPage {
    std::vector<catalog::Entry> entries;
    std::uint64_t total = 0;
};

constexpr auto json_record(json::type_t<CompletionPage>) {
    return json::record<CompletionPage>("CompletionPage", json::field("entries", &CompletionPage::entries),
                                        json::field("total", &CompletionPage::total));
}

// The held or missing entries of the report's completion whose code or
// name contains the query (trimmed, upper-cased), paged.
CompletionPage completion_page(const Report& report, bool missing, std::string_view query, std::uint64_t offset,
                               std::uint64_t limit);
// The same of a report's completion, whole.
CompletionPage completion_page(const std::optional<catalog::Completion>& completion, bool missing,
                               std::string_view query, std::uint64_t offset, std::uint64_t limit);

// The same after evaluating the program afresh.
CompletionPage completion_entries(store::Store& store, const Program& program, const CatalogLookup& catalogs,
                                  bool missing, std::string_view query, std::uint64_t offset, std::uint64_t limit);

}  // namespace korvale::programs

KORVALE_JSON_EXTERN_VALUE(korvale::programs::CompletionPage)

#include "programs/results.hpp"

#include <algorithm>
#include <tuple>

#include "base/text.hpp"
#include "confirmation_match/labels.hpp"
#include "projection/feed.hpp"
#include "store/rows.hpp"

namespace korvale::programs {

namespace {

// The longest completion list a kept or answered report carries.
constexpr std::size_t kCompletionListCap = 200;

template <class T>
void cut(std::vector<T>& list, std::uint64_t& total) {
    total = std::max<std::uint64_t>(total, list.size());
    if (list.size() > kCompletionListCap) list.resize(kCompletionListCap);
}

// Contains, on the upper-case forms; an empty needle is in every text.
bool contains_upper(std::string_view text, std::string_view needle) {
    return text::to_upper(text).find(needle) != std::string::npos;
}

}  // namespace

CreditInput credit_input_digest(store::Store& store) {
    CreditInput out;
    out.sources = confirmation_match::overlay_qrz_confirmations(store);
    out.digest = credit_input_digest_of(store.connection, out.sources);
    return out;
}

std::string credit_input_digest_of(store::Connection& connection, const ConfirmationSources& sources) {
    return credit_input_digest_of(projection::log_digest(connection), sources);
}

std::string credit_input_digest_of(std::string log_digest, const ConfirmationSources& sources) {
    return json::digest_of(
        std::tuple<std::string, ConfirmationSources, std::string>(std::move(log_digest), sources, "credit/1"));
}

Report compact_report(Report report) {
    if (report.completion) {
        catalog::Completion& c = *report.completion;
        cut(c.held, c.held_total);
        cut(c.missing, c.missing_total);
        cut(c.unknown, c.unknown_total);
    }
    report.evaluation.included.clear();
    report.evaluation.excluded.clear();
    return report;
}

Report evaluate_program(store::Store& store, const Program& program, const CatalogLookup& catalogs,
                        const Clock& clock) {
    return keep_report(store, evaluate_award(store, program, catalogs, clock));
}

namespace {

// The kept report is worked out again from the log at the next
// evaluation, so a power cut that loses its last write costs only that: its
// commit does not wait for the disk (the next synced commit to the file
// takes it there too). It is written on a connection of its own, closed
// after it, so that no pooled connection is left without synced commits.
void put_report(store::Connection& connection, std::string_view key, const Report& report) {
    const std::filesystem::path file = connection.file();
    if (file.empty() || connection.in_transaction()) return store::put_meta(connection, key, report);
    store::Connection own = store::open_connection(file, store::Connection::Mode::read_write);
    own.execute_batch("PRAGMA synchronous=NORMAL");
    store::put_meta(own, key, report);
}

}  // namespace

Report keep_report(store::Store& store, Report report) {
    report = compact_report(std::move(report));
    const Program& program = report.program;
    put_report(store.connection, award_result_key(program.digest, program.station_callsign), report);
    return report;
}

std::optional<Report> stored_report(store::Connection& connection, const Program& program) {
    auto report = store::load_json_by_id(connection, store::Table::meta,
                                         award_result_key(program.digest, program.station_callsign), read_report);
    if (!report) return std::nullopt;
    return compact_report(std::move(*report));
}

CompletionPage completion_page(const Report& report, bool missing, std::string_view query, std::uint64_t offset,
                               std::uint64_t limit) {
    return completion_page(report.completion, missing, query, offset, limit);
}

CompletionPage completion_page(const std::optional<catalog::Completion>& completion, bool missing,
                               std::string_view query, std::uint64_t offset, std::uint64_t limit) {
    std::vector<const catalog::Entry*> kept;
    if (completion) {
        const std::string needle = text::to_upper(text::trim(query));
        for (const catalog::Entry& e : missing ? completion->missing : completion->held)
            if (needle.empty() || contains_upper(e.code, needle) || contains_upper(e.name, needle)) kept.push_back(&e);
    }
    CompletionPage out;
    const std::uint64_t take = std::min(limit, kCompletionPageCap);
    for (std::uint64_t i = offset; i < kept.size() && i - offset < take; ++i) out.entries.push_back(*kept[i]);
    out.total = kept.size();
    return out;
}

CompletionPage completion_entries(store::Store& store, const Program& program, const CatalogLookup& catalogs,
                                  bool missing, std::string_view query, std::uint64_t offset, std::uint64_t limit) {
    return completion_page(evaluate_award(store, program, catalogs), missing, query, offset, limit);
}

}  // namespace korvale::programs

KORVALE_JSON_INSTANTIATE_VALUE(korvale::programs::CompletionPage)

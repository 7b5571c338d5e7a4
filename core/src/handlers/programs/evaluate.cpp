#include "handlers/programs/evaluate.hpp"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "base/threads.hpp"
#include "catalog/completion.hpp"
#include "catalog/installed.hpp"
#include "contact_cache/contact_cache.hpp"
#include "handlers/award_cache.hpp"
#include "programs/notes.hpp"
#include "programs/program.hpp"
#include "programs/results.hpp"
#include "store/sqlite.hpp"

namespace korvale::handlers {

programs::CatalogLookup logbook_catalogs(store::Store& store) {
    return [&store](std::string_view program) { return catalog::catalog_for_program(store, program); };
}

namespace {

// The logbook's contacts as the session's cache holds them.
struct HeldViews {
    std::shared_ptr<const contact_cache::ContactCache> cache;
    std::vector<const model::QsoView*> views;
};

HeldViews held_views(session::Session& session, store::Store& store) {
    HeldViews held;
    held.cache = contact_cache::cached_contacts(session.slot<contact_cache::ContactCacheSlot>(), store);
    held.views = model::view_pointers(*held.cache->contacts);
    return held;
}

// The same, and the credit input digest of that record, worked out once
// for it.
struct HeldContacts : HeldViews {
    std::string credit_digest;
};

HeldContacts held_contacts(session::Session& session, store::Store& store) {
    HeldContacts held{held_views(session, store), {}};
    held.credit_digest = credit_digest_of(session, store, held.cache);
    return held;
}

programs::Report report_over(store::Store& store, const programs::Program& program, const HeldContacts& held) {
    return programs::evaluate_award(store, program,
                                    {{},
                                     &contact_cache::confirmation_labels(*held.cache),
                                     held.credit_digest,
                                     logbook_catalogs(store),
                                     held.views});
}

// What a kept completion was made from beside the contacts: the program
// and every catalog listed.
std::string completion_key(store::Store& store, const programs::Program& program) {
    std::string key = program.digest + ":" + program.station_callsign;
    for (const catalog::Summary& c : catalog::catalogs(store)) key += "\n" + c.program + ":" + c.digest;
    return key;
}

// The full report, its completion kept for the pages.
programs::Report evaluated(session::Session& session, store::Store& store, const programs::Program& program,
                           const HeldContacts& held,
                           std::shared_ptr<const std::optional<catalog::Completion>>* kept = nullptr) {
    // Listed before the evaluation reads them: a catalog changed meanwhile
    // makes the next page's key differ.
    const std::string key = completion_key(store, program);
    programs::Report report = report_over(store, program, held);
    auto completion = std::make_shared<const std::optional<catalog::Completion>>(report.completion);
    if (kept) *kept = completion;
    session.slot<AwardCache>().with([&](AwardRecord& r) {
        if (r.contacts.lock() != held.cache) r = {held.cache, held.credit_digest, {}};
        r.completions[key] = std::move(completion);
    });
    return report;
}

// The record's credit input digest read in one read transaction of the
// store, or none when the store no longer holds the state the record was
// read from: a digest read then would be of a later state than the one the
// engine evaluates.
std::optional<std::string> digest_of_held_state(session::Session& session, store::Store& store,
                                                const std::shared_ptr<const contact_cache::ContactCache>& cache) {
    store::Transaction snapshot(store.connection, store::Transaction::Kind::deferred);
    if (!contact_cache::holds_state_of(store.connection, *cache)) return std::nullopt;
    std::string digest = credit_digest_of(session, store, cache);
    snapshot.commit();
    return digest;
}

// How often an evaluation is made again over the record brought up to date
// when the log was written to while its digest was read; after that the
// digest is the one read last.
constexpr int kEvaluationTries = 3;

// The same, the record's credit input digest worked out beside the engine
// when none is kept for it yet (the first evaluation of a freshly read
// log): the engine does not read it, the report only carries it.
programs::Report evaluated_with_digest(session::Session& session, store::Store& store, const programs::Program& program,
                                       HeldViews views,
                                       std::shared_ptr<const std::optional<catalog::Completion>>* kept = nullptr) {
    for (int attempt = 1;; ++attempt) {
        std::string known = kept_credit_digest(session, views.cache);
        HeldContacts held{std::move(views), std::move(known)};
        if (!held.credit_digest.empty()) return evaluated(session, store, program, held, kept);
        std::optional<std::string> digest;
        std::exception_ptr digest_failure, failure;
        std::thread beside = spawn_named("korvale-credit", [&] {
            try {
                store::Store own = session::open_joined_store(session);
                digest = digest_of_held_state(session, own, held.cache);
            } catch (...) {
                digest_failure = std::current_exception();
            }
        });
        programs::Report report;
        try {
            report = evaluated(session, store, program, held, kept);
        } catch (...) {
            failure = std::current_exception();
        }
        beside.join();
        // The digest's error first, as when it was worked out before the engine.
        if (digest_failure) std::rethrow_exception(digest_failure);
        if (failure) std::rethrow_exception(failure);
        if (!digest && attempt == kEvaluationTries) digest = credit_digest_of(session, store, held.cache);
        if (digest) {
            report.log_digest = std::move(*digest);
            return report;
        }
        views = held_views(session, store);
    }
}

}  // namespace

programs::Report award_report(session::Session& session, store::Store& store, const programs::Program& program) {
    return report_over(store, program, held_contacts(session, store));
}

json::Written<programs::Report> evaluate_program(session::Session& session, const requests::EvaluateProgram& request) {
    store::Store store = session::open_joined_store(session);
    const auto list = programs::load_logbook_programs(store);
    const programs::Program& program = programs::installed_program(list, request.digest, request.station_callsign);
    return json::Written<programs::Report>(
        programs::keep_report(store, evaluated_with_digest(session, store, program, held_views(session, store))));
}

programs::CompletionPage completion_entries(session::Session& session, const requests::CompletionEntries& request) {
    store::Store store = session::open_joined_store(session);
    const auto list = programs::load_logbook_programs(store);
    const programs::Program& program = programs::installed_program(list, request.digest, request.station_callsign);
    HeldViews held = held_views(session, store);
    const std::string key = completion_key(store, program);
    auto completion = session.slot<AwardCache>().with(
        [&](AwardRecord& r) -> std::shared_ptr<const std::optional<catalog::Completion>> {
            if (r.contacts.lock() != held.cache) return nullptr;
            const auto kept = r.completions.find(key);
            return kept == r.completions.end() ? nullptr : kept->second;
        });
    if (!completion) evaluated_with_digest(session, store, program, std::move(held), &completion);
    return programs::completion_page(*completion, request.missing, request.query, request.offset, request.limit);
}

programs::NotesScan scan_notes(session::Session& session, const requests::ScanNotes& request) {
    store::Store store = session::open_joined_store(session);
    const HeldViews held = held_views(session, store);
    return programs::scan_notes(held.views, request.program, logbook_catalogs(store));
}

NotesWritten apply_notes(store::Store& store, const requests::ApplyNotes& request) {
    const std::uint64_t written = programs::apply_notes(store, request.program, request.picks);
    return {written};
}

}  // namespace korvale::handlers

KORVALE_JSON_INSTANTIATE_VALUE(korvale::handlers::NotesWritten)

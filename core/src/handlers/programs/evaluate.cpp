#include "handlers/programs/evaluate.hpp"

#include "catalog/installed.hpp"
#include "programs/notes.hpp"
#include "programs/program.hpp"
#include "programs/results.hpp"
#include "session/contact_cache.hpp"

namespace korvale::handlers {

programs::CatalogLookup logbook_catalogs(store::Store& store) {
    return [&store](std::string_view program) { return catalog::catalog_for_program(store, program); };
}

namespace {

// The logbook's contacts as the session's cache holds them, and the credit
// input digest of that record, worked out once for it.
struct HeldContacts {
    std::shared_ptr<const session::ContactCache> cache;
    std::vector<const model::QsoView*> views;
    std::string credit_digest;
};

HeldContacts held_contacts(session::Session& session, store::Store& store) {
    HeldContacts held;
    held.cache = session::cached_contacts(session.contact_cache(), store);
    held.views.reserve(held.cache->contacts->size());
    for (const session::SharedView& v : *held.cache->contacts) held.views.push_back(v.get());
    held.credit_digest = session.award_cache().with(
        [&](session::AwardRecord& r) { return r.contacts.lock() == held.cache ? r.credit_digest : std::string(); });
    if (!held.credit_digest.empty()) return held;
    held.credit_digest = programs::credit_input_digest_of(store.connection, session::confirmation_labels(*held.cache));
    session.award_cache().with([&](session::AwardRecord& r) {
        if (r.contacts.lock() != held.cache) r = {held.cache, {}, {}};
        r.credit_digest = held.credit_digest;
    });
    return held;
}

programs::Report report_over(store::Store& store, const programs::Program& program, const HeldContacts& held) {
    return programs::evaluate_award(
        store, program,
        {{}, &session::confirmation_labels(*held.cache), held.credit_digest, logbook_catalogs(store), held.views});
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
    session.award_cache().with([&](session::AwardRecord& r) {
        if (r.contacts.lock() != held.cache) r = {held.cache, held.credit_digest, {}};
        r.completions[key] = std::move(completion);
    });
    return report;
}

}  // namespace

programs::Report award_report(session::Session& session, store::Store& store, const programs::Program& program) {
    return report_over(store, program, held_contacts(session, store));
}

programs::Report evaluate_program(session::Session& session, const requests::EvaluateProgram& request) {
    store::Store store = session::open_joined_store(session);
    const auto list = programs::load_logbook_programs(store);
    const programs::Program& program = programs::installed_program(list, request.digest, request.station_callsign);
    const HeldContacts held = held_contacts(session, store);
    return programs::keep_report(store, evaluated(session, store, program, held));
}

json::Value completion_entries(session::Session& session, const requests::CompletionEntries& request) {
    store::Store store = session::open_joined_store(session);
    const auto list = programs::load_logbook_programs(store);
    const programs::Program& program = programs::installed_program(list, request.digest, request.station_callsign);
    const HeldContacts held = held_contacts(session, store);
    const std::string key = completion_key(store, program);
    auto completion = session.award_cache().with(
        [&](session::AwardRecord& r) -> std::shared_ptr<const std::optional<catalog::Completion>> {
            if (r.contacts.lock() != held.cache) return nullptr;
            const auto kept = r.completions.find(key);
            return kept == r.completions.end() ? nullptr : kept->second;
        });
    if (!completion) evaluated(session, store, program, held, &completion);
    return programs::completion_page(*completion, request.missing, request.query, request.offset, request.limit);
}

programs::NotesScan scan_notes(store::Store& store, const requests::ScanNotes& request) {
    return programs::scan_notes(store, request.program, logbook_catalogs(store));
}

NotesWritten apply_notes(store::Store& store, const requests::ApplyNotes& request) {
    const std::uint64_t written = programs::apply_notes(store, request.program, request.picks);
    return {written};
}

}  // namespace korvale::handlers

KORVALE_JSON_INSTANTIATE_VALUE(korvale::handlers::NotesWritten)

/*
 * Produces the ADIF export, its proposed file name, the contest session list and the Cabrillo log
 * from the session's cached contacts. Each operation opens its own store, copies what it needs out
 * of the cache and lets both go before the formatting or writing starts. The session list and the
 * Cabrillo log draw on the same contest contacts and the same country lookup, so they work from
 * one choice of contacts.
 */
#include "handlers/files/exports.hpp"

#include <algorithm>
#include <set>

#include "adif/writer.hpp"
#include "base/error.hpp"
#include "base/files.hpp"
#include "base/text.hpp"
#include "cabrillo/messages.hpp"
#include "cabrillo/sessions.hpp"
#include "contact_cache/contact_cache.hpp"
#include "contact_cache/marks.hpp"
#include "cty/callsign_country.hpp"
#include "handlers/messages.hpp"
#include "logbooks/view_queries.hpp"
#include "model/log_filter.hpp"
#include "model/selections.hpp"
#include "store/settings.hpp"

namespace korvale::handlers {
namespace {

// The current contacts that carry a contest id, in the cache's order: the
// only ones a contest session or its log is made of, and copying the rest
// of a large log would hold a second copy of it for nothing.
std::vector<model::Qso> contest_contacts(session::Session& session) {
    store::Store store = open_joined_store(session);
    const auto cache = cached_contacts(session.slot<contact_cache::ContactCacheSlot>(), store);
    std::vector<model::Qso> out;
    // A view with no current contact gives null and is passed over, as is a contact without a
    // contest id.
    for (const model::SharedView& v : *cache->contacts)
        if (const model::Qso* q = model::current_qso(*v); q && cabrillo::qso_contest_id(*q)) out.push_back(*q);
    return out;
}

}  // namespace

ImportReport export_adif(session::Session& session, const requests::ExportAdif& request, const Clock& clock) {
    // Declared outside the block because the copies outlive the store handle and the cache
    // reference, which are both released before the sort and the file write.
    std::vector<model::Qso> contacts;
    {
        store::Store store = open_joined_store(session);
        const auto cache = cached_contacts(session.slot<contact_cache::ContactCacheSlot>(), store);
        const model::UuidSet ids(request.ids.begin(), request.ids.end());
        const auto& new_ones = mark_index_of(*cache)->marks;
        const model::ConfirmationLabels& labels = confirmation_labels(*cache);
        contacts = model::select_qsos(*cache->contacts, ids, request.filter, new_ones, labels);
    }
    // Checked before the write, so an empty choice leaves a file already at the path as it was.
    if (contacts.empty()) throw Error(messages::nothing_to_export());
    // Stable, so contacts with the same start time keep the order the selection gave them.
    std::stable_sort(contacts.begin(), contacts.end(),
                     [](const model::Qso& a, const model::Qso& b) { return a.start_utc < b.start_utc; });
    const std::string text = adif::write_adif(contacts, adif::adif_created_text(clock.now()));
    try {
        files::write_atomic(request.path, text);
    } catch (const Error& e) {
        // The same words as the Cabrillo log's save.
        throw Error(format(cabrillo::kCannotSave, request.path), e);
    }
    ImportReport report;
    report.path = request.path;
    report.added = contacts.size();
    return report;
}

// For example "My Log (2)!" becomes "My_Log__2__" and, trimmed, "My_Log__2"; a count of 12 then
// ends the name in "_12-QSO.adi". Runs of "_" inside the name are kept.
std::string adif_file_name_for(std::string_view logbook_name, std::optional<std::uint64_t> count, UtcTime now) {
    std::string name;
    for (std::size_t at = 0; at < logbook_name.size();) {
        const std::size_t from = at;
        // Advances `at` past the whole character, which is why the loop has no step of its own. A
        // letter of several bytes is copied entire, and a symbol of several bytes becomes a single
        // "_".
        const char32_t c = text::next_code_point(logbook_name, at);
        if (c == U'-' || text::is_alphanumeric(c))
            name.append(logbook_name.substr(from, at - from));
        else
            name += '_';
    }
    const auto first = name.find_first_not_of('_');
    // The npos case covers a name that is empty or all "_", where there is no first position to
    // cut from.
    name = first == std::string::npos ? std::string() : name.substr(first, name.find_last_not_of('_') + 1 - first);
    if (name.empty()) name = "korvale";
    std::string out = name + "_" + format_date(now);
    // Tests whether a count was given, not its value: a count of 0 still adds "_0-QSO".
    if (count) out += "_" + std::to_string(*count) + "-QSO";
    return out + ".adi";
}

std::string adif_file_name(session::Session& session, const requests::AdifFileName& request, const Clock& clock) {
    std::string logbook_name;
    {
        store::Store store = open_joined_store(session);
        logbook_name = store::logbook_display_name(store.connection);
    }
    return adif_file_name_for(logbook_name, request.count, clock.now());
}

// The returned function captures nothing, so it may outlive this call. A callsign without an
// entity in the table gives no country, not an error.
cabrillo::CountryOf cty_country_of() {
    return [](std::string_view callsign) -> std::optional<cabrillo::Country> {
        const auto entity = cty::cty_entity_for_call(callsign);
        if (!entity) return std::nullopt;
        return cabrillo::Country{entity->dxcc, entity->cq_zone, entity->itu_zone};
    };
}

std::vector<cabrillo::ContestSession> contest_sessions(session::Session& session) {
    return cabrillo::handle_contest_sessions(contest_contacts(session), cty_country_of());
}

cabrillo::CabrilloReply cabrillo_log(session::Session& session, const requests::Cabrillo& request) {
    return cabrillo::cabrillo_log(contest_contacts(session), request.contest, request.start, request.options,
                                  request.path, cty_country_of());
}

}  // namespace korvale::handlers

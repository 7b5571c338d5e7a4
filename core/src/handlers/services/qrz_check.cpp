/*
 * Compares the logbook with QRZ and acts on what was found. A compare leaves two things behind: a
 * state in the session slot, from which an import takes its entries, and a stored review, which is
 * what the user is shown later. Importing and trashing change the log first and then cut the
 * finished rows from that review. An import therefore needs a compare earlier in the same session,
 * while trashing and the uploads do not use the slot.
 */
#include "handlers/services/qrz_check.hpp"

#include <algorithm>
#include <optional>

#include "base/threads.hpp"
#include "contact_cache/contact_cache.hpp"
#include "cty/callsign_country.hpp"
#include "handlers/messages.hpp"
#include "handlers/services/reviews.hpp"
#include "logbooks/batches.hpp"
#include "model/log_filter.hpp"
#include "qrz/check_messages.hpp"
#include "qrz/import.hpp"
#include "qrz/trash.hpp"
#include "store/presets.hpp"
#include "store/settings.hpp"

namespace korvale::handlers {

namespace {

// The session slot of what the last successful QRZ check left for an
// import; empty until one ran in this session. "qrz state unavailable" once
// poisoned.
struct QrzCheckSlot : Guarded<std::optional<qrz::QrzCheckState>> {
    QrzCheckSlot() : Guarded(std::string("qrz state unavailable")) {}
};

constexpr std::string_view kService = "qrz";

// The stored review changed by edit and kept again; nothing without one.
template <class Edit>
void update_review(store::Connection& connection, Edit&& edit) {
    // The edit works on a copy read from the store, so an edit that throws leaves the stored
    // review as it was.
    std::optional<ReviewSummary> review = read_review_summary(connection, kService);
    if (!review) return;
    edit(review->answer);
    store_review_report(connection, kService, review->answer);
}

// True for an unsigned whole number equal to n, or strictly greater with `above`. A missing member
// or another kind of value gives false, and the kind is checked before as_u64 is called.
bool is_whole(const json::Value* v, std::uint64_t n, bool above) {
    if (!v || v->kind() != json::Value::Kind::unsigned_integer) return false;
    return above ? v->as_u64() > n : v->as_u64() == n;
}

// Replaces the member in place, or appends it.
void set_member(json::Value& object, std::string_view key, json::Value value) {
    if (json::Value* member = object.find(key))
        *member = std::move(value);
    else
        object.push_back(std::string(key), std::move(value));
}

}  // namespace

void refuse_in_listener_logbook(session::Session& session) {
    // This store is closed again on return; the handlers open their own afterwards.
    store::Store store = session::open_joined_store(session);
    if (store::is_listener_logbook(store.connection)) throw Error(messages::not_in_listener_logbook());
}

qrz::QrzCheckReport handle_qrz_compare(session::Session& session, const qrz::QrzLogbookService& service,
                                       const qrz::CheckClocks& clocks) {
    store::Store store = session::open_joined_store(session);
    const auto cache = contact_cache::cached_contacts(session.slot<contact_cache::ContactCacheSlot>(), store);
    auto [report, state] = qrz::qrz_compare(store, *cache->contacts, service, clocks);
    try {
        // Reached only after a compare that returned, so a failed one leaves the earlier state
        // ready for import.
        session.slot<QrzCheckSlot>().with([&](std::optional<qrz::QrzCheckState>& slot) { slot = std::move(state); });
    } catch (const Error&) {
        // a poisoned slot keeps what it had; the import then says so
    }
    store_review_report(store.connection, kService, json::to_value(report), *clocks.clock);
    return report;
}

std::vector<qrz::QrzContactOutcome> handle_qrz_confirm(session::Session& session, const requests::QrzConfirm& request,
                                                       const qrz::QrzLogbookService& service,
                                                       const qrz::CheckClocks& clocks) {
    // Only an upload is refused; the same request without it is allowed in a listener's logbook.
    if (request.upload) refuse_in_listener_logbook(session);
    store::Store store = session::open_joined_store(session);
    return qrz::qrz_upload_contacts(store, service, request.ids, request.upload, clocks);
}

std::vector<qrz::QrzContactOutcome> handle_qrz_send_missing(session::Session& session,
                                                            const requests::QrzSendMissing& request,
                                                            const qrz::QrzLogbookService& service,
                                                            const qrz::CheckClocks& clocks) {
    refuse_in_listener_logbook(session);
    store::Store store = session::open_joined_store(session);
    return qrz::qrz_send_missing(store, service, request.ids, clocks);
}

QrzImportReply handle_qrz_import_missing(session::Session& session, const requests::QrzImportMissing& request) {
    store::Store store = session::open_joined_store(session);
    // The entries leave the slot whatever happens to them later. Nothing in
    // the slot's lock may throw: that would poison it.
    const bool spares = !request.close_kinds.empty();
    // Taking and emptying happen under one lock, so two imports cannot both get the same entries.
    const auto taken = session.slot<QrzCheckSlot>().with(
        [&](std::optional<qrz::QrzCheckState>& slot) -> std::optional<std::vector<model::Qso>> {
            // No compare has run, which differs from one that found nothing. The error for it is
            // thrown after the lock is released.
            if (!slot) return std::nullopt;
            if (spares) return qrz::qrz_take_spares(*slot, request.close_kinds);
            // The state itself stays in the slot, so a second plain import takes an empty list and
            // adds 0 instead of asking for a new compare.
            return std::exchange(slot->qrz_only, {});
        });
    if (!taken) throw Error(tr(qrz::messages::kCompareFirst));
    // The entries may be older than the log, so they are checked against the contacts as cached
    // now, with a different test for close kinds than for a plain import.
    std::vector<model::Qso> contacts = [&] {
        const auto cache = contact_cache::cached_contacts(session.slot<contact_cache::ContactCacheSlot>(), store);
        return spares ? qrz::qrz_new_contacts(store, *cache->contacts, *taken)
                      : qrz::qrz_match_candidates(store, *cache->contacts, *taken);
    }();
    for (model::Qso& q : contacts) cty::cty_fill_fields(q);
    // Both activity fields are set from the same profile, replacing any values the entries
    // brought, so that id and name agree.
    if (request.activity) {
        const model::Preset profile = store::find_work_profile(store, *request.activity);
        for (model::Qso& q : contacts) {
            q.fields[std::string(model::kActivityIdField)] = profile.id.to_string();
            q.fields[std::string(model::kActivityNameField)] = profile.name;
        }
    }
    // Counted before the move below, after which the vector's size can no longer be relied on.
    const std::uint64_t added = contacts.size();
    if (!contacts.empty()) {
        session::ProgressThrottle reporter = session.progress_reporter();
        logbooks::import_qsos_batch(store, std::move(contacts), session::progress_fn(reporter));
    }
    // Runs even when nothing was added, because the entries have left the slot. An import that
    // throws does not get here, and the review keeps its rows.
    update_review(store.connection,
                  [&](json::Value& answer) { trim_review_after_import(answer, request.close_kinds); });
    return {added};
}

QrzTrashReply handle_qrz_trash_spares(session::Session& session, const requests::QrzTrashSpares& request) {
    store::Store store = session::open_joined_store(session);
    std::vector<logbooks::Correction> moves = qrz::qrz_spare_contacts(store, request.groups);
    // Taken before the corrections are moved away, as in the import.
    const std::uint64_t trashed = moves.size();
    if (!moves.empty()) {
        session::ProgressThrottle reporter = session.progress_reporter();
        logbooks::correct_qsos_batch(store, std::move(moves), session::progress_fn(reporter));
    }
    update_review(store.connection, [](json::Value& answer) { drop_spare_groups(answer); });
    return {trashed};
}

void trim_review_after_import(json::Value& answer, const std::vector<std::string>& kinds) {
    if (!answer.is_object()) return;
    // No kinds means a plain import: the list of missing contacts is emptied together with its
    // count, and the close rows stay. With kinds it is the other way round.
    if (kinds.empty()) {
        set_member(answer, "not_in_log", json::Value::array());
        set_member(answer, "not_in_log_count", json::Value(0));
        return;
    }
    json::Value* close = answer.find("close");
    if (!close || !close->is_array()) return;
    std::erase_if(close->items(), [&](const json::Value& row) {
        const json::Value* kind = row.is_object() ? row.find("kind") : nullptr;
        // A row without a text `kind` is kept. With kinds {a}, rows of kinds a, b, a leave only b.
        return kind && kind->is_string() && std::find(kinds.begin(), kinds.end(), kind->as_string()) != kinds.end();
    });
}

void drop_spare_groups(json::Value& answer) {
    json::Value* groups = answer.is_object() ? answer.find("ambiguous_list") : nullptr;
    if (!groups || !groups->is_array()) return;
    std::erase_if(groups->items(), [](const json::Value& row) {
        // Drops the groups with exactly one entry there and several here. There 1 and here 3 goes;
        // there 2 and here 3 stays, as does there 1 and here 1.
        return row.is_object() && is_whole(row.find("there"), 1, false) && is_whole(row.find("here"), 1, true);
    });
}

}  // namespace korvale::handlers

/*
 * Carries one contact change through a single write: the stored view is read, the caller's heads
 * are compared with it, the change is checked against the view's state, planned into events,
 * queued, projected and committed. A hook may run between projection and commit, so what it stores
 * in the meta rows lands with the contact or not at all. LogEntryHook is such a hook; it and
 * record_entry_rejection look for the other's meta row before writing their own, which keeps a
 * submission from being both logged and rejected.
 */
#include "logbooks/write.hpp"

#include <algorithm>

#include "base/error.hpp"
#include "json/json.hpp"
#include "logbooks/events.hpp"
#include "logbooks/messages.hpp"
#include "model/operating_json.hpp"
#include "model/view_json.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "store/sqlite.hpp"

namespace korvale::logbooks {
namespace {

// Points into the change itself, so normalizing through it alters the content that is later
// signed. Null for kinds without content, such as a delete.
model::Qso* carried_qso(model::Change& change) {
    if (auto* put = std::get_if<model::PutChange>(&change.value)) return &put->qso;
    if (auto* restore = std::get_if<model::RestoreChange>(&change.value)) return &restore->qso;
    return nullptr;
}

void check_valid(const model::Qso& qso) {
    if (auto valid = model::validate_qso(qso); !valid) throw valid.error();
}

}  // namespace

store::SignedEvent write_qso_change(store::Store& store, const Uuid& id, model::Change change,
                                    std::vector<std::string> expected_heads, const WriteHook& hook,
                                    const Clock& clock) {
    const model::ChangeKind kind = change.kind();
    if (kind == model::ChangeKind::purge) throw Error("erasing goes through Store::purge");
    if (kind == model::ChangeKind::confirm) throw Error("a confirmation is written with its contact");
    model::Qso* qso = carried_qso(change);
    if (qso) model::normalize_qso(*qso);

    EventWrite write(store, clock);
    store::Connection& connection = write.connection();

    const std::optional<model::QsoView> view = read_view(connection, id);
    // Compared inside the write transaction, so the heads cannot move between this check and the
    // events built on them.
    check_current_heads(view, expected_heads);
    // A stored view without variants has no heads a caller could name.
    if (view && view->variants.empty())
        throw Error("stale or incomplete heads: read QSO and explicitly select current heads");

    switch (kind) {
        case model::ChangeKind::put:
            check_valid(*qso);
            if (view && view->deleted) throw Error("deleted QSO requires restore");
            break;
        case model::ChangeKind::delete_:
            if (!view) throw Error("cannot delete absent QSO");
            break;
        case model::ChangeKind::restore:
            check_valid(*qso);
            if (!view || !view->deleted) throw Error("restore requires a tombstone");
            break;
        default: break;
    }

    // With two or more heads the change settles a conflict and keeps this type whatever its kind:
    // a put over heads A and B is signed as conflict_resolved, not qso_updated. A restore over two
    // heads still switches the plan mode.
    store::EventType type = store::EventType::conflict_resolved;
    PlanMode mode = PlanMode::correction;
    std::optional<model::Qso> previous;
    if (expected_heads.size() < 2) {
        switch (kind) {
            case model::ChangeKind::put:
                if (!view) {
                    type = store::EventType::qso_created;
                    mode = PlanMode::creation;
                } else {
                    type = store::EventType::qso_updated;
                    // A view in conflict has no single earlier content to compare with, so
                    // previous stays empty.
                    if (!view->conflict)
                        if (const model::Qso* before = first_variant_qso(*view)) previous = *before;
                }
                break;
            case model::ChangeKind::delete_: type = store::EventType::qso_deleted; break;
            default:
                type = store::EventType::qso_restored;
                mode = PlanMode::restore;
                break;
        }
    } else if (kind == model::ChangeKind::restore) {
        mode = PlanMode::restore;
    }

    QsoEventPlan plan;
    if (qso) plan = plan_qso_events(connection, id, *qso, mode, previous);

    EventWriter& writer = write.writer();
    // Queued first, which makes the contact's own event the one returned. After the move, qso
    // points into a moved-from change and must not be read.
    if (plan.contact_event) writer.push_signed_event(id, type, std::move(change), expected_heads);
    writer.push_confirmation_events(id, std::move(plan.records));
    if (writer.queue().empty()) throw Error("nothing to write");
    store::SignedEvent first = writer.queue().front().event;

    write.project(false, [](auto&&...) {});
    if (hook) hook(connection);
    write.commit();
    return first;
}

model::QsoView load_qso_view(store::Store& store, const Uuid& id) {
    auto view = read_view(store.connection, id);
    if (!view) throw Error("QSO not found");
    return std::move(*view);
}

void LogEntryHook::operator()(store::Connection& connection) const {
    if (store::load_json_text_by_id(connection, store::Table::meta, rejection_key))
        throw Error("save attempt was rejected");
    const model::Operating stored =
        store::load_meta<model::Operating>(connection, store::meta_key::operating).value_or(model::Operating{});
    const auto stored_activity =
        store::load_json_text_by_id(connection, store::Table::meta, store::meta_key::active_activity);
    // Both activities are compared as canonical JSON, not as the text happened to be stored. A
    // missing row and a stored null both leave the text empty, so a stored null matches an entry
    // prepared without an activity.
    std::optional<std::string> stored_text, captured_text;
    if (stored_activity) {
        json::Value value = json::parse_value(*stored_activity);
        if (!value.is_null()) stored_text = json::write_canonical(value);
    }
    if (activity && !activity->is_null()) captured_text = json::write_canonical(*activity);
    if (!(stored == prepared) || stored_text != captured_text) throw Error(messages::station_settings_changed());
    store::put_meta(connection, store::meta_key::operating, to_store);
    store::put_meta(connection, outcome_key, outcome);
}

std::string logged_entry_key(std::string_view submission) {
    return store::meta_key::family(store::meta_key::desktop_logged_prefix, submission);
}

std::string rejected_entry_key(std::string_view submission) {
    return store::meta_key::family(store::meta_key::desktop_rejected_prefix, submission);
}

std::optional<std::string> record_entry_rejection(store::Store& store, std::string_view submission,
                                                  const std::string& refusal) {
    // Immediate takes SQLite's write lock before the check, so no other connection can log the
    // submission between the check and the write.
    store::Transaction txn(store.connection, store::Transaction::Kind::immediate);
    const std::string logged = logged_entry_key(submission);
    store::Statement open_entry(
        store.connection,
        "SELECT NOT EXISTS(SELECT 1 FROM meta WHERE id=?1) AND NOT EXISTS(SELECT 1 FROM views WHERE id=?2)");
    open_entry.bind(1, std::string_view(logged));
    open_entry.bind(2, submission);
    // The query gives 1 when both rows are absent and 0 when either exists; on 0 nothing has been
    // written yet.
    if (!open_entry.step() || open_entry.integer(0) == 0) return std::nullopt;
    const std::string rejected = rejected_entry_key(submission);
    // The first refusal wins: with "A" stored, a later call with "B" writes "A" back and returns
    // it.
    std::string kept = store::load_meta<std::string>(store.connection, rejected).value_or(refusal);
    store::put_meta(store.connection, rejected, kept);
    txn.commit();
    return kept;
}

}  // namespace korvale::logbooks

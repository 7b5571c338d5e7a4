/*
 * Turns requests on single contacts or the trash into changes and purge entries, and passes them
 * to write_qso_change or purge. The single edits hand on the heads given by the caller, while the
 * batch calls take them from the views they read. Restores are written contact by contact, batch
 * erasures go in one call. The history is filtered and sorted from a contact's stored events.
 */
#include "handlers/contacts/contacts.hpp"

#include <algorithm>
#include <tuple>

#include "base/text.hpp"
#include "cty/callsign_country.hpp"
#include "handlers/messages.hpp"
#include "logbooks/view_queries.hpp"
#include "logbooks/write.hpp"
#include "model/listener.hpp"
#include "model/operating.hpp"
#include "model/selections.hpp"
#include "store/settings.hpp"

namespace korvale::handlers {
namespace {

// An error of the field rule is thrown, so clear_swl_rst_rcvd runs only once that rule has been
// applied.
void apply_listener_rules(model::Qso& qso, bool listener) {
    if (auto applied = model::apply_swl_with_field(qso.fields, listener); !applied) throw applied.error();
    model::clear_swl_rst_rcvd(qso);
}

}  // namespace

void check_save_request(const requests::Save& request) {
    if (!request.id && (request.restore || !request.expected_heads.empty()))
        throw Error("new QSO cannot restore or reference existing heads");
}

Uuid save_qso(store::Store& store, requests::Save request) {
    check_save_request(request);
    // Refers into the request and is moved into the change below, so nothing may read it after
    // that step.
    model::Qso& qso = request.qso;
    Uuid id;
    model::Change change;
    if (!request.id) {
        // Runs for every new contact, with the logbook's kind as the flag, whereas an existing
        // contact must also be marked SWL.
        apply_listener_rules(qso, store::is_listener_logbook(store.connection));
        cty::cty_fill_fields(qso);
        qso.gridsquare = model::normalize_grid_case(text::trim(qso.gridsquare));
        qso.my_gridsquare = model::normalize_grid_case(text::trim(qso.my_gridsquare));
        id = new_uuid_v4();
        change = model::put_change(std::move(qso));
    } else {
        id = *request.id;
        // The loaded view is not used: the call is here to throw when the id names no contact,
        // before anything is written.
        logbooks::load_qso_with_confirmations(store, id);
        if (store::is_listener_logbook(store.connection) && model::swl_marked(qso)) apply_listener_rules(qso, true);
        change = request.restore ? model::restore_change(std::move(qso)) : model::put_change(std::move(qso));
    }
    // A new contact gets here with no heads, as check_save_request has refused any.
    logbooks::write_qso_change(store, id, std::move(change), std::move(request.expected_heads));
    return id;
}

void delete_qso(store::Store& store, const Uuid& id, std::vector<std::string> expected_heads) {
    logbooks::write_qso_change(store, id, model::delete_change(), std::move(expected_heads));
}

void purge_qso(store::Store& store, const Uuid& id, std::vector<std::string> expected_heads) {
    logbooks::purge(store, {logbooks::PurgeEntry{id, std::move(expected_heads)}});
}

// A deleted contact in conflict is left out, so emptying the trash does not touch it.
std::vector<logbooks::PurgeEntry> trash_entries(std::span<const contact_cache::SharedView> views) {
    std::vector<logbooks::PurgeEntry> out;
    for (const contact_cache::SharedView& view : views)
        if (view->deleted && !view->conflict) out.push_back({view->id, model::heads_of(*view)});
    return out;
}

ErasedReply empty_trash(store::Store& store, std::span<const contact_cache::SharedView> views) {
    std::vector<logbooks::PurgeEntry> entries = trash_entries(views);
    if (entries.empty()) return {};
    return {logbooks::purge(store, std::move(entries))};
}

RestoredReply restore_contacts(store::Store& store, std::span<const Uuid> ids) {
    struct Noted {
        Uuid id;
        std::vector<std::string> heads;
        model::Qso content;
    };
    // Filled for all ids before the first write: if the third of five is not in the trash, none is
    // restored. Once writing has begun, a failure leaves the contacts already written restored.
    std::vector<Noted> noted;
    noted.reserve(ids.size());
    for (const Uuid& id : ids) {
        const model::QsoView view = logbooks::load_qso_with_confirmations(store, id);
        std::optional<model::Qso> shown = logbooks::trashed_with_confirmations(store, view);
        if (!shown) throw Error(messages::selection_not_in_trash());
        noted.push_back({id, model::heads_of(view), std::move(*shown)});
    }
    for (Noted& n : noted)
        logbooks::write_qso_change(store, n.id, model::restore_change(std::move(n.content)), std::move(n.heads));
    return {ids.size()};
}

ErasedReply purge_contacts(store::Store& store, std::span<const Uuid> ids) {
    std::vector<logbooks::PurgeEntry> entries;
    entries.reserve(ids.size());
    for (const Uuid& id : ids)
        entries.push_back({id, model::heads_of(logbooks::load_qso_with_confirmations(store, id))});
    // Without ids the eraser is not called and the reply says 0 erased.
    if (entries.empty()) return {};
    return {logbooks::purge(store, std::move(entries))};
}

std::vector<store::SignedEvent> load_qso_history(store::Store& store, const Uuid& id) {
    logbooks::load_qso_with_confirmations(store, id);
    std::vector<store::SignedEvent> events = projection::qso_event_json(store.connection, id);
    std::erase_if(events, [](const store::SignedEvent& e) {
        const model::ChangeKind kind = e.body.payload.kind();
        return kind != model::ChangeKind::put && kind != model::ChangeKind::delete_ &&
               kind != model::ChangeKind::restore;
    });
    // Comparing with > puts the newest first: with equal timestamp and device, sequence 5 comes
    // before 4. Events equal in all three keep the order they were read in.
    std::stable_sort(events.begin(), events.end(), [](const store::SignedEvent& a, const store::SignedEvent& b) {
        return std::tie(a.body.timestamp, a.body.device_id, a.body.sequence) >
               std::tie(b.body.timestamp, b.body.device_id, b.body.sequence);
    });
    return events;
}

}  // namespace korvale::handlers

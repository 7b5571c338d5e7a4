/*
 * Carries the QRZ logbook's key and waiting-count requests to the qrz functions, each on a store
 * opened for that call. Only setting a key takes the QRZ service; the count works from the store
 * and the session's cached contacts.
 */
#include "handlers/services/qrz_accounts.hpp"

#include "contact_cache/contact_cache.hpp"
#include "handlers/selection.hpp"
#include "qrz/accounts.hpp"
#include "qrz/marks.hpp"

namespace korvale::handlers {

std::vector<std::string> handle_qrz_accounts(session::Session& session) {
    store::Store store = session::open_joined_store(session);
    return qrz::qrz_accounts(store.connection);
}

void handle_set_qrz(session::Session& session, const requests::SetQrz& request, const qrz::QrzLogbookService& service) {
    store::Store store = session::open_joined_store(session);
    qrz::set_qrz(store, service, request.call, request.key);
}

void handle_clear_qrz(session::Session& session, const requests::ClearQrz& request) {
    store::Store store = session::open_joined_store(session);
    qrz::clear_qrz(store, request.call);
}

QrzWaitingReply handle_qrz_waiting(session::Session& session, const requests::QrzWaiting& request) {
    store::Store store = session::open_joined_store(session);
    // Unset counts over the whole log. A selection that matches nothing gives an empty set
    // instead, and the two must stay distinct.
    std::optional<model::UuidSet> ids;
    if (request.selection) {
        ids.emplace();
        for (const auto& view : resolve_selection(session, store, *request.selection)) ids->insert(view->id);
    }
    const auto cache = contact_cache::cached_contacts(session.slot<contact_cache::ContactCacheSlot>(), store);
    const qrz::QrzWaiting counts = qrz::qrz_waiting(store, *cache->contacts, ids);
    // Positional: the order has to match the fields of QrzWaitingReply.
    return {counts.waiting, counts.other_station};
}

}  // namespace korvale::handlers

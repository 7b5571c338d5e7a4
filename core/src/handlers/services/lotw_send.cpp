/*
 * Carries the LoTW account, TQSL and sending requests to the lotw functions, each on a store
 * opened for that one call. The sending view and the upload share selected_ids, which turns an
 * optional selection into a set of ids, and both read contacts through the session's cache. The
 * upload is the only one that first checks for a listener's logbook.
 */
#include "handlers/services/lotw_send.hpp"

#include "contact_cache/contact_cache.hpp"
#include "handlers/selection.hpp"
#include "handlers/services/qrz_check.hpp"
#include "lotw/settings.hpp"

namespace korvale::handlers {

namespace {

// None means the whole logbook.
std::optional<model::UuidSet> selected_ids(session::Session& session, store::Store& store,
                                           const std::optional<requests::ContactSelection>& selection) {
    if (!selection) return std::nullopt;
    // A selection that matches nothing gives an empty set, which restricts to no contacts. It must
    // not be turned into nullopt, or an empty selection would stand for the whole logbook.
    model::UuidSet ids;
    for (const auto& view : resolve_selection(session, store, *selection)) ids.insert(view->id);
    return ids;
}

}  // namespace

std::vector<lotw::AccountView> handle_lotw_accounts(session::Session& session) {
    store::Store store = session::open_joined_store(session);
    return lotw::lotw_accounts(store.connection);
}

void handle_set_lotw(session::Session& session, const requests::SetLotw& request) {
    store::Store store = session::open_joined_store(session);
    lotw::set_lotw(store, request.user, request.password);
}

void handle_clear_lotw(session::Session& session, const requests::ClearLotw& request) {
    store::Store store = session::open_joined_store(session);
    lotw::clear_lotw(store, request.user);
}

void handle_set_tqsl(session::Session& session, const requests::SetTqsl& request) {
    store::Store store = session::open_joined_store(session);
    lotw::set_tqsl(store, request.path);
}

lotw::LotwSendingView handle_lotw_sending(session::Session& session, const requests::LotwSending& request) {
    store::Store store = session::open_joined_store(session);
    const auto cache = contact_cache::cached_contacts(session.slot<contact_cache::ContactCacheSlot>(), store);
    return lotw::lotw_sending(store, *cache->contacts, selected_ids(session, store, request.selection));
}

std::vector<lotw::LotwSendRow> handle_lotw_send(session::Session& session, const requests::LotwSend& request,
                                                const lotw::TqslService& service, const Clock& clock) {
    // Comes first, so a refused request resolves no selection and never reaches TQSL.
    refuse_in_listener_logbook(session);
    store::Store store = session::open_joined_store(session);
    const auto ids = selected_ids(session, store, request.selection);
    // The ids are fixed once, but the contacts are read from the cache at each call, so lotw_send
    // can ask again and see the store's present state. The references it holds are good only until
    // this function returns.
    const auto waiting = [&] {
        const auto cache = contact_cache::cached_contacts(session.slot<contact_cache::ContactCacheSlot>(), store);
        return lotw::lotw_waiting_contacts(*cache->contacts, ids);
    };
    session::ProgressThrottle reporter = session.progress_reporter();
    return lotw::lotw_send(store, service, request.locations, format_date(clock.now()), session::progress_fn(reporter),
                           waiting);
}

}  // namespace korvale::handlers

/*
 * Carries the eQSL requests from the session to the eqsl functions. Each handler opens the
 * logbook's store for its own call and lets it go on return. Waiting and send turn an optional
 * selection into contact ids and read the contacts through the session's cache. Send and receive
 * also pass a progress callback and the day's date. A receive ends by keeping its result as the
 * stored review.
 */
#include "handlers/services/eqsl.hpp"

#include "base/time.hpp"
#include "contact_cache/contact_cache.hpp"
#include "eqsl/accounts.hpp"
#include "eqsl/receive.hpp"
#include "eqsl/send.hpp"
#include "handlers/messages.hpp"
#include "handlers/selection.hpp"
#include "handlers/services/log_contacts.hpp"
#include "handlers/services/reviews.hpp"

namespace korvale::handlers {

namespace {

std::string today() { return format_date(system_clock().now()); }

}  // namespace

std::vector<confirmations::EqslAccountView> handle_eqsl_accounts(session::Session& session) {
    store::Store store = session::open_joined_store(session);
    return eqsl::eqsl_accounts(store.connection);
}

void handle_set_eqsl(session::Session& session, const requests::SetEqsl& request) {
    store::Store store = session::open_joined_store(session);
    eqsl::set_eqsl(store, request.user, request.password, request.nickname);
}

void handle_clear_eqsl(session::Session& session, const requests::ClearEqsl& request) {
    store::Store store = session::open_joined_store(session);
    eqsl::clear_eqsl(store, request.user);
}

eqsl::EqslWaiting handle_eqsl_waiting(session::Session& session, const requests::EqslWaiting& request) {
    store::Store store = session::open_joined_store(session);
    // Unset means no restriction, while an empty list means a selection that matched nothing. Here
    // the empty list is passed on; handle_eqsl_send throws for it instead.
    std::optional<std::vector<Uuid>> ids;
    if (request.selection) {
        ids.emplace();
        for (const auto& view : resolve_selection(session, store, *request.selection)) ids->push_back(view->id);
    }
    const auto cache = contact_cache::cached_contacts(session.slot<contact_cache::ContactCacheSlot>(), store);
    return eqsl::eqsl_waiting(store, *cache->contacts, ids);
}

confirmations::EqslUploadResult handle_eqsl_send(session::Session& session, const requests::EqslSend& request,
                                                 const eqsl::EqslService& service) {
    // Read once, so a send that runs past midnight keeps a single date throughout.
    const std::string day = today();
    store::Store store = session::open_joined_store(session);
    std::optional<std::vector<Uuid>> ids;
    if (request.selection) {
        ids.emplace();
        for (const auto& view : resolve_selection(session, store, *request.selection)) ids->push_back(view->id);
        if (ids->empty()) throw Error(messages::no_contacts_selected());
    }
    // A callable, not a list: each call asks the cache again and so sees the store as it is then.
    // It holds the store and ids by reference and must not outlive this function.
    const auto pending = [&] {
        const auto cache = contact_cache::cached_contacts(session.slot<contact_cache::ContactCacheSlot>(), store);
        return eqsl::eqsl_pending_contacts(store, *cache->contacts, ids);
    };
    session::ProgressThrottle reporter = session.progress_reporter();
    return eqsl::eqsl_send(store, service, pending, day, session::progress_fn(reporter));
}

confirmations::EqslReceiveResult handle_eqsl_receive(session::Session& session, const eqsl::EqslService& service) {
    const std::string day = today();
    store::Store store = session::open_joined_store(session);
    session::ProgressThrottle reporter = session.progress_reporter();
    confirmations::EqslReceiveResult result =
        eqsl::eqsl_receive(store, service, day, session::progress_fn(reporter), cached_log_contacts(session, store));
    // Reached only when the receive returned, so one that throws leaves the previous review in
    // place.
    store_review_report(store.connection, "eqsl", json::to_value(result));
    return result;
}

}  // namespace korvale::handlers

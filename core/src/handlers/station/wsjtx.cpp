/*
 * Checks, stores and applies the listener's settings, in that order, so a refused port changes
 * nothing and a failed start leaves the new settings stored.
 */
#include "handlers/station/wsjtx.hpp"

#include "base/messages.hpp"
#include "handlers/station/wsjtx_listener.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"

namespace korvale::handlers {
namespace {

constexpr Message kPortRange{"port musi mieć numer od 1024 do 65535", "the port must be from 1024 to 65535"};

}  // namespace

void set_wsjtx_settings(session::Session& session, const requests::Wsjtx& request) {
    if (request.preferences.port < 1024) throw Error(tr(kPortRange));
    {
        // The inner block destroys the store before the listener is restarted.
        store::Store store = session::open_joined_store(session);
        store::put_meta(store.connection, store::meta_key::wsjtx, request.preferences);
    }
    handlers::apply_wsjtx_settings(session, request.preferences);
}

}  // namespace korvale::handlers

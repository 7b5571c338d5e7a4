/*
 * Sets up the logbook and renames it or its device, passing each change to then_snapshot, whose
 * result is the reply. The lambdas borrow the session and request by reference, so they must run
 * before their arm returns.
 */
#include "dispatch/arms.hpp"
#include "handlers/lifecycle.hpp"
#include "store/settings.hpp"

namespace korvale::dispatch {

namespace {

json::Value init(Session& session, requests::Init&& request) {
    return then_snapshot(session, [&] { handlers::handle_init(session, request); });
}

json::Value rename_logbook(Session& session, requests::RenameLogbook&& request) {
    return then_snapshot(session, [&] {
        // Opened inside the lambda, the store is closed again as soon as the rename ends.
        store::Store s = handlers::open_joined_store(session);
        store::rename_logbook(s, request.name);
    });
}

json::Value rename_device(Session& session, requests::RenameDevice&& request) {
    return then_snapshot(session, [&] {
        store::Store s = handlers::open_joined_store(session);
        store::rename_device(s, request.name);
    });
}

}  // namespace

void add_lifecycle_arms(ArmTable& table) {
    table.set<requests::Init, &init>();
    table.set<requests::RenameLogbook, &rename_logbook>();
    table.set<requests::RenameDevice, &rename_device>();
}

}  // namespace korvale::dispatch

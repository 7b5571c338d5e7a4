/*
 * Answers requests for log rows and for map rows, each from a joined store opened for that
 * request, and enters both arms in the table.
 */
#include "dispatch/arms.hpp"
#include "handlers/rows.hpp"

namespace korvale::dispatch {

namespace {

json::Value rows_arm(Session& session, requests::Rows&& request) {
    store::Store store = handlers::open_joined_store(session);
    return json::to_value(handlers::handle_rows(session, store, request));
}

json::Value map_rows_arm(Session& session, requests::MapRows&& request) {
    store::Store store = handlers::open_joined_store(session);
    // Only the filter is passed on, and the handler's result is returned without json::to_value.
    return handlers::handle_map_rows(session, store, request.filter);
}

}  // namespace

void add_rows_arms(ArmTable& table) {
    table.set<requests::Rows, &rows_arm>();
    table.set<requests::MapRows, &map_rows_arm>();
}

}  // namespace korvale::dispatch

// The outside services: callbook lookups and their accounts, and the
// confirmation services' requests as they are built.
#include "dispatch/arms.hpp"
#include "handlers/services/lookup.hpp"

namespace korvale::dispatch {
namespace {

// ---- callsign lookups ----------------------------------------------------
json::Value lookup(Session& session, requests::Lookup&& request) {
    return json::to_value(handlers::handle_lookup(session, request));
}
json::Value set_lookup(Session& session, requests::SetLookup&& request) {
    return then_snapshot(session, [&] { handlers::set_lookup(session, request); });
}
json::Value clear_lookup(Session& session, requests::ClearLookup&& request) {
    return then_snapshot(session, [&] { handlers::clear_lookup(session, request); });
}
json::Value move_lookup(Session& session, requests::MoveLookup&& request) {
    return then_snapshot(session, [&] { handlers::move_lookup(session, request); });
}
// ---- end of callsign lookups ---------------------------------------------

}  // namespace

void add_services_arms(ArmTable& table) {
    using namespace requests;
    // ---- callsign lookups ----
    table.set<Lookup, &lookup>();
    table.set<SetLookup, &set_lookup>();
    table.set<ClearLookup, &clear_lookup>();
    table.set<MoveLookup, &move_lookup>();
    // ---- end of callsign lookups ----
}

}  // namespace korvale::dispatch

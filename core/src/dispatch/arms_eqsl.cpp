// eQSL: the accounts, the waiting count, sending and receiving, always
// through the one production service.
#include "dispatch/arms.hpp"
#include "eqsl/service.hpp"
#include "handlers/services/eqsl.hpp"

namespace korvale::dispatch {
namespace {

json::Value eqsl_accounts(Session& session, requests::EqslAccounts&&) {
    return json::to_value(handlers::handle_eqsl_accounts(session));
}
json::Value set_eqsl(Session& session, requests::SetEqsl&& request) {
    return then_snapshot(session, [&] { handlers::handle_set_eqsl(session, request); });
}
json::Value clear_eqsl(Session& session, requests::ClearEqsl&& request) {
    return then_snapshot(session, [&] { handlers::handle_clear_eqsl(session, request); });
}
json::Value eqsl_waiting(Session& session, requests::EqslWaiting&& request) {
    return json::to_value(handlers::handle_eqsl_waiting(session, request));
}
json::Value eqsl_send(Session& session, requests::EqslSend&& request) {
    return json::to_value(handlers::handle_eqsl_send(session, request, eqsl::production_eqsl_service()));
}
json::Value eqsl_receive(Session& session, requests::EqslReceive&&) {
    return handlers::handle_eqsl_receive(session, eqsl::production_eqsl_service());
}

}  // namespace

void add_eqsl_arms(ArmTable& table) {
    using namespace requests;
    table.set<EqslAccounts, &eqsl_accounts>();
    table.set<SetEqsl, &set_eqsl>();
    table.set<ClearEqsl, &clear_eqsl>();
    table.set<EqslWaiting, &eqsl_waiting>();
    table.set<EqslSend, &eqsl_send>();
    table.set<EqslReceive, &eqsl_receive>();
}

}  // namespace korvale::dispatch

// eQSL: the accounts, the waiting count, sending and receiving, always
// through the one production service.
#include "dispatch/arms_eqsl.hpp"
#include "eqsl/service.hpp"

namespace korvale::dispatch {

std::vector<confirmations::EqslAccountView> arm(Session& session, requests::EqslAccounts&&) {
    return handlers::handle_eqsl_accounts(session);
}
// The handler's own result is not used; the reply is the snapshot alone.
handlers::Snapshot arm(Session& session, requests::SetEqsl&& request) {
    return then_snapshot(session, [&] { handlers::handle_set_eqsl(session, request); });
}
handlers::Snapshot arm(Session& session, requests::ClearEqsl&& request) {
    return then_snapshot(session, [&] { handlers::handle_clear_eqsl(session, request); });
}
// The request and the reply share a name and differ by namespace: requests::EqslWaiting asks,
// eqsl::EqslWaiting answers.
eqsl::EqslWaiting arm(Session& session, requests::EqslWaiting&& request) {
    return handlers::handle_eqsl_waiting(session, request);
}
// The service is handed in as an argument, so the handler itself does not choose which one it
// talks to.
confirmations::EqslUploadResult arm(Session& session, requests::EqslSend&& request) {
    return handlers::handle_eqsl_send(session, request, eqsl::production_eqsl_service());
}
confirmations::EqslReceiveResult arm(Session& session, requests::EqslReceive&&) {
    return handlers::handle_eqsl_receive(session, eqsl::production_eqsl_service());
}

// Kinds are written with their namespace because a bare EqslWaiting could be confused with the
// reply type. Each kind picks its own overload of arm.
void add_eqsl_arms(ArmTable& table) {
    using namespace requests;
    table.set<requests::EqslAccounts>(arm);
    table.set<requests::SetEqsl>(arm);
    table.set<requests::ClearEqsl>(arm);
    table.set<requests::EqslWaiting>(arm);
    table.set<requests::EqslSend>(arm);
    table.set<requests::EqslReceive>(arm);
}

}  // namespace korvale::dispatch

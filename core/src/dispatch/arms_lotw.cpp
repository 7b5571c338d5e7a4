// The LoTW sending side: accounts, the TQSL program, the sending view and
// the upload through TQSL.
#include "dispatch/arms.hpp"
#include "handlers/services/lotw_send.hpp"
#include "lotw/tqsl.hpp"

namespace korvale::dispatch {
namespace {

json::Value lotw_accounts(Session& session, requests::LotwAccounts&&) {
    return json::to_value(handlers::handle_lotw_accounts(session));
}
json::Value set_lotw(Session& session, requests::SetLotw&& request) {
    return then_snapshot(session, [&] { handlers::handle_set_lotw(session, request); });
}
json::Value clear_lotw(Session& session, requests::ClearLotw&& request) {
    return then_snapshot(session, [&] { handlers::handle_clear_lotw(session, request); });
}
json::Value set_tqsl(Session& session, requests::SetTqsl&& request) {
    return then_snapshot(session, [&] { handlers::handle_set_tqsl(session, request); });
}
json::Value lotw_sending(Session& session, requests::LotwSending&& request) {
    return json::to_value(handlers::handle_lotw_sending(session, request));
}
json::Value lotw_send(Session& session, requests::LotwSend&& request) {
    return json::to_value(handlers::handle_lotw_send(session, request, lotw::production_tqsl_service()));
}

}  // namespace

void add_lotw_arms(ArmTable& table) {
    using namespace requests;
    table.set<LotwAccounts, &lotw_accounts>();
    table.set<SetLotw, &set_lotw>();
    table.set<ClearLotw, &clear_lotw>();
    table.set<SetTqsl, &set_tqsl>();
    table.set<LotwSending, &lotw_sending>();
    table.set<LotwSend, &lotw_send>();
}

}  // namespace korvale::dispatch

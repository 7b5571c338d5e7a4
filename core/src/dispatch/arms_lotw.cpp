// The LoTW sending side: accounts, the TQSL program, the sending view and
// the upload through TQSL.
#include "dispatch/arms_lotw.hpp"
#include "lotw/tqsl.hpp"

namespace korvale::dispatch {

std::vector<lotw::AccountView> arm(Session& session, requests::LotwAccounts&&) {
    return handlers::handle_lotw_accounts(session);
}
handlers::Snapshot arm(Session& session, requests::SetLotw&& request) {
    // The lambda borrows the session and the request by reference, so then_snapshot has to run it
    // before this arm returns.
    return then_snapshot(session, [&] { handlers::handle_set_lotw(session, request); });
}
handlers::Snapshot arm(Session& session, requests::ClearLotw&& request) {
    return then_snapshot(session, [&] { handlers::handle_clear_lotw(session, request); });
}
handlers::Snapshot arm(Session& session, requests::SetTqsl&& request) {
    return then_snapshot(session, [&] { handlers::handle_set_tqsl(session, request); });
}
lotw::LotwSendingView arm(Session& session, requests::LotwSending&& request) {
    return handlers::handle_lotw_sending(session, request);
}
std::vector<lotw::LotwSendRow> arm(Session& session, requests::LotwSend&& request) {
    // The TQSL service is chosen here and passed in, so the handler works with whichever service
    // it is given.
    return handlers::handle_lotw_send(session, request, lotw::production_tqsl_service());
}

void add_lotw_arms(ArmTable& table) {
    using namespace requests;
    // The name arm stands for a whole overload set; the kind in angle brackets settles which one
    // is entered. For SetLotw that is the overload taking SetLotw&&. A new kind needs both an
    // overload and a line here.
    table.set<requests::LotwAccounts>(arm);
    table.set<requests::SetLotw>(arm);
    table.set<requests::ClearLotw>(arm);
    table.set<requests::SetTqsl>(arm);
    table.set<requests::LotwSending>(arm);
    table.set<requests::LotwSend>(arm);
}

}  // namespace korvale::dispatch

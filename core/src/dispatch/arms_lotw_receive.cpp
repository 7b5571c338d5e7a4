// Receiving LoTW confirmations through the one production report service.
#include "dispatch/arms_lotw_receive.hpp"
#include "lotw/report.hpp"

namespace korvale::dispatch {

confirmations::LotwReceiveResult arm(Session& session, requests::LotwReceive&& request) {
    return handlers::handle_lotw_receive(session, request, lotw::production_lotw_report_service());
}

void add_lotw_receive_arms(ArmTable& table) { table.set<requests::LotwReceive>(arm); }

}  // namespace korvale::dispatch

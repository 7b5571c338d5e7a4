// Receiving LoTW confirmations through the one production report service.
#include "dispatch/arms.hpp"
#include "handlers/services/lotw_receive.hpp"
#include "lotw/report.hpp"

namespace korvale::dispatch {
namespace {

json::Value lotw_receive(Session& session, requests::LotwReceive&& request) {
    return handlers::handle_lotw_receive(session, request, lotw::production_lotw_report_service());
}

}  // namespace

void add_lotw_receive_arms(ArmTable& table) { table.set<requests::LotwReceive, &lotw_receive>(); }

}  // namespace korvale::dispatch

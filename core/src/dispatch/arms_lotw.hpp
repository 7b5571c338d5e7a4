#pragma once
// The arms of lotw, one overload of arm per kind: what each
// kind answers is its arm's return type.
#include "dispatch/arms.hpp"
#include "handlers/services/lotw_send.hpp"

namespace korvale::dispatch {

std::vector<lotw::AccountView> arm(Session& session, requests::LotwAccounts&&);
handlers::Snapshot arm(Session& session, requests::SetLotw&& request);
handlers::Snapshot arm(Session& session, requests::ClearLotw&& request);
handlers::Snapshot arm(Session& session, requests::SetTqsl&& request);
lotw::LotwSendingView arm(Session& session, requests::LotwSending&& request);
std::vector<lotw::LotwSendRow> arm(Session& session, requests::LotwSend&& request);

}  // namespace korvale::dispatch

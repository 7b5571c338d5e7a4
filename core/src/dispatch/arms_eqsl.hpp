#pragma once
// The arms of eqsl, one overload of arm per kind: what each
// kind answers is its arm's return type.
#include "dispatch/arms.hpp"
#include "handlers/services/eqsl.hpp"

namespace korvale::dispatch {

std::vector<confirmations::EqslAccountView> arm(Session& session, requests::EqslAccounts&&);
handlers::Snapshot arm(Session& session, requests::SetEqsl&& request);
handlers::Snapshot arm(Session& session, requests::ClearEqsl&& request);
eqsl::EqslWaiting arm(Session& session, requests::EqslWaiting&& request);
confirmations::EqslUploadResult arm(Session& session, requests::EqslSend&& request);
confirmations::EqslReceiveResult arm(Session& session, requests::EqslReceive&&);

}  // namespace korvale::dispatch

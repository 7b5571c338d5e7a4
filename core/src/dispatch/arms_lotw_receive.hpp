#pragma once
// The arms of lotw receive, one overload of arm per kind: what each
// kind answers is its arm's return type.
#include "dispatch/arms.hpp"
#include "handlers/services/lotw_receive.hpp"

namespace korvale::dispatch {

confirmations::LotwReceiveResult arm(Session& session, requests::LotwReceive&& request);

}  // namespace korvale::dispatch

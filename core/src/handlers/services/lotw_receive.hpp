#pragma once
// The request lotw_receive: the LoTW confirmations of every stored account
// received into the logbook, and the answer kept as the review report.
#include "base/time.hpp"
#include "confirmations/replies.hpp"
#include "lotw/report.hpp"
#include "requests/services.hpp"
#include "session/session.hpp"

namespace korvale::handlers {

// The receive result's JSON, also stored as the review "lotw" (with the
// clock's time); today is the clock's UTC date.
confirmations::LotwReceiveResult handle_lotw_receive(session::Session& session, const requests::LotwReceive& request,
                                                     const lotw::LotwReportService& service,
                                                     const Clock& clock = system_clock());

}  // namespace korvale::handlers

#pragma once
// The LoTW requests that send: the accounts (lotw_accounts, set_lotw,
// clear_lotw), the TQSL program (set_tqsl), the sending view and the
// upload through TQSL, on a session's logbook.
#include <vector>

#include "base/time.hpp"
#include "lotw/accounts.hpp"
#include "lotw/sending_view.hpp"
#include "lotw/tqsl.hpp"
#include "lotw/upload.hpp"
#include "requests/services.hpp"
#include "session/session.hpp"

namespace korvale::handlers {

std::vector<lotw::AccountView> handle_lotw_accounts(session::Session& session);
void handle_set_lotw(session::Session& session, const requests::SetLotw& request);
void handle_clear_lotw(session::Session& session, const requests::ClearLotw& request);
void handle_set_tqsl(session::Session& session, const requests::SetTqsl& request);
lotw::LotwSendingView handle_lotw_sending(session::Session& session, const requests::LotwSending& request);
// Refused in a listener's logbook; today is the clock's UTC date.
std::vector<lotw::LotwSendRow> handle_lotw_send(session::Session& session, const requests::LotwSend& request,
                                                const lotw::TqslService& service,
                                                const Clock& clock = system_clock());

}  // namespace korvale::handlers

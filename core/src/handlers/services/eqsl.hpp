#pragma once
// The eQSL requests on a session's logbook: the accounts, the waiting
// count, sending and receiving. Sending and receiving take the service
// object, so tests can put a fake behind it.
#include <vector>

#include "confirmations/replies.hpp"
#include "eqsl/pending.hpp"
#include "eqsl/service.hpp"
#include "json/value.hpp"
#include "requests/services.hpp"
#include "session/session.hpp"

namespace korvale::handlers {

std::vector<confirmations::EqslAccountView> handle_eqsl_accounts(session::Session& session);
void handle_set_eqsl(session::Session& session, const requests::SetEqsl& request);
void handle_clear_eqsl(session::Session& session, const requests::ClearEqsl& request);
// With a selection, only its contacts are counted.
eqsl::EqslWaiting handle_eqsl_waiting(session::Session& session, const requests::EqslWaiting& request);
// With a selection, only its contacts ("no contacts selected" when it
// gives none); without, every waiting contact.
confirmations::EqslUploadResult handle_eqsl_send(session::Session& session, const requests::EqslSend& request,
                                                 const eqsl::EqslService& service);
// The answer, kept as the review report "eqsl" as well.
confirmations::EqslReceiveResult handle_eqsl_receive(session::Session& session, const eqsl::EqslService& service);

}  // namespace korvale::handlers

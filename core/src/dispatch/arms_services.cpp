// The outside services: callbook lookups and their accounts; QRZ, eQSL and
// LoTW (sending through TQSL, receiving through the one production report
// service); QSL files between operators, the claims and match proofs of
// peer confirmation, and the view of it they feed.
#include "dispatch/arms_services.hpp"
#include "handlers/services/claims.hpp"
#include "handlers/services/eqsl.hpp"
#include "handlers/services/lookup.hpp"
#include "handlers/services/lotw_receive.hpp"
#include "handlers/services/lotw_send.hpp"
#include "handlers/services/outside_services.hpp"
#include "handlers/services/peers_view.hpp"
#include "handlers/services/qrz_accounts.hpp"
#include "handlers/services/qrz_check.hpp"
#include "handlers/services/qsl_files.hpp"
#include "handlers/services/reviews.hpp"

namespace korvale::dispatch {

namespace {

// The outside services the session was built with.
handlers::OutsideServicesSlot& outside(Session& session) { return session.slot<handlers::OutsideServicesSlot>(); }

}  // namespace

// ---- callsign lookups ----------------------------------------------------
handlers::LookupReply arm(Session& session, requests::Lookup&& request) {
    // The handler gets the session and the request only; no outside service is picked for lookups
    // at this level.
    return handlers::handle_lookup(session, request);
}
// Setting, clearing and moving a lookup account answer nothing, so a caller that shows the
// accounts has to ask for them separately.
void arm(Session& session, requests::SetLookup&& request) { handlers::set_lookup(session, request); }
void arm(Session& session, requests::ClearLookup&& request) { handlers::clear_lookup(session, request); }
void arm(Session& session, requests::MoveLookup&& request) { handlers::move_lookup(session, request); }
// Clears the answers, not the accounts, which ClearLookup deals with. The request is unnamed
// because it carries no choice that this arm uses.
handlers::LookupAnswersCleared arm(Session& session, requests::ClearLookupAnswers&&) {
    return handlers::clear_lookup_answers(session);
}
// ---- end of callsign lookups ---------------------------------------------

// ---- QRZ comparison ------------------------------------------------------
qrz::QrzCheckReport arm(Session& session, requests::QrzCompare&&) {
    // The QRZ service comes from the session's slot, so a session built with another service needs
    // no change in this arm.
    return handlers::handle_qrz_compare(session, outside(session).qrz());
}
// Takes the contacts' outcomes one by one from the handler as a vector, so a single reply can hold
// different results for different contacts.
std::vector<qrz::QrzContactOutcome> arm(Session& session, requests::QrzConfirm&& request) {
    return handlers::handle_qrz_confirm(session, request, outside(session).qrz());
}
// Sending shares its outcome type with confirming, and like it is given the session's QRZ service.
std::vector<qrz::QrzContactOutcome> arm(Session& session, requests::QrzSendMissing&& request) {
    return handlers::handle_qrz_send_missing(session, request, outside(session).qrz());
}
// Unlike the comparison, this arm hands over no QRZ service; the handler has the session and the
// request to work from.
handlers::QrzImportReply arm(Session& session, requests::QrzImportMissing&& request) {
    return handlers::handle_qrz_import_missing(session, request);
}
// Answers a reply type of its own, and like importing gets no QRZ service from here.
handlers::QrzTrashReply arm(Session& session, requests::QrzTrashSpares&& request) {
    return handlers::handle_qrz_trash_spares(session, request);
}
// ---- end of QRZ comparison -----------------------------------------------

// ---- review reports ------------------------------------------------------
handlers::ReviewBriefs arm(Session& session, requests::Reviews&&) { return handlers::handle_reviews(session); }
// The answer is optional, so a caller must test for a summary before reading it.
std::optional<handlers::ReviewSummary> arm(Session& session, requests::Review&& request) {
    return handlers::handle_review(session, request);
}
// ---- end of review reports -----------------------------------------------

// ---- QRZ logbook accounts and marks --------------------------------------
std::vector<std::string> arm(Session& session, requests::QrzAccounts&&) {
    // Accounts are answered as plain strings, where eQSL and LoTW answer account view records.
    return handlers::handle_qrz_accounts(session);
}
// Setting an account is given the QRZ service while clearing one is not. Keep the argument when
// changing this arm, as the handler expects it.
void arm(Session& session, requests::SetQrz&& request) {
    handlers::handle_set_qrz(session, request, outside(session).qrz());
}
void arm(Session& session, requests::ClearQrz&& request) { handlers::handle_clear_qrz(session, request); }
// What is waiting is worked out without a QRZ service being passed in.
handlers::QrzWaitingReply arm(Session& session, requests::QrzWaiting&& request) {
    return handlers::handle_qrz_waiting(session, request);
}
// ---- end of QRZ logbook accounts and marks -------------------------------

// ---- eQSL ----------------------------------------------------------------
std::vector<confirmations::EqslAccountView> arm(Session& session, requests::EqslAccounts&&) {
    return handlers::handle_eqsl_accounts(session);
}
// Setting and clearing an eQSL account get no service, unlike SetQrz. Only sending and receiving
// below are handed the eQSL one.
void arm(Session& session, requests::SetEqsl&& request) { handlers::handle_set_eqsl(session, request); }
void arm(Session& session, requests::ClearEqsl&& request) { handlers::handle_clear_eqsl(session, request); }
eqsl::EqslWaiting arm(Session& session, requests::EqslWaiting&& request) {
    return handlers::handle_eqsl_waiting(session, request);
}
// Sending is driven by the request and the session's eQSL service together; the reply is one
// result for the upload, not a vector of outcomes.
confirmations::EqslUploadResult arm(Session& session, requests::EqslSend&& request) {
    return handlers::handle_eqsl_send(session, request, outside(session).eqsl());
}
// The request has no say in what is received: the handler is given just the session and the
// service.
confirmations::EqslReceiveResult arm(Session& session, requests::EqslReceive&&) {
    return handlers::handle_eqsl_receive(session, outside(session).eqsl());
}

// ---- LoTW sending --------------------------------------------------------
std::vector<lotw::AccountView> arm(Session& session, requests::LotwAccounts&&) {
    return handlers::handle_lotw_accounts(session);
}
// These three change settings and answer nothing. The TQSL service is not passed in for any of
// them, not even for SetTqsl.
void arm(Session& session, requests::SetLotw&& request) { handlers::handle_set_lotw(session, request); }
void arm(Session& session, requests::ClearLotw&& request) { handlers::handle_clear_lotw(session, request); }
void arm(Session& session, requests::SetTqsl&& request) { handlers::handle_set_tqsl(session, request); }
// The view is built without the TQSL service, which only the sending arm is given.
lotw::LotwSendingView arm(Session& session, requests::LotwSending&& request) {
    return handlers::handle_lotw_sending(session, request);
}
// TQSL is reached through the session's slot, and the reply is a vector of rows, so an empty one
// is a possible answer.
std::vector<lotw::LotwSendRow> arm(Session& session, requests::LotwSend&& request) {
    return handlers::handle_lotw_send(session, request, outside(session).tqsl());
}

// ---- LoTW receiving ------------------------------------------------------
confirmations::LotwReceiveResult arm(Session& session, requests::LotwReceive&& request) {
    // Receiving uses the report service, a separate member of the slot from the TQSL service used
    // for sending.
    return handlers::handle_lotw_receive(session, request, outside(session).lotw_report());
}

// ---- peer confirmation: links, claims, match proofs ----------------------
void arm(Session& session, requests::LinkPeer&& request) { handlers::handle_link_peer(session, request); }
// Issuing answers nothing; the text of a claim is obtained with a separate ExportClaim request.
void arm(Session& session, requests::IssueClaim&& request) { handlers::handle_issue_claim(session, request); }
std::string arm(Session& session, requests::ExportClaim&& request) {
    return handlers::handle_export_claim(session, request);
}
// Importing a claim and confirming a match are separate requests, and this arm does not go on to
// confirm anything.
void arm(Session& session, requests::ImportClaim&& request) { handlers::handle_import_claim(session, request); }
void arm(Session& session, requests::ConfirmMatch&& request) { handlers::handle_confirm_match(session, request); }

// ---- QSL files -----------------------------------------------------------
std::string arm(Session& session, requests::QslFileName&& request) {
    // Only proposes a name; exporting is a request of its own and does not pass through this arm.
    return handlers::handle_qsl_file_name(session, request);
}
std::string arm(Session& session, requests::ExportQsl&& request) {
    return handlers::handle_export_qsl(session, request);
}
// A folder export has its own reply type, where the single export answers a string.
handlers::QslFolderReply arm(Session& session, requests::ExportQslFolder&& request) {
    return handlers::handle_export_qsl_folder(session, request);
}
// Previewing and accepting are independent calls: each gets its own request, and no preview result
// is passed on to accepting.
claim::QslPreview arm(Session& session, requests::PreviewQsl&& request) {
    return handlers::handle_preview_qsl(session, request);
}
// Answers a vector of identifiers, which can be empty, so a caller must not count on a first
// element.
std::vector<Uuid> arm(Session& session, requests::AcceptQsl&& request) {
    return handlers::handle_accept_qsl(session, request);
}
// The view takes no options from the request; it depends on the session alone.
handlers::PeersView arm(Session& session, requests::Peers&&) { return handlers::handle_peers(session); }

}  // namespace korvale::dispatch

// The outside services: callbook lookups and their accounts, and the
// confirmation services' requests as they are built.
#include "dispatch/arms_services.hpp"
#include "qrz/service.hpp"

namespace korvale::dispatch {

// ---- callsign lookups ----------------------------------------------------
handlers::LookupReply arm(Session& session, requests::Lookup&& request) {
    return handlers::handle_lookup(session, request);
}
handlers::Snapshot arm(Session& session, requests::SetLookup&& request) {
    return then_snapshot(session, [&] { handlers::set_lookup(session, request); });
}
handlers::Snapshot arm(Session& session, requests::ClearLookup&& request) {
    return then_snapshot(session, [&] { handlers::clear_lookup(session, request); });
}
handlers::Snapshot arm(Session& session, requests::MoveLookup&& request) {
    return then_snapshot(session, [&] { handlers::move_lookup(session, request); });
}
handlers::LookupAnswersCleared arm(Session& session, requests::ClearLookupAnswers&&) {
    return handlers::clear_lookup_answers(session);
}
// ---- end of callsign lookups ---------------------------------------------

// ---- QRZ comparison ------------------------------------------------------
qrz::QrzCheckReport arm(Session& session, requests::QrzCompare&&) {
    return handlers::handle_qrz_compare(session, qrz::production_qrz_service());
}
std::vector<qrz::QrzContactOutcome> arm(Session& session, requests::QrzConfirm&& request) {
    return handlers::handle_qrz_confirm(session, request, qrz::production_qrz_service());
}
std::vector<qrz::QrzContactOutcome> arm(Session& session, requests::QrzSendMissing&& request) {
    return handlers::handle_qrz_send_missing(session, request, qrz::production_qrz_service());
}
handlers::QrzImportReply arm(Session& session, requests::QrzImportMissing&& request) {
    return handlers::handle_qrz_import_missing(session, request);
}
handlers::QrzTrashReply arm(Session& session, requests::QrzTrashSpares&& request) {
    return handlers::handle_qrz_trash_spares(session, request);
}
// ---- end of QRZ comparison -----------------------------------------------

// ---- review reports ------------------------------------------------------
handlers::ReviewBriefs arm(Session& session, requests::Reviews&&) { return handlers::handle_reviews(session); }
std::optional<handlers::ReviewSummary> arm(Session& session, requests::Review&& request) {
    return handlers::handle_review(session, request);
}
// ---- end of review reports -----------------------------------------------

// ---- QRZ logbook accounts and marks --------------------------------------
std::vector<std::string> arm(Session& session, requests::QrzAccounts&&) {
    return handlers::handle_qrz_accounts(session);
}
handlers::Snapshot arm(Session& session, requests::SetQrz&& request) {
    return then_snapshot(session, [&] { handlers::handle_set_qrz(session, request, qrz::production_qrz_service()); });
}
handlers::Snapshot arm(Session& session, requests::ClearQrz&& request) {
    return then_snapshot(session, [&] { handlers::handle_clear_qrz(session, request); });
}
handlers::QrzWaitingReply arm(Session& session, requests::QrzWaiting&& request) {
    return handlers::handle_qrz_waiting(session, request);
}
// ---- end of QRZ logbook accounts and marks -------------------------------

void add_services_arms(ArmTable& table) {
    using namespace requests;
    // ---- callsign lookups ----
    table.set<requests::Lookup>(arm);
    table.set<requests::SetLookup>(arm);
    table.set<requests::ClearLookup>(arm);
    table.set<requests::MoveLookup>(arm);
    table.set<requests::ClearLookupAnswers>(arm);
    // ---- end of callsign lookups ----
    // ---- QRZ comparison ----
    table.set<requests::QrzCompare>(arm);
    table.set<requests::QrzConfirm>(arm);
    table.set<requests::QrzSendMissing>(arm);
    table.set<requests::QrzImportMissing>(arm);
    table.set<requests::QrzTrashSpares>(arm);
    // ---- end of QRZ comparison ----
    // ---- review reports ----
    table.set<requests::Reviews>(arm);
    table.set<requests::Review>(arm);
    // ---- end of review reports ----
    // ---- QRZ logbook accounts and marks ----
    table.set<requests::QrzAccounts>(arm);
    table.set<requests::SetQrz>(arm);
    table.set<requests::ClearQrz>(arm);
    table.set<requests::QrzWaiting>(arm);
    // ---- end of QRZ logbook accounts and marks ----
}

}  // namespace korvale::dispatch

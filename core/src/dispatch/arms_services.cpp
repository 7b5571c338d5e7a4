// The outside services: callbook lookups and their accounts, and the
// confirmation services' requests as they are built.
#include "dispatch/arms.hpp"
#include "handlers/services/lookup.hpp"
#include "handlers/services/qrz_accounts.hpp"
#include "handlers/services/qrz_check.hpp"
#include "handlers/services/reviews.hpp"
#include "qrz/service.hpp"

namespace korvale::dispatch {
namespace {

// ---- callsign lookups ----------------------------------------------------
json::Value lookup(Session& session, requests::Lookup&& request) {
    return json::to_value(handlers::handle_lookup(session, request));
}
json::Value set_lookup(Session& session, requests::SetLookup&& request) {
    return then_snapshot(session, [&] { handlers::set_lookup(session, request); });
}
json::Value clear_lookup(Session& session, requests::ClearLookup&& request) {
    return then_snapshot(session, [&] { handlers::clear_lookup(session, request); });
}
json::Value move_lookup(Session& session, requests::MoveLookup&& request) {
    return then_snapshot(session, [&] { handlers::move_lookup(session, request); });
}
json::Value clear_lookup_answers(Session& session, requests::ClearLookupAnswers&&) {
    return json::to_value(handlers::clear_lookup_answers(session));
}
// ---- end of callsign lookups ---------------------------------------------

// ---- QRZ comparison ------------------------------------------------------
json::Value qrz_compare(Session& session, requests::QrzCompare&&) {
    return handlers::handle_qrz_compare(session, qrz::production_qrz_service());
}
json::Value qrz_confirm(Session& session, requests::QrzConfirm&& request) {
    return json::to_value(handlers::handle_qrz_confirm(session, request, qrz::production_qrz_service()));
}
json::Value qrz_send_missing(Session& session, requests::QrzSendMissing&& request) {
    return json::to_value(handlers::handle_qrz_send_missing(session, request, qrz::production_qrz_service()));
}
json::Value qrz_import_missing(Session& session, requests::QrzImportMissing&& request) {
    return json::to_value(handlers::handle_qrz_import_missing(session, request));
}
json::Value qrz_trash_spares(Session& session, requests::QrzTrashSpares&& request) {
    return json::to_value(handlers::handle_qrz_trash_spares(session, request));
}
// ---- end of QRZ comparison -----------------------------------------------

// ---- review reports ------------------------------------------------------
json::Value reviews(Session& session, requests::Reviews&&) { return handlers::handle_reviews(session); }
json::Value review(Session& session, requests::Review&& request) { return handlers::handle_review(session, request); }
// ---- end of review reports -----------------------------------------------

// ---- QRZ logbook accounts and marks --------------------------------------
json::Value qrz_accounts(Session& session, requests::QrzAccounts&&) {
    return json::to_value(handlers::handle_qrz_accounts(session));
}
json::Value set_qrz(Session& session, requests::SetQrz&& request) {
    return then_snapshot(session, [&] { handlers::handle_set_qrz(session, request, qrz::production_qrz_service()); });
}
json::Value clear_qrz(Session& session, requests::ClearQrz&& request) {
    return then_snapshot(session, [&] { handlers::handle_clear_qrz(session, request); });
}
json::Value qrz_waiting(Session& session, requests::QrzWaiting&& request) {
    return json::to_value(handlers::handle_qrz_waiting(session, request));
}
// ---- end of QRZ logbook accounts and marks -------------------------------

}  // namespace

void add_services_arms(ArmTable& table) {
    using namespace requests;
    // ---- callsign lookups ----
    table.set<Lookup, &lookup>();
    table.set<SetLookup, &set_lookup>();
    table.set<ClearLookup, &clear_lookup>();
    table.set<MoveLookup, &move_lookup>();
    table.set<ClearLookupAnswers, &clear_lookup_answers>();
    // ---- end of callsign lookups ----
    // ---- QRZ comparison ----
    table.set<QrzCompare, &qrz_compare>();
    table.set<QrzConfirm, &qrz_confirm>();
    table.set<QrzSendMissing, &qrz_send_missing>();
    table.set<QrzImportMissing, &qrz_import_missing>();
    table.set<QrzTrashSpares, &qrz_trash_spares>();
    // ---- end of QRZ comparison ----
    // ---- review reports ----
    table.set<Reviews, &reviews>();
    table.set<Review, &review>();
    // ---- end of review reports ----
    // ---- QRZ logbook accounts and marks ----
    table.set<QrzAccounts, &qrz_accounts>();
    table.set<SetQrz, &set_qrz>();
    table.set<ClearQrz, &clear_qrz>();
    table.set<QrzWaiting, &qrz_waiting>();
    // ---- end of QRZ logbook accounts and marks ----
}

}  // namespace korvale::dispatch

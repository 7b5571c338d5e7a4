// The outside services: callbook lookups and their accounts; QRZ, eQSL and
// LoTW (sending through TQSL, receiving through the one production report
// service); QSL files between operators, the claims and match proofs of
// peer confirmation, and the view of it they feed.
#include "dispatch/arms.hpp"
#include "eqsl/service.hpp"
#include "handlers/services/claims.hpp"
#include "handlers/services/eqsl.hpp"
#include "handlers/services/lookup.hpp"
#include "handlers/services/lotw_receive.hpp"
#include "handlers/services/lotw_send.hpp"
#include "handlers/services/peers_view.hpp"
#include "handlers/services/qrz_accounts.hpp"
#include "handlers/services/qrz_check.hpp"
#include "handlers/services/qsl_files.hpp"
#include "handlers/services/reviews.hpp"
#include "lotw/report.hpp"
#include "lotw/tqsl.hpp"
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

// ---- eQSL ----------------------------------------------------------------
json::Value eqsl_accounts(Session& session, requests::EqslAccounts&&) {
    return json::to_value(handlers::handle_eqsl_accounts(session));
}
json::Value set_eqsl(Session& session, requests::SetEqsl&& request) {
    return then_snapshot(session, [&] { handlers::handle_set_eqsl(session, request); });
}
json::Value clear_eqsl(Session& session, requests::ClearEqsl&& request) {
    return then_snapshot(session, [&] { handlers::handle_clear_eqsl(session, request); });
}
json::Value eqsl_waiting(Session& session, requests::EqslWaiting&& request) {
    return json::to_value(handlers::handle_eqsl_waiting(session, request));
}
json::Value eqsl_send(Session& session, requests::EqslSend&& request) {
    return json::to_value(handlers::handle_eqsl_send(session, request, eqsl::production_eqsl_service()));
}
json::Value eqsl_receive(Session& session, requests::EqslReceive&&) {
    return handlers::handle_eqsl_receive(session, eqsl::production_eqsl_service());
}

// ---- LoTW sending --------------------------------------------------------
json::Value lotw_accounts(Session& session, requests::LotwAccounts&&) {
    return json::to_value(handlers::handle_lotw_accounts(session));
}
json::Value set_lotw(Session& session, requests::SetLotw&& request) {
    return then_snapshot(session, [&] { handlers::handle_set_lotw(session, request); });
}
json::Value clear_lotw(Session& session, requests::ClearLotw&& request) {
    return then_snapshot(session, [&] { handlers::handle_clear_lotw(session, request); });
}
json::Value set_tqsl(Session& session, requests::SetTqsl&& request) {
    return then_snapshot(session, [&] { handlers::handle_set_tqsl(session, request); });
}
json::Value lotw_sending(Session& session, requests::LotwSending&& request) {
    return json::to_value(handlers::handle_lotw_sending(session, request));
}
json::Value lotw_send(Session& session, requests::LotwSend&& request) {
    return json::to_value(handlers::handle_lotw_send(session, request, lotw::production_tqsl_service()));
}

// ---- LoTW receiving ------------------------------------------------------
json::Value lotw_receive(Session& session, requests::LotwReceive&& request) {
    return handlers::handle_lotw_receive(session, request, lotw::production_lotw_report_service());
}

// ---- peer confirmation: links, claims, match proofs ----------------------
json::Value link_peer(Session& session, requests::LinkPeer&& request) {
    return then_snapshot(session, [&] { handlers::handle_link_peer(session, request); });
}
json::Value issue_claim(Session& session, requests::IssueClaim&& request) {
    return then_snapshot(session, [&] { handlers::handle_issue_claim(session, request); });
}
json::Value export_claim(Session& session, requests::ExportClaim&& request) {
    return json::Value(handlers::handle_export_claim(session, request));
}
json::Value import_claim(Session& session, requests::ImportClaim&& request) {
    return then_snapshot(session, [&] { handlers::handle_import_claim(session, request); });
}
json::Value confirm_match(Session& session, requests::ConfirmMatch&& request) {
    return then_snapshot(session, [&] { handlers::handle_confirm_match(session, request); });
}

// ---- QSL files -----------------------------------------------------------
json::Value qsl_file_name(Session& session, requests::QslFileName&& request) {
    return json::Value(handlers::handle_qsl_file_name(session, request));
}
json::Value export_qsl(Session& session, requests::ExportQsl&& request) {
    return json::Value(handlers::handle_export_qsl(session, request));
}
json::Value export_qsl_folder(Session& session, requests::ExportQslFolder&& request) {
    return json::to_value(handlers::handle_export_qsl_folder(session, request));
}
json::Value preview_qsl(Session& session, requests::PreviewQsl&& request) {
    return json::to_value(handlers::handle_preview_qsl(session, request));
}
json::Value accept_qsl(Session& session, requests::AcceptQsl&& request) {
    return json::to_value(handlers::handle_accept_qsl(session, request));
}
json::Value peers(Session& session, requests::Peers&&) { return json::to_value(handlers::handle_peers(session)); }

constexpr ArmTable services_arms() {
    ArmTable table;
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
    // ---- eQSL ----
    table.set<EqslAccounts, &eqsl_accounts>();
    table.set<SetEqsl, &set_eqsl>();
    table.set<ClearEqsl, &clear_eqsl>();
    table.set<EqslWaiting, &eqsl_waiting>();
    table.set<EqslSend, &eqsl_send>();
    table.set<EqslReceive, &eqsl_receive>();
    // ---- LoTW ----
    table.set<LotwAccounts, &lotw_accounts>();
    table.set<SetLotw, &set_lotw>();
    table.set<ClearLotw, &clear_lotw>();
    table.set<SetTqsl, &set_tqsl>();
    table.set<LotwSending, &lotw_sending>();
    table.set<LotwSend, &lotw_send>();
    table.set<LotwReceive, &lotw_receive>();
    // ---- peer confirmation ----
    table.set<LinkPeer, &link_peer>();
    table.set<IssueClaim, &issue_claim>();
    table.set<ExportClaim, &export_claim>();
    table.set<ImportClaim, &import_claim>();
    table.set<ConfirmMatch, &confirm_match>();
    // ---- QSL files ----
    table.set<QslFileName, &qsl_file_name>();
    table.set<ExportQsl, &export_qsl>();
    table.set<ExportQslFolder, &export_qsl_folder>();
    table.set<PreviewQsl, &preview_qsl>();
    table.set<AcceptQsl, &accept_qsl>();
    table.set<Peers, &peers>();
    return table;
}

}  // namespace

static_assert(services_arms().fills(requests::Area::services), "one arm line per kind of the area");

template <>
void add_arms<requests::Area::services>(ArmTable& table) {
    table.add(services_arms());
}

}  // namespace korvale::dispatch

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
    return handlers::handle_qrz_compare(session, outside(session).qrz());
}
std::vector<qrz::QrzContactOutcome> arm(Session& session, requests::QrzConfirm&& request) {
    return handlers::handle_qrz_confirm(session, request, outside(session).qrz());
}
std::vector<qrz::QrzContactOutcome> arm(Session& session, requests::QrzSendMissing&& request) {
    return handlers::handle_qrz_send_missing(session, request, outside(session).qrz());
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
    return then_snapshot(session, [&] { handlers::handle_set_qrz(session, request, outside(session).qrz()); });
}
handlers::Snapshot arm(Session& session, requests::ClearQrz&& request) {
    return then_snapshot(session, [&] { handlers::handle_clear_qrz(session, request); });
}
handlers::QrzWaitingReply arm(Session& session, requests::QrzWaiting&& request) {
    return handlers::handle_qrz_waiting(session, request);
}
// ---- end of QRZ logbook accounts and marks -------------------------------

// ---- eQSL ----------------------------------------------------------------
std::vector<confirmations::EqslAccountView> arm(Session& session, requests::EqslAccounts&&) {
    return handlers::handle_eqsl_accounts(session);
}
handlers::Snapshot arm(Session& session, requests::SetEqsl&& request) {
    return then_snapshot(session, [&] { handlers::handle_set_eqsl(session, request); });
}
handlers::Snapshot arm(Session& session, requests::ClearEqsl&& request) {
    return then_snapshot(session, [&] { handlers::handle_clear_eqsl(session, request); });
}
eqsl::EqslWaiting arm(Session& session, requests::EqslWaiting&& request) {
    return handlers::handle_eqsl_waiting(session, request);
}
confirmations::EqslUploadResult arm(Session& session, requests::EqslSend&& request) {
    return handlers::handle_eqsl_send(session, request, outside(session).eqsl());
}
confirmations::EqslReceiveResult arm(Session& session, requests::EqslReceive&&) {
    return handlers::handle_eqsl_receive(session, outside(session).eqsl());
}

// ---- LoTW sending --------------------------------------------------------
std::vector<lotw::AccountView> arm(Session& session, requests::LotwAccounts&&) {
    return handlers::handle_lotw_accounts(session);
}
handlers::Snapshot arm(Session& session, requests::SetLotw&& request) {
    return then_snapshot(session, [&] { handlers::handle_set_lotw(session, request); });
}
handlers::Snapshot arm(Session& session, requests::ClearLotw&& request) {
    return then_snapshot(session, [&] { handlers::handle_clear_lotw(session, request); });
}
handlers::Snapshot arm(Session& session, requests::SetTqsl&& request) {
    return then_snapshot(session, [&] { handlers::handle_set_tqsl(session, request); });
}
lotw::LotwSendingView arm(Session& session, requests::LotwSending&& request) {
    return handlers::handle_lotw_sending(session, request);
}
std::vector<lotw::LotwSendRow> arm(Session& session, requests::LotwSend&& request) {
    return handlers::handle_lotw_send(session, request, outside(session).tqsl());
}

// ---- LoTW receiving ------------------------------------------------------
confirmations::LotwReceiveResult arm(Session& session, requests::LotwReceive&& request) {
    return handlers::handle_lotw_receive(session, request, outside(session).lotw_report());
}

// ---- peer confirmation: links, claims, match proofs ----------------------
handlers::Snapshot arm(Session& session, requests::LinkPeer&& request) {
    return then_snapshot(session, [&] { handlers::handle_link_peer(session, request); });
}
handlers::Snapshot arm(Session& session, requests::IssueClaim&& request) {
    return then_snapshot(session, [&] { handlers::handle_issue_claim(session, request); });
}
std::string arm(Session& session, requests::ExportClaim&& request) {
    return handlers::handle_export_claim(session, request);
}
handlers::Snapshot arm(Session& session, requests::ImportClaim&& request) {
    return then_snapshot(session, [&] { handlers::handle_import_claim(session, request); });
}
handlers::Snapshot arm(Session& session, requests::ConfirmMatch&& request) {
    return then_snapshot(session, [&] { handlers::handle_confirm_match(session, request); });
}

// ---- QSL files -----------------------------------------------------------
std::string arm(Session& session, requests::QslFileName&& request) {
    return handlers::handle_qsl_file_name(session, request);
}
std::string arm(Session& session, requests::ExportQsl&& request) {
    return handlers::handle_export_qsl(session, request);
}
handlers::QslFolderReply arm(Session& session, requests::ExportQslFolder&& request) {
    return handlers::handle_export_qsl_folder(session, request);
}
claim::QslPreview arm(Session& session, requests::PreviewQsl&& request) {
    return handlers::handle_preview_qsl(session, request);
}
std::vector<Uuid> arm(Session& session, requests::AcceptQsl&& request) {
    return handlers::handle_accept_qsl(session, request);
}
handlers::PeersView arm(Session& session, requests::Peers&&) { return handlers::handle_peers(session); }

namespace {

constexpr ArmTable services_arms() {
    ArmTable table;
    using namespace requests;
    // ---- callsign lookups ----
    table.set<Lookup, arm_of<Lookup>(arm)>();
    table.set<SetLookup, arm_of<SetLookup>(arm)>();
    table.set<ClearLookup, arm_of<ClearLookup>(arm)>();
    table.set<MoveLookup, arm_of<MoveLookup>(arm)>();
    table.set<ClearLookupAnswers, arm_of<ClearLookupAnswers>(arm)>();
    // ---- end of callsign lookups ----
    // ---- QRZ comparison ----
    table.set<QrzCompare, arm_of<QrzCompare>(arm)>();
    table.set<QrzConfirm, arm_of<QrzConfirm>(arm)>();
    table.set<QrzSendMissing, arm_of<QrzSendMissing>(arm)>();
    table.set<QrzImportMissing, arm_of<QrzImportMissing>(arm)>();
    table.set<QrzTrashSpares, arm_of<QrzTrashSpares>(arm)>();
    // ---- end of QRZ comparison ----
    // ---- review reports ----
    table.set<Reviews, arm_of<Reviews>(arm)>();
    table.set<Review, arm_of<Review>(arm)>();
    // ---- end of review reports ----
    // ---- QRZ logbook accounts and marks ----
    table.set<QrzAccounts, arm_of<QrzAccounts>(arm)>();
    table.set<SetQrz, arm_of<SetQrz>(arm)>();
    table.set<ClearQrz, arm_of<ClearQrz>(arm)>();
    table.set<QrzWaiting, arm_of<QrzWaiting>(arm)>();
    // ---- end of QRZ logbook accounts and marks ----
    // ---- eQSL ----
    table.set<EqslAccounts, arm_of<EqslAccounts>(arm)>();
    table.set<SetEqsl, arm_of<SetEqsl>(arm)>();
    table.set<ClearEqsl, arm_of<ClearEqsl>(arm)>();
    table.set<EqslWaiting, arm_of<EqslWaiting>(arm)>();
    table.set<EqslSend, arm_of<EqslSend>(arm)>();
    table.set<EqslReceive, arm_of<EqslReceive>(arm)>();
    // ---- LoTW ----
    table.set<LotwAccounts, arm_of<LotwAccounts>(arm)>();
    table.set<SetLotw, arm_of<SetLotw>(arm)>();
    table.set<ClearLotw, arm_of<ClearLotw>(arm)>();
    table.set<SetTqsl, arm_of<SetTqsl>(arm)>();
    table.set<LotwSending, arm_of<LotwSending>(arm)>();
    table.set<LotwSend, arm_of<LotwSend>(arm)>();
    table.set<LotwReceive, arm_of<LotwReceive>(arm)>();
    // ---- peer confirmation ----
    table.set<LinkPeer, arm_of<LinkPeer>(arm)>();
    table.set<IssueClaim, arm_of<IssueClaim>(arm)>();
    table.set<ExportClaim, arm_of<ExportClaim>(arm)>();
    table.set<ImportClaim, arm_of<ImportClaim>(arm)>();
    table.set<ConfirmMatch, arm_of<ConfirmMatch>(arm)>();
    // ---- QSL files ----
    table.set<QslFileName, arm_of<QslFileName>(arm)>();
    table.set<ExportQsl, arm_of<ExportQsl>(arm)>();
    table.set<ExportQslFolder, arm_of<ExportQslFolder>(arm)>();
    table.set<PreviewQsl, arm_of<PreviewQsl>(arm)>();
    table.set<AcceptQsl, arm_of<AcceptQsl>(arm)>();
    table.set<Peers, arm_of<Peers>(arm)>();
    return table;
}

}  // namespace

static_assert(services_arms().fills(requests::Area::services), "one arm line per kind of the area");

template <>
void add_arms<requests::Area::services>(ArmTable& table) {
    table.add(services_arms());
}

}  // namespace korvale::dispatch

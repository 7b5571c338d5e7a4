/*
 * Declares the entry points for callbook lookups, QRZ, eQSL, LoTW, review reports, peer claims and
 * QSL files. They form one overload set, chosen by the request type, so a kind can have only one
 * arm and its reply type cannot vary with the request's contents. Outside services do not appear
 * in the signatures: the definitions take them from the session, so callers need to supply only a
 * session and a request.
 */
#pragma once
// The arms of the services, one overload of arm per kind: what each kind
// answers is its arm's return type.
#include "dispatch/arms.hpp"
#include "handlers/services/eqsl.hpp"
#include "handlers/services/lookup.hpp"
#include "handlers/services/lotw_receive.hpp"
#include "handlers/services/lotw_send.hpp"
#include "handlers/services/peers_view.hpp"
#include "handlers/services/qrz_accounts.hpp"
#include "handlers/services/qrz_check.hpp"
#include "handlers/services/qsl_files.hpp"
#include "handlers/services/reviews.hpp"

namespace korvale::dispatch {

// A lookup answers a reply record, while the three account changes below it answer nothing.
handlers::LookupReply arm(Session& session, requests::Lookup&& request);
void arm(Session& session, requests::SetLookup&& request);
void arm(Session& session, requests::ClearLookup&& request);
void arm(Session& session, requests::MoveLookup&& request);
handlers::LookupAnswersCleared arm(Session& session, requests::ClearLookupAnswers&&);
qrz::QrzCheckReport arm(Session& session, requests::QrzCompare&&);
// Confirming and sending missing contacts give the same outcome type, so one routine can read both
// replies.
std::vector<qrz::QrzContactOutcome> arm(Session& session, requests::QrzConfirm&& request);
std::vector<qrz::QrzContactOutcome> arm(Session& session, requests::QrzSendMissing&& request);
handlers::QrzImportReply arm(Session& session, requests::QrzImportMissing&& request);
handlers::QrzTrashReply arm(Session& session, requests::QrzTrashSpares&& request);
handlers::ReviewBriefs arm(Session& session, requests::Reviews&&);
// An empty optional is a valid answer here and must be handled by the caller.
std::optional<handlers::ReviewSummary> arm(Session& session, requests::Review&& request);
std::vector<std::string> arm(Session& session, requests::QrzAccounts&&);
void arm(Session& session, requests::SetQrz&& request);
void arm(Session& session, requests::ClearQrz&& request);
handlers::QrzWaitingReply arm(Session& session, requests::QrzWaiting&& request);
std::vector<confirmations::EqslAccountView> arm(Session& session, requests::EqslAccounts&&);
// Account changes are void for eQSL, as for QRZ and LoTW, so the updated accounts must be asked
// for separately.
void arm(Session& session, requests::SetEqsl&& request);
void arm(Session& session, requests::ClearEqsl&& request);
eqsl::EqslWaiting arm(Session& session, requests::EqslWaiting&& request);
// Sending reads its request, whereas receiving leaves it unnamed and works from the session.
confirmations::EqslUploadResult arm(Session& session, requests::EqslSend&& request);
confirmations::EqslReceiveResult arm(Session& session, requests::EqslReceive&&);
std::vector<lotw::AccountView> arm(Session& session, requests::LotwAccounts&&);
void arm(Session& session, requests::SetLotw&& request);
void arm(Session& session, requests::ClearLotw&& request);
void arm(Session& session, requests::SetTqsl&& request);
lotw::LotwSendingView arm(Session& session, requests::LotwSending&& request);
std::vector<lotw::LotwSendRow> arm(Session& session, requests::LotwSend&& request);
confirmations::LotwReceiveResult arm(Session& session, requests::LotwReceive&& request);
void arm(Session& session, requests::LinkPeer&& request);
void arm(Session& session, requests::IssueClaim&& request);
// The one claim arm with a reply value: a string, while linking, issuing, importing and confirming
// return nothing.
std::string arm(Session& session, requests::ExportClaim&& request);
void arm(Session& session, requests::ImportClaim&& request);
void arm(Session& session, requests::ConfirmMatch&& request);
std::string arm(Session& session, requests::QslFileName&& request);
std::string arm(Session& session, requests::ExportQsl&& request);
handlers::QslFolderReply arm(Session& session, requests::ExportQslFolder&& request);
claim::QslPreview arm(Session& session, requests::PreviewQsl&& request);
// Gives back identifiers rather than the preview record, so a caller wanting the preview has to
// ask for it first.
std::vector<Uuid> arm(Session& session, requests::AcceptQsl&& request);
handlers::PeersView arm(Session& session, requests::Peers&&);

}  // namespace korvale::dispatch

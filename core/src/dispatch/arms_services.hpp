#pragma once
// The arms of services, one overload of arm per kind: what each
// kind answers is its arm's return type.
#include "dispatch/arms.hpp"
#include "handlers/services/lookup.hpp"
#include "handlers/services/qrz_accounts.hpp"
#include "handlers/services/qrz_check.hpp"
#include "handlers/services/reviews.hpp"

namespace korvale::dispatch {

handlers::LookupReply arm(Session& session, requests::Lookup&& request);
handlers::Snapshot arm(Session& session, requests::SetLookup&& request);
handlers::Snapshot arm(Session& session, requests::ClearLookup&& request);
handlers::Snapshot arm(Session& session, requests::MoveLookup&& request);
handlers::LookupAnswersCleared arm(Session& session, requests::ClearLookupAnswers&&);
qrz::QrzCheckReport arm(Session& session, requests::QrzCompare&&);
std::vector<qrz::QrzContactOutcome> arm(Session& session, requests::QrzConfirm&& request);
std::vector<qrz::QrzContactOutcome> arm(Session& session, requests::QrzSendMissing&& request);
handlers::QrzImportReply arm(Session& session, requests::QrzImportMissing&& request);
handlers::QrzTrashReply arm(Session& session, requests::QrzTrashSpares&& request);
handlers::ReviewBriefs arm(Session& session, requests::Reviews&&);
std::optional<handlers::ReviewSummary> arm(Session& session, requests::Review&& request);
std::vector<std::string> arm(Session& session, requests::QrzAccounts&&);
handlers::Snapshot arm(Session& session, requests::SetQrz&& request);
handlers::Snapshot arm(Session& session, requests::ClearQrz&& request);
handlers::QrzWaitingReply arm(Session& session, requests::QrzWaiting&& request);

}  // namespace korvale::dispatch

#pragma once
// The arms of sync, one overload of arm per kind: what each
// kind answers is its arm's return type.
#include "dispatch/arms.hpp"
#include "handlers/sync/devices/devices.hpp"
#include "handlers/sync/devices/invitation.hpp"
#include "handlers/sync/discovery/discovery.hpp"
#include "handlers/sync/pairing/pairing.hpp"
#include "handlers/sync/preferences.hpp"
#include "handlers/sync/routes.hpp"
#include "handlers/sync/sync.hpp"

namespace korvale::dispatch {

handlers::Snapshot arm(Session& session, requests::SetSyncPreferences&& request);
handlers::Snapshot arm(Session& session, requests::Connect&&);
handlers::Snapshot arm(Session& session, requests::Network&& request);
handlers::Snapshot arm(Session& session, requests::Listen&& request);
handlers::Snapshot arm(Session& session, requests::ListenP2p&&);
handlers::Snapshot arm(Session& session, requests::Discovery&& request);
std::vector<discovery::PairingHost> arm(Session& session, requests::FindPairing&&);
std::vector<handlers::SyncOutcome> arm(Session& session, requests::Sync&&);
handlers::Snapshot arm(Session& session, requests::OpenPairing&&);
handlers::Snapshot arm(Session& session, requests::ClosePairing&&);
handlers::Snapshot arm(Session& session, requests::AnswerPairing&& request);
handlers::Snapshot arm(Session& session, requests::RequestPairing&& request);
handlers::Snapshot arm(Session& session, requests::Join&& request);
handlers::InviteAnswer arm(Session& session, requests::Invite&& request);
handlers::Snapshot arm(Session& session, requests::Relay&& request);
handlers::Snapshot arm(Session& session, requests::Revoke&& request);
handlers::Snapshot arm(Session& session, requests::HideDevice&& request);
handlers::Snapshot arm(Session& session, requests::UnhideDevice&& request);
handlers::Snapshot arm(Session& session, requests::Remember&& request);

}  // namespace korvale::dispatch

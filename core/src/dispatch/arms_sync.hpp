/*
 * Maps the sync, pairing and device requests to the functions that run them and to their replies.
 * Overload resolution on the record type makes the choice, so two kinds can share a handler yet
 * still need an arm of their own, as hiding and unhiding do. The void arms lead to a snapshot
 * reply, while finding hosts, syncing and inviting return their own data. The definitions must
 * match these signatures, return types included.
 */
#pragma once
// The arms of sync, one overload of arm per kind: what each
// kind answers is its arm's return type.
#include "dispatch/arms.hpp"
#include "handlers/sync/devices/invitation.hpp"
#include "handlers/sync/discovery/discovery.hpp"
#include "handlers/sync/sync.hpp"

namespace korvale::dispatch {

void arm(Session& session, requests::SetSyncPreferences&& request);
void arm(Session& session, requests::Connect&&);
void arm(Session& session, requests::Network&& request);
void arm(Session& session, requests::Listen&& request);
void arm(Session& session, requests::ListenP2p&&);
void arm(Session& session, requests::Discovery&& request);
std::vector<discovery::PairingHost> arm(Session& session, requests::FindPairing&&);
std::vector<handlers::SyncOutcome> arm(Session& session, requests::Sync&&);
void arm(Session& session, requests::OpenPairing&&);
void arm(Session& session, requests::ClosePairing&&);
void arm(Session& session, requests::AnswerPairing&& request);
void arm(Session& session, requests::RequestPairing&& request);
void arm(Session& session, requests::Join&& request);
handlers::InviteAnswer arm(Session& session, requests::Invite&& request);
void arm(Session& session, requests::Relay&& request);
void arm(Session& session, requests::Revoke&& request);
void arm(Session& session, requests::HideDevice&& request);
void arm(Session& session, requests::UnhideDevice&& request);
void arm(Session& session, requests::Remember&& request);

}  // namespace korvale::dispatch

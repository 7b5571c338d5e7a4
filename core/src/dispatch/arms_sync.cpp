// Devices and their syncing: the preference, route, pairing and
// device-list requests answer the snapshot; invite answers its ticket, the
// sync request one outcome per device.
#include "dispatch/arms_sync.hpp"
#include "base/secret.hpp"
#include "handlers/sync/devices/devices.hpp"
#include "handlers/sync/devices/invitation.hpp"
#include "handlers/sync/discovery/discovery.hpp"
#include "handlers/sync/pairing/pairing.hpp"
#include "handlers/sync/preferences.hpp"
#include "handlers/sync/routes.hpp"
#include "handlers/sync/sync.hpp"
#include "session_network/lan.hpp"

namespace korvale::dispatch {

void arm(Session& session, requests::SetSyncPreferences&& request) {
    handlers::set_sync_preferences(session, request.preferences);
}

void arm(Session& session, requests::Connect&&) {
    // The preference step runs first: if it throws, no connection is tried. If connecting throws
    // instead, the preference step has already run and is not undone here.
    handlers::enable_sync_preferences(session);
    handlers::connect_peers(session);
}

// Both switches go over in one call, so the handler sees the wanted state of the LAN and the
// internet together.
void arm(Session& session, requests::Network&& request) {
    handlers::switch_network(session, request.lan, request.internet);
}

void arm(Session& session, requests::Listen&& request) {
    // As with Connect, an error in the preference step leaves the listener unstarted, while an
    // error in starting it does not take the preference step back.
    handlers::enable_sync_preferences(session);
    session_network::start_lan_listener(session.shared(), request.port);
}

void arm(Session& session, requests::ListenP2p&&) {
    // This uses the internet variant of the preference step, unlike Listen, and takes no port from
    // the request. The order matters in the same way: preferences first, then the listener.
    handlers::enable_internet_preferences(session);
    handlers::start_internet_listener(session);
}

void arm(Session& session, requests::Discovery&& request) { handlers::switch_discovery(session, request.enabled); }

std::vector<discovery::PairingHost> arm(Session& session, requests::FindPairing&&) {
    return handlers::find_pairing(session);
}

std::vector<handlers::SyncOutcome> arm(Session& session, requests::Sync&&) { return handlers::handle_sync(session); }

void arm(Session& session, requests::OpenPairing&&) { handlers::open_pairing(session); }

void arm(Session& session, requests::ClosePairing&&) { handlers::close_pairing(session); }

void arm(Session& session, requests::AnswerPairing&& request) { handlers::answer_pairing(session, request.accept); }

void arm(Session& session, requests::RequestPairing&& request) {
    // The code lives on only in the joining thread's own copy.
    struct Wipe {
        // A reference, so the wipe reaches the request's own buffer; a copy here would leave the
        // original characters in memory.
        std::string& code;
        // Runs on a normal return and also when the handler throws. It overwrites the size()
        // characters in place and leaves the length as it was.
        ~Wipe() { secure_zero(code.data(), code.size()); }
    } wipe{request.code};
    // The code goes over as an lvalue. Moving it out would leave the guard holding an emptied
    // string, with the characters now in a buffer it does not wipe.
    handlers::request_code_pairing(session, request.address, request.code);
}

void arm(Session& session, requests::Join&& request) {
    handlers::join_with_ticket(session, request.ticket, request.fingerprint);
}

handlers::InviteAnswer arm(Session& session, requests::Invite&& request) {
    return handlers::handle_invite(session, request.address);
}

void arm(Session& session, requests::Relay&& request) { handlers::set_relay(session, request.url); }

void arm(Session& session, requests::Revoke&& request) {
    handlers::revoke_named_device(session, request.device, request.name);
}

void arm(Session& session, requests::HideDevice&& request) {
    // Hide and unhide share one handler and differ in this flag alone.
    handlers::set_device_hidden(session, request.device, true);
}

void arm(Session& session, requests::UnhideDevice&& request) {
    handlers::set_device_hidden(session, request.device, false);
}

void arm(Session& session, requests::Remember&& request) {
    handlers::remember_device_address(session, request.device, request.address);
}

}  // namespace korvale::dispatch

// Devices and their syncing: the preference, route, pairing and
// device-list requests answer the snapshot; invite answers its ticket, the
// sync request one outcome per device.
#include "dispatch/arms_sync.hpp"
#include "base/secret.hpp"
#include "session/lan.hpp"

namespace korvale::dispatch {

handlers::Snapshot arm(Session& session, requests::SetSyncPreferences&& request) {
    return then_snapshot(session, [&] { handlers::set_sync_preferences(session, request.preferences); });
}

handlers::Snapshot arm(Session& session, requests::Connect&&) {
    return then_snapshot(session, [&] {
        handlers::enable_sync_preferences(session);
        handlers::connect_peers(session);
    });
}

handlers::Snapshot arm(Session& session, requests::Network&& request) {
    return then_snapshot(session, [&] { handlers::switch_network(session, request.lan, request.internet); });
}

handlers::Snapshot arm(Session& session, requests::Listen&& request) {
    return then_snapshot(session, [&] {
        handlers::enable_sync_preferences(session);
        session::start_lan_listener(session.shared(), request.port);
    });
}

handlers::Snapshot arm(Session& session, requests::ListenP2p&&) {
    return then_snapshot(session, [&] {
        handlers::enable_internet_preferences(session);
        handlers::start_internet_listener(session);
    });
}

handlers::Snapshot arm(Session& session, requests::Discovery&& request) {
    return then_snapshot(session, [&] { handlers::switch_discovery(session, request.enabled); });
}

std::vector<discovery::PairingHost> arm(Session& session, requests::FindPairing&&) {
    return handlers::find_pairing(session);
}

std::vector<handlers::SyncOutcome> arm(Session& session, requests::Sync&&) { return handlers::handle_sync(session); }

handlers::Snapshot arm(Session& session, requests::OpenPairing&&) {
    return then_snapshot(session, [&] { handlers::open_pairing(session); });
}

handlers::Snapshot arm(Session& session, requests::ClosePairing&&) {
    return then_snapshot(session, [&] { handlers::close_pairing(session); });
}

handlers::Snapshot arm(Session& session, requests::AnswerPairing&& request) {
    return then_snapshot(session, [&] { handlers::answer_pairing(session, request.accept); });
}

handlers::Snapshot arm(Session& session, requests::RequestPairing&& request) {
    // The code lives on only in the joining thread's own copy.
    struct Wipe {
        std::string& code;
        ~Wipe() { secure_zero(code.data(), code.size()); }
    } wipe{request.code};
    return then_snapshot(session, [&] { handlers::request_code_pairing(session, request.address, request.code); });
}

handlers::Snapshot arm(Session& session, requests::Join&& request) {
    return then_snapshot(session, [&] { handlers::join_with_ticket(session, request.ticket, request.fingerprint); });
}

handlers::InviteAnswer arm(Session& session, requests::Invite&& request) {
    return handlers::handle_invite(session, request.address);
}

handlers::Snapshot arm(Session& session, requests::Relay&& request) {
    return then_snapshot(session, [&] { handlers::set_relay(session, request.url); });
}

handlers::Snapshot arm(Session& session, requests::Revoke&& request) {
    return then_snapshot(session, [&] { handlers::revoke_named_device(session, request.device, request.name); });
}

handlers::Snapshot arm(Session& session, requests::HideDevice&& request) {
    return then_snapshot(session, [&] { handlers::set_device_hidden(session, request.device, true); });
}

handlers::Snapshot arm(Session& session, requests::UnhideDevice&& request) {
    return then_snapshot(session, [&] { handlers::set_device_hidden(session, request.device, false); });
}

handlers::Snapshot arm(Session& session, requests::Remember&& request) {
    return then_snapshot(session, [&] { handlers::remember_device_address(session, request.device, request.address); });
}

void add_sync_arms(ArmTable& table) {
    using namespace requests;
    table.set<requests::SetSyncPreferences>(arm);
    table.set<requests::Connect>(arm);
    table.set<requests::Network>(arm);
    table.set<requests::Listen>(arm);
    table.set<requests::ListenP2p>(arm);
    table.set<requests::Invite>(arm);
    table.set<requests::Relay>(arm);
    table.set<requests::Revoke>(arm);
    table.set<requests::HideDevice>(arm);
    table.set<requests::UnhideDevice>(arm);
    table.set<requests::Remember>(arm);
    table.set<requests::Discovery>(arm);
    table.set<requests::FindPairing>(arm);
    table.set<requests::Sync>(arm);
    table.set<requests::OpenPairing>(arm);
    table.set<requests::ClosePairing>(arm);
    table.set<requests::AnswerPairing>(arm);
    table.set<requests::RequestPairing>(arm);
    table.set<requests::Join>(arm);
}

}  // namespace korvale::dispatch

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
        session_network::start_lan_listener(session.shared(), request.port);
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

namespace {

constexpr ArmTable sync_arms() {
    ArmTable table;
    using namespace requests;
    table.set<SetSyncPreferences, arm_of<SetSyncPreferences>(arm)>();
    table.set<Connect, arm_of<Connect>(arm)>();
    table.set<Network, arm_of<Network>(arm)>();
    table.set<Listen, arm_of<Listen>(arm)>();
    table.set<ListenP2p, arm_of<ListenP2p>(arm)>();
    table.set<Invite, arm_of<Invite>(arm)>();
    table.set<Relay, arm_of<Relay>(arm)>();
    table.set<Revoke, arm_of<Revoke>(arm)>();
    table.set<HideDevice, arm_of<HideDevice>(arm)>();
    table.set<UnhideDevice, arm_of<UnhideDevice>(arm)>();
    table.set<Remember, arm_of<Remember>(arm)>();
    table.set<Discovery, arm_of<Discovery>(arm)>();
    table.set<FindPairing, arm_of<FindPairing>(arm)>();
    table.set<Sync, arm_of<Sync>(arm)>();
    table.set<OpenPairing, arm_of<OpenPairing>(arm)>();
    table.set<ClosePairing, arm_of<ClosePairing>(arm)>();
    table.set<AnswerPairing, arm_of<AnswerPairing>(arm)>();
    table.set<RequestPairing, arm_of<RequestPairing>(arm)>();
    table.set<Join, arm_of<Join>(arm)>();
    return table;
}

}  // namespace

static_assert(sync_arms().fills(requests::Area::sync), "one arm line per kind of the area");

template <>
void add_arms<requests::Area::sync>(ArmTable& table) {
    table.add(sync_arms());
}

}  // namespace korvale::dispatch

// Devices and their syncing: the preference, route, pairing and
// device-list requests answer the snapshot; invite answers its ticket, the
// sync request one outcome per device.
#include "base/secret.hpp"
#include "dispatch/arms.hpp"
#include "handlers/sync/devices/devices.hpp"
#include "handlers/sync/devices/invitation.hpp"
#include "handlers/sync/discovery/discovery.hpp"
#include "handlers/sync/pairing/pairing.hpp"
#include "handlers/sync/preferences.hpp"
#include "handlers/sync/routes.hpp"
#include "handlers/sync/sync.hpp"
#include "session_network/lan.hpp"

namespace korvale::dispatch {
namespace {

json::Value set_sync_preferences(Session& session, requests::SetSyncPreferences&& request) {
    return then_snapshot(session, [&] { handlers::set_sync_preferences(session, request.preferences); });
}

json::Value connect(Session& session, requests::Connect&&) {
    return then_snapshot(session, [&] {
        handlers::enable_sync_preferences(session);
        handlers::connect_peers(session);
    });
}

json::Value network(Session& session, requests::Network&& request) {
    return then_snapshot(session, [&] { handlers::switch_network(session, request.lan, request.internet); });
}

json::Value listen(Session& session, requests::Listen&& request) {
    return then_snapshot(session, [&] {
        handlers::enable_sync_preferences(session);
        session_network::start_lan_listener(session.shared(), request.port);
    });
}

json::Value listen_p2p(Session& session, requests::ListenP2p&&) {
    return then_snapshot(session, [&] {
        handlers::enable_internet_preferences(session);
        handlers::start_internet_listener(session);
    });
}

json::Value discovery(Session& session, requests::Discovery&& request) {
    return then_snapshot(session, [&] { handlers::switch_discovery(session, request.enabled); });
}

json::Value find_pairing(Session& session, requests::FindPairing&&) {
    return json::to_value(handlers::find_pairing(session));
}

json::Value sync(Session& session, requests::Sync&&) { return json::to_value(handlers::handle_sync(session)); }

json::Value open_pairing(Session& session, requests::OpenPairing&&) {
    return then_snapshot(session, [&] { handlers::open_pairing(session); });
}

json::Value close_pairing(Session& session, requests::ClosePairing&&) {
    return then_snapshot(session, [&] { handlers::close_pairing(session); });
}

json::Value answer_pairing(Session& session, requests::AnswerPairing&& request) {
    return then_snapshot(session, [&] { handlers::answer_pairing(session, request.accept); });
}

json::Value request_pairing(Session& session, requests::RequestPairing&& request) {
    // The code lives on only in the joining thread's own copy.
    struct Wipe {
        std::string& code;
        ~Wipe() { secure_zero(code.data(), code.size()); }
    } wipe{request.code};
    return then_snapshot(session, [&] { handlers::request_code_pairing(session, request.address, request.code); });
}

json::Value join(Session& session, requests::Join&& request) {
    return then_snapshot(session, [&] { handlers::join_with_ticket(session, request.ticket, request.fingerprint); });
}

json::Value invite(Session& session, requests::Invite&& request) {
    return json::to_value(handlers::handle_invite(session, request.address));
}

json::Value relay(Session& session, requests::Relay&& request) {
    return then_snapshot(session, [&] { handlers::set_relay(session, request.url); });
}

json::Value revoke(Session& session, requests::Revoke&& request) {
    return then_snapshot(session, [&] { handlers::revoke_named_device(session, request.device, request.name); });
}

json::Value hide_device(Session& session, requests::HideDevice&& request) {
    return then_snapshot(session, [&] { handlers::set_device_hidden(session, request.device, true); });
}

json::Value unhide_device(Session& session, requests::UnhideDevice&& request) {
    return then_snapshot(session, [&] { handlers::set_device_hidden(session, request.device, false); });
}

json::Value remember(Session& session, requests::Remember&& request) {
    return then_snapshot(session, [&] { handlers::remember_device_address(session, request.device, request.address); });
}

constexpr ArmTable sync_arms() {
    ArmTable table;
    using namespace requests;
    table.set<SetSyncPreferences, &set_sync_preferences>();
    table.set<Connect, &connect>();
    table.set<Network, &network>();
    table.set<Listen, &listen>();
    table.set<ListenP2p, &listen_p2p>();
    table.set<Invite, &invite>();
    table.set<Relay, &relay>();
    table.set<Revoke, &revoke>();
    table.set<HideDevice, &hide_device>();
    table.set<UnhideDevice, &unhide_device>();
    table.set<Remember, &remember>();
    table.set<Discovery, &discovery>();
    table.set<FindPairing, &find_pairing>();
    table.set<Sync, &sync>();
    table.set<OpenPairing, &open_pairing>();
    table.set<ClosePairing, &close_pairing>();
    table.set<AnswerPairing, &answer_pairing>();
    table.set<RequestPairing, &request_pairing>();
    table.set<Join, &join>();
    return table;
}

}  // namespace

static_assert(sync_arms().fills(requests::Area::sync), "one arm line per kind of the area");

template <>
void add_arms<requests::Area::sync>(ArmTable& table) {
    table.add(sync_arms());
}

}  // namespace korvale::dispatch

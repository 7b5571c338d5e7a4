// Devices and their syncing: the preference and route requests answer the
// snapshot; the sync request answers one outcome per device.
#include "dispatch/arms.hpp"
#include "handlers/discovery/discovery.hpp"
#include "handlers/sync/preferences.hpp"
#include "handlers/sync/routes.hpp"
#include "handlers/sync/sync.hpp"
#include "session/lan.hpp"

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
        session::start_lan_listener(session.shared(), request.port);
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

}  // namespace

void add_sync_arms(ArmTable& table) {
    using namespace requests;
    table.set<SetSyncPreferences, &set_sync_preferences>();
    table.set<Connect, &connect>();
    table.set<Network, &network>();
    table.set<Listen, &listen>();
    table.set<ListenP2p, &listen_p2p>();
    table.set<Discovery, &discovery>();
    table.set<FindPairing, &find_pairing>();
    table.set<Sync, &sync>();
}

}  // namespace korvale::dispatch

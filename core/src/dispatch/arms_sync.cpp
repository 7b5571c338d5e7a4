// Devices and their syncing: the sync request answers one outcome per
// device rather than the snapshot.
#include "dispatch/arms.hpp"
#include "handlers/sync/sync.hpp"

namespace korvale::dispatch {
namespace {

json::Value sync(Session& session, requests::Sync&&) { return json::to_value(handlers::handle_sync(session)); }

}  // namespace

void add_sync_arms(ArmTable& table) { table.set<requests::Sync, &sync>(); }

}  // namespace korvale::dispatch

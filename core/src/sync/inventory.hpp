#pragma once
// What this device tells a peer it holds at the start of a sync round.
#include "store/sqlite.hpp"
#include "store/sync_state.hpp"

namespace korvale::sync {

// The local inventory: the knowledge vector of the stored event chains and
// the ids of every replicated table but grants and revocations (those
// always travel whole), and the events held here as stubs whose content is
// wanted back (projection::wanted_stubs). It obeys the bounds of a peer's inventory
// (store::check_inventory), so a logbook past one cannot start or answer a
// round; a store error is passed on unchanged.
store::Inventory build_inventory(store::Connection& connection);

}  // namespace korvale::sync

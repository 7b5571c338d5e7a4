/*
 * Collects, over one connection, what a peer needs to work out which records and events to send
 * here: chain knowledge, table ids and wanted stubs. The bounds are checked last, on the filled
 * inventory.
 */
#include "sync/inventory.hpp"

#include <iterator>

#include "projection/chain_heads.hpp"
#include "projection/rebuild.hpp"
#include "store/replicated.hpp"

namespace korvale::sync {

store::Inventory build_inventory(store::Connection& connection) {
    using store::Table;
    store::Inventory inventory;
    inventory.events = projection::local_knowledge_vector(connection);
    inventory.packs = store::list_table_ids(connection, Table::packs);
    inventory.links = store::list_table_ids(connection, Table::links);
    inventory.presets = store::list_table_ids(connection, Table::presets);
    inventory.settings = store::list_table_ids(connection, Table::settings);
    inventory.routes = store::list_table_ids(connection, Table::routes);
    inventory.claims = store::list_table_ids(connection, Table::claims);
    inventory.peer_claims = store::list_table_ids(connection, Table::peer_claims);
    inventory.proofs = store::list_table_ids(connection, Table::proofs);
    // Past the bound the first ones are asked for, the rest once those came.
    const store::IdSet wanted = projection::wanted_stubs(connection);
    // The size test keeps std::next from stepping past the end. At exactly the bound all ids go;
    // with one more, the last in set order waits.
    inventory.stubs.insert(wanted.begin(), wanted.size() > store::kMaxInventoryStubs
                                               ? std::next(wanted.begin(), store::kMaxInventoryStubs)
                                               : wanted.end());
    // Only the stubs were cut to fit; anything else past its bound fails here instead of being
    // shortened.
    store::check_inventory(inventory);
    return inventory;
}

}  // namespace korvale::sync

#include "sync/inventory.hpp"

#include "projection/chain_heads.hpp"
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
    store::check_inventory(inventory);
    return inventory;
}

}  // namespace korvale::sync

#pragma once
// An in-memory logbook database with the current schema, the logbook's
// context and the grants of its devices, and nothing else.
#include "store/meta_keys.hpp"
#include "store/replicated.hpp"
#include "store/rows.hpp"
#include "store/schema.hpp"
#include "store/sqlite.hpp"
#include "store/support/logbook.hpp"

namespace korvale::projection::testing {

inline store::Connection open_replica(const store::testing::Logbook& book) {
    store::Connection c = store::Connection::open(":memory:", store::Connection::Mode::read_write);
    c.execute_batch(store::kCreationScript);
    c.execute_batch(store::kProjectionScript);
    c.execute_batch(store::kConfirmationScript);
    store::add_view_order_columns(c);
    store::put_meta(c, store::meta_key::context, book.context());
    for (const auto& grant : book.set.grants)
        store::write_section_record(c, store::Table::grants, grant.body.device.id.to_string(), grant);
    return c;
}

}  // namespace korvale::projection::testing

#pragma once
// A database of the current schema with the projection's tables, as an
// opened store has them, and nothing in them.
#include "store/schema.hpp"
#include "store/support/fresh_db.hpp"

namespace korvale::projection::testing {

class ProjectionDatabase : public store::testing::FreshDatabase {
protected:
    void SetUp() override {
        FreshDatabase::SetUp();
        add_projection_tables(c_);
    }
    static void add_projection_tables(store::Connection& c) {
        c.execute_batch(store::kProjectionScript);
        c.execute_batch(store::kConfirmationScript);
        store::add_view_order_columns(c);
    }
};

}  // namespace korvale::projection::testing

#pragma once
// A database with the tables of the current schema and nothing in them.
#include <gtest/gtest.h>

#include "store/schema.hpp"
#include "store/sqlite.hpp"
#include "store/support/fixture_db.hpp"
#include "store/support/temp_folder.hpp"

namespace korvale::store::testing {

class FreshDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        make_fixture(dir_ / "korvale.sqlite3", "", 0);
        c_ = Connection::open(dir_ / "korvale.sqlite3", Connection::Mode::read_write);
        c_.execute_batch(kConnectionPragmas);
        c_.execute_batch(kCreationScript);
    }
    TempFolder dir_;
    Connection c_;
};

}  // namespace korvale::store::testing

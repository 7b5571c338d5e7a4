#include "store/connection_pool.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "store/rows.hpp"
#include "support/temp_folder.hpp"

namespace korvale::store {
namespace {

using testing::TempFolder;

// A database holding one value, made directly with the sqlite3 library.
void write_db(const std::filesystem::path& path, const char* value) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const std::string sql = std::string("CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('") + value + "');";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

std::string value_in(Connection& c) {
    Statement s(c, "SELECT v FROM t");
    EXPECT_TRUE(s.step());
    return s.text(0);
}

Connection adopted(ConnectionPool& pool, const std::filesystem::path& path) {
    Connection c = Connection::open(path, Connection::Mode::read_write);
    pool.adopt(c);
    return c;
}

TEST(ConnectionPool, AConnectionClosedIdleIsHandedOutAgain) {
    TempFolder dir;
    const auto path = dir / "a.sqlite3";
    write_db(path, "one");
    auto pool = ConnectionPool::create();
    sqlite3* handle = nullptr;
    {
        Connection c = adopted(*pool, path);
        handle = c.handle();
        EXPECT_EQ(value_in(c), "one");
    }
    std::optional<Connection> again = pool->take(path);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->handle(), handle);
    EXPECT_EQ(value_in(*again), "one");
    EXPECT_FALSE(pool->take(path)) << "one idle connection was kept, and it is in use";
}

// What must never be handed out: a connection still inside a transaction
// or a statement, and one whose file is no longer the file at the path.
TEST(ConnectionPool, KeepsOnlyConnectionsThatAreIdleAndStillOfTheFile) {
    TempFolder dir;
    const auto path = dir / "a.sqlite3";
    write_db(path, "old");
    auto pool = ConnectionPool::create();
    {
        Connection c = adopted(*pool, path);
        c.execute_batch("BEGIN IMMEDIATE");
    }
    EXPECT_FALSE(pool->take(path)) << "closed inside a transaction";
    {
        Connection c = adopted(*pool, path);
        Statement open(c, "SELECT v FROM t");
        ASSERT_TRUE(open.step());
        c.close();  // the statement still steps: the connection cannot go back
        EXPECT_FALSE(c);
    }
    EXPECT_FALSE(pool->take(path)) << "closed with a statement stepping";

    { Connection c = adopted(*pool, path); }
    std::filesystem::rename(path, dir / "moved.sqlite3");
    EXPECT_FALSE(pool->take(path)) << "the file is gone from the path";
    { Connection c = adopted(*pool, dir / "moved.sqlite3"); }
    write_db(path, "new");
    EXPECT_FALSE(pool->take(path)) << "another file now stands at the path";
    Connection fresh = adopted(*pool, path);
    EXPECT_EQ(value_in(fresh), "new");
}

// A connection of the new file given back in front of idle ones of the old
// file must not let those out after it.
TEST(ConnectionPool, IdleConnectionsOfAReplacedFileStayBehindOnesOfTheNewFile) {
    TempFolder dir;
    const auto path = dir / "a.sqlite3";
    write_db(path, "old");
    auto pool = ConnectionPool::create();
    {
        Connection first = adopted(*pool, path);
        Connection second = adopted(*pool, path);
    }
    std::filesystem::rename(path, dir / "moved.sqlite3");
    write_db(path, "new");
    { Connection c = adopted(*pool, path); }
    std::optional<Connection> again = pool->take(path);
    ASSERT_TRUE(again);
    EXPECT_EQ(value_in(*again), "new");
    EXPECT_FALSE(pool->take(path)) << "only connections of the old file were left";
}

TEST(ConnectionPool, ClosesForGoodWhenAskedOrWhenThePoolIsGone) {
    TempFolder dir;
    const auto path = dir / "a.sqlite3";
    write_db(path, "one");
    auto pool = ConnectionPool::create();
    {
        Connection c = adopted(*pool, path);
        c.close_checked();
    }
    EXPECT_FALSE(pool->take(path));
    { Connection c = adopted(*pool, path); }
    pool->clear();
    EXPECT_FALSE(pool->take(path));

    Connection outlives = adopted(*pool, path);
    pool.reset();
    outlives.close();  // its pool is gone: a plain close
    EXPECT_FALSE(outlives);
}

}  // namespace
}  // namespace korvale::store

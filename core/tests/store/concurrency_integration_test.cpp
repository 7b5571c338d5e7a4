// Two real connections on one database: writers queue on the write lock
// through BEGIN IMMEDIATE and the busy timeout instead of failing.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "store/schema.hpp"
#include "store/sqlite.hpp"
#include "support/temp_folder.hpp"

namespace korvale::store {
namespace {

TEST(ConcurrentWriters, SerializeThroughImmediateTransactions) {
    testing::TempFolder dir;
    auto path = dir / "korvale.sqlite3";
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        sqlite3_close(db);
        auto c = Connection::open(path, Connection::Mode::read_write);
        c.execute_batch(kConnectionPragmas);
        c.execute_batch("CREATE TABLE counter (id TEXT PRIMARY KEY, n INTEGER NOT NULL);"
                        "INSERT INTO counter VALUES ('c', 0);");
    }

    constexpr int kRounds = 20;
    std::atomic<int> failures{0};
    std::atomic<bool> first_holds{false};
    auto writer = [&](bool first) {
        try {
            auto c = Connection::open(path, Connection::Mode::read_write);
            c.execute_batch(kConnectionPragmas);
            for (int i = 0; i < kRounds; ++i) {
                Transaction tx(c, Transaction::Kind::immediate);
                // Read, then write back: lost updates would show in the total.
                Statement read(c, "SELECT n FROM counter WHERE id='c'");
                read.step();
                std::int64_t n = read.integer(0);
                read.reset();
                if (first && i == 0) {
                    first_holds = true;
                    // Hold the write lock while the other writer tries to begin.
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                }
                exec_with_params(c, "UPDATE counter SET n=? WHERE id=?", n + 1,
                                 std::string_view("c"));
                tx.commit();
            }
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            ++failures;
        }
    };
    std::thread a(writer, true);
    while (!first_holds) std::this_thread::yield();
    std::thread b(writer, false);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);

    auto c = Connection::open(path, Connection::Mode::read_only);
    Statement s(c, "SELECT n FROM counter");
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.integer(0), 2 * kRounds);
}

}  // namespace
}  // namespace korvale::store

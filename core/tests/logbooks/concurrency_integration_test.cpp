// Two stores opened on one logbook by two threads: writers queue on the
// write lock through BEGIN IMMEDIATE and the busy timeout instead of failing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "store/rows.hpp"
#include "logbooks/store.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/temp_folder.hpp"

namespace korvale::logbooks {
namespace {

using namespace store;

TEST(ConcurrentWriters, SerializeThroughImmediateTransactions) {
    testing::TempFolder dir;
    auto storage = testing::MemoryIdentities{}.store;
    {
        Store founder = init_store(dir.path(), "shack", true, storage);
        put_meta_json(founder.connection, "counter", "0");
    }

    constexpr int kRounds = 25;
    std::atomic<int> failures{0};
    std::atomic<bool> first_holds{false};
    auto writer = [&](bool first) {
        try {
            Store store = open_store(dir.path(), storage);
            for (int i = 0; i < kRounds; ++i) {
                Transaction tx(store.connection, Transaction::Kind::immediate);
                // Read, then write back: a lost update would show in the total.
                auto n = load_meta<std::int64_t>(store.connection, "counter").value();
                if (first && i == 0) {
                    first_holds = true;
                    // Hold the write lock while the other writer tries to begin.
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                }
                put_meta(store.connection, "counter", n + 1);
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

    Store reader = open_store(dir.path(), storage);
    EXPECT_EQ(load_meta<std::int64_t>(reader.connection, "counter"), 2 * kRounds);
}

}  // namespace
}  // namespace korvale::logbooks

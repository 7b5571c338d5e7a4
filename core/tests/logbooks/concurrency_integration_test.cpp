// Two stores opened on one logbook by two threads: writers queue on the
// write lock through BEGIN IMMEDIATE and the busy timeout instead of failing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <barrier>

#include "logbooks/store.hpp"
#include "logbooks/write.hpp"
#include "store/rows.hpp"
#include "store/support/errors.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/logbook.hpp"
#include "store/support/temp_folder.hpp"

namespace korvale::logbooks {
namespace {

using namespace store;

TEST(ConcurrentWriters, SerializeThroughImmediateTransactions) {
    store::testing::TempFolder dir;
    auto storage = store::testing::MemoryIdentities{}.store;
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

// Both writers read the same heads of one contact, then edit it at once:
// the write lock lets one land, and the other sees heads that are no longer
// current instead of forking the contact or losing an edit.
TEST(ConcurrentWriters, OneEditOfTheSameHeadsLandsTheOtherIsStale) {
    store::testing::TempFolder dir;
    auto storage = store::testing::MemoryIdentities{}.store;
    const Uuid id = new_uuid_v4();
    {
        Store founder = init_store(dir.path(), "shack", true, storage);
        write_qso_change(founder, id, model::put_change(store::testing::sample_qso()), {});
    }

    constexpr int kRounds = 10;
    std::barrier both_read(2);
    std::atomic<int> landed{0}, stale{0};
    auto writer = [&](int who) {
        try {
            Store store = open_store(dir.path(), storage);
            for (int round = 0; round < kRounds; ++round) {
                std::vector<std::string> heads;
                for (const auto& v : load_qso_view(store, id).variants) heads.push_back(v.head);
                both_read.arrive_and_wait();
                const std::string message = store::testing::error_of([&] {
                    write_qso_change(store, id, model::put_change(store::testing::sample_qso(round * 2 + who)), heads);
                });
                if (message == "no error")
                    ++landed;
                else if (message == "stale or incomplete heads: read QSO and explicitly select current heads")
                    ++stale;
                else
                    ADD_FAILURE() << message;
                both_read.arrive_and_wait();
            }
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    };
    std::thread a(writer, 0), b(writer, 1);
    a.join();
    b.join();
    EXPECT_EQ(landed.load(), kRounds);
    EXPECT_EQ(stale.load(), kRounds);

    Store reader = open_store(dir.path(), storage);
    const auto view = load_qso_view(reader, id);
    EXPECT_EQ(view.variants.size(), 1u);
    EXPECT_FALSE(view.conflict);
    Statement events(reader.connection, "SELECT COUNT(*) FROM events");
    events.step();
    EXPECT_EQ(events.integer(0), 1 + kRounds);
    Statement chain(reader.connection, "SELECT MAX(sequence) FROM nodes");
    chain.step();
    EXPECT_EQ(chain.integer(0), 1 + kRounds);
}

}  // namespace
}  // namespace korvale::logbooks

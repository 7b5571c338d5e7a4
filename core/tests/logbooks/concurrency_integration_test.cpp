// Two stores opened on one logbook by two threads: writers queue on the
// write lock through BEGIN IMMEDIATE and the busy timeout instead of failing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "store/rows.hpp"
#include "logbooks/lookup_accounts.hpp"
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

// Two devices' worth of account changes at once, each from its own store:
// the list keeps both providers and no password is left unnamed.
TEST(ConcurrentWriters, LookupAccountChangesDoNotLoseEachOther) {
    testing::TempFolder dir;
    testing::MemoryIdentities storage;
    init_store(dir.path(), "shack", true, storage.store);
    std::atomic<int> failures{0};
    auto writer = [&](lookup::Provider provider) {
        try {
            Store store = open_store(dir.path(), storage.store);
            for (int i = 0; i < 15; ++i)
                set_lookup_account(store, provider, "op" + std::to_string(i), SecretBytes::from_text("pw"));
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            ++failures;
        }
    };
    std::thread a(writer, lookup::Provider::qrz);
    std::thread b(writer, lookup::Provider::ham_qth);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    Store reader = open_store(dir.path(), storage.store);
    const auto accounts = load_lookup_accounts(reader);
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0].username, "op14");
    EXPECT_EQ(accounts[1].username, "op14");
    // The device's identity entry and the two current passwords.
    EXPECT_EQ(storage.backend->size(), 3u);
}

}  // namespace
}  // namespace korvale::logbooks

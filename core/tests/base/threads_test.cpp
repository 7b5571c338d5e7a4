#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <memory>
#include <shared_mutex>
#include <thread>
#include <vector>

#include <pthread.h>

#include "base/threads.hpp"

namespace korvale {
namespace {

std::string own_name() {
    char buf[32] = {};
    pthread_getname_np(pthread_self(), buf, sizeof buf);
    return buf;
}

TEST(SpawnNamed, NamesTheThreadCuttingOnACharacterBoundary) {
    struct Case {
        std::string name, kernel;
    };
    const Case cases[] = {
        {"backup", "backup"},
        {"logbook-sync-0123456", "logbook-sync-01"},
        {"logbook-zażółć", "logbook-zażó"},  // "ł" would straddle byte 15
    };
    for (const auto& c : cases) {
        std::string seen;
        spawn_named(c.name, [&] { seen = own_name(); }).join();
        EXPECT_EQ(seen, c.kernel);
    }
}

TEST(SpawnNamed, ReportsWhatTheBodyThrows) {
    testing::internal::CaptureStderr();
    spawn_named("worker", [] { throw Error("outer", Error("inner")); }).join();
    spawn_named("worker", [] { throw 42; }).join();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("korvale: thread worker failed: outer: inner\n"), std::string::npos) << err;
    EXPECT_NE(err.find("korvale: thread worker failed: unknown error\n"), std::string::npos) << err;
}

// The ledger joins what its threads start while it joins, and threads
// handed to it; a thread, started or handed, still running past the
// patience makes the join answer false, and a later join takes it once it
// has ended. What a body holds is gone before its thread counts as ended.
TEST(ThreadLedger, JoinsEveryThreadStartedAndSaysWhenOneStillRuns) {
    std::atomic<bool> release{false};
    std::atomic<int> ran{0};
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watched = held;
    spawn_joined_at_exit("ledger-outer", [&, held = std::move(held)] {
        ++ran;
        spawn_joined_at_exit("ledger-inner", [&] {
            while (!release.load()) std::this_thread::yield();
            ++ran;
        });
    });
    join_at_exit(std::thread([&] {
        ++ran;
        while (!release.load()) std::this_thread::yield();
        ++ran;
    }));
    while (ran.load() < 2) std::this_thread::yield();
    // The inner one and the handed one still run: the join keeps to its
    // deadline rather than waiting on the handed one.
    EXPECT_FALSE(join_started_threads(std::chrono::milliseconds(0)));
    release = true;
    EXPECT_TRUE(join_started_threads(std::chrono::minutes(1)));
    EXPECT_EQ(ran.load(), 4);
    EXPECT_TRUE(watched.expired());
    EXPECT_TRUE(join_started_threads(std::chrono::milliseconds(0)));  // nothing left
}

TEST(Guarded, ExceptionInsidePoisonsForLaterCallers) {
    constexpr Message kUnavailable{"stan rotora niedostępny", "rotor state unavailable"};
    const auto before = message_language();
    set_message_language(1);
    Guarded<int> state(kUnavailable, 5);
    EXPECT_EQ(state.with([](int& v) { return v += 1; }), 6);
    EXPECT_FALSE(state.poisoned());

    EXPECT_THROW(state.with([](int&) -> int { throw std::runtime_error("boom"); }), std::runtime_error);
    EXPECT_TRUE(state.poisoned());
    try {
        state.with([](int&) {});
        ADD_FAILURE() << "a poisoned guard ran the function";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "rotor state unavailable");
    }
    set_message_language(0);
    EXPECT_EQ(state.error_text(), "stan rotora niedostępny");
    set_message_language(before);

    Guarded<std::string> plain(std::string("logbooks unavailable"), "x");
    EXPECT_THROW(plain.with([](std::string&) { throw Error("fail"); }), Error);
    EXPECT_EQ(plain.error_text(), "logbooks unavailable");
}

TEST(RwLock, WaitingWriterHoldsBackNewReaders) {
    RwLock lock;
    std::atomic<bool> written{false};
    lock.lock_shared();  // an old reader

    std::thread writer([&] {
        std::unique_lock w(lock);
        written = true;
    });
    // Until the writer queues, a second reader still gets in; once it
    // queues, new readers are refused although only a reader holds the lock.
    bool queued = false;
    for (long i = 0; i < 50'000'000 && !queued; ++i) {
        if (lock.try_lock_shared()) {
            lock.unlock_shared();
            std::this_thread::yield();
        } else {
            queued = true;
        }
    }
    if (!queued) {
        lock.unlock_shared();
        writer.join();
        FAIL() << "new readers kept getting in past a waiting writer";
    }
    EXPECT_FALSE(written);
    EXPECT_FALSE(lock.try_lock());

    std::latch reader_started(1);
    bool reader_saw_write = false;
    std::thread reader([&] {
        reader_started.count_down();
        std::shared_lock r(lock);
        reader_saw_write = written;
    });
    reader_started.wait();
    lock.unlock_shared();
    writer.join();
    reader.join();
    EXPECT_TRUE(reader_saw_write);
}

TEST(RwLock, ExcludesWritersFromEachOtherAndFromReaders) {
    RwLock lock;
    int a = 0, b = 0;  // writers keep a == b; readers must never see them differ
    std::atomic<int> torn{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                std::unique_lock w(lock);
                ++a;
                ++b;
            }
        });
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                std::shared_lock r(lock);
                if (a != b) ++torn;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(a, 8000);
    EXPECT_EQ(b, 8000);
    EXPECT_EQ(torn, 0);
    EXPECT_TRUE(lock.try_lock());
    EXPECT_FALSE(lock.try_lock_shared());
    lock.unlock();
    EXPECT_TRUE(lock.try_lock_shared());
    lock.unlock_shared();
}

}  // namespace
}  // namespace korvale

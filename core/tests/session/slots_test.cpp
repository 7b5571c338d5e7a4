// The session's slots: one of each type however many threads ask at once,
// and their hooks newest first when the logbook steps back or closes.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "session/support/test_session.hpp"
#include "store/support/identity_store.hpp"
#include "store/support/temp_folder.hpp"

namespace korvale::session {
namespace {

using testing::TestSession;

std::atomic<int> made_counted{0};
struct Counted {
    Counted() { made_counted.fetch_add(1); }
    int value = 0;
};

// What the hooks did, in order; the slots reach it by this pointer.
std::vector<std::string>* journal = nullptr;

struct StopsAndCloses {
    void stop(Session&) { journal->push_back("first stop"); }
    void close(Session&) { journal->push_back("first close"); }
};
struct OnlyStops {
    void stop(Session&) { journal->push_back("second stop"); }
};
struct NoHooks {};
struct MadeWhileClosing {};
struct OnlyCloses {
    // A hook may ask for a slot, even one not made yet.
    void close(Session& session) {
        session.slot<MadeWhileClosing>();
        journal->push_back("last close");
    }
};

class Slots : public ::testing::Test {
protected:
    void SetUp() override { journal = &done_; }
    void TearDown() override { journal = nullptr; }

    store::testing::TempFolder dir_;
    store::testing::MemoryIdentities identities_;
    std::shared_ptr<TestSession> session_ = std::make_shared<TestSession>(dir_.path() / "book", identities_.store);
    std::vector<std::string> done_;
};

TEST_F(Slots, ThreadsAskingAtOnceShareOneSlot) {
    made_counted = 0;
    constexpr int kThreads = 8;
    std::atomic<int> ready{0};
    std::vector<Counted*> seen(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            ready.fetch_add(1);
            while (ready.load() < kThreads) std::this_thread::yield();
            seen[i] = &session_->slot<Counted>();
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(made_counted.load(), 1);
    for (Counted* slot : seen) EXPECT_EQ(slot, seen.front());
    seen.front()->value = 7;
    EXPECT_EQ(session_->slot<Counted>().value, 7);
}

TEST_F(Slots, HooksRunNewestFirstAndCloseRunsOnce) {
    session_->slot<StopsAndCloses>();
    session_->slot<OnlyStops>();
    session_->slot<NoHooks>();
    session_->slot<OnlyCloses>();

    session_->stop_session_workers();
    EXPECT_EQ(done_, (std::vector<std::string>{"second stop", "first stop"}));

    done_.clear();
    session_->close_logbook_session();
    EXPECT_EQ(done_, (std::vector<std::string>{"last close", "second stop", "first close"}));

    done_.clear();
    session_->close_logbook_session();
    session_.reset();
    EXPECT_TRUE(done_.empty());
}

}  // namespace
}  // namespace korvale::session

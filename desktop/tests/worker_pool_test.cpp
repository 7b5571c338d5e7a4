#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "shell/worker_pool.hpp"

namespace korvale::shell {
namespace {

// Each job waits until every job has started, as bodies holding open dialogs
// do; a pool that queued them behind a fixed count would never finish.
TEST(WorkerPool, GrowsWhileJobsHoldTheirWorkers) {
    constexpr int kJobs = 12;
    std::mutex m;
    std::condition_variable cv;
    int started = 0;
    std::atomic<int> finished{0};
    {
        WorkerPool pool("test-pool", 64);
        for (int i = 0; i < kJobs; ++i) {
            pool.submit([&] {
                std::unique_lock lock(m);
                ++started;
                cv.notify_all();
                cv.wait(lock, [&] { return started == kJobs; });
                ++finished;
            });
        }
    }  // the destructor waits for every job
    EXPECT_EQ(finished.load(), kJobs);
}

TEST(WorkerPool, ReusesIdleWorkersAndLetsThemGo) {
    WorkerPool pool("test-pool", 4, std::chrono::milliseconds(20));
    std::atomic<int> done{0};
    for (int i = 0; i < 100; ++i) pool.submit([&] { ++done; });
    EXPECT_LE(pool.thread_count(), 4u);
    // Idle workers end on their own; wait for that, without a time bound on
    // the assertion itself.
    for (int i = 0; i < 500 && (done.load() < 100 || pool.thread_count() > 0); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(done.load(), 100);
    EXPECT_EQ(pool.thread_count(), 0u);
    pool.submit([&] { ++done; });  // a new job after all workers left still runs
}

TEST(WorkerPool, AThrowingJobDoesNotTakeTheWorkerDown) {
    std::atomic<int> done{0};
    WorkerPool pool("test-pool", 1);
    pool.submit([] { throw std::runtime_error("boom"); });
    pool.submit([&] { ++done; });
    pool.shutdown();
    EXPECT_EQ(done.load(), 1);
    // After shutdown nothing runs any more: the jobs' world is going away.
    pool.submit([&] { ++done; });
    pool.shutdown();
    EXPECT_EQ(done.load(), 1);
}

}  // namespace
}  // namespace korvale::shell

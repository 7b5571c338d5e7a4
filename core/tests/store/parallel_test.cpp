/*
 * Checks the two ways of spreading work over threads: parallel_chunks over a ready vector, and
 * pipelined_chunks over items read one by one and handed to a taking callback. Nearly all tests
 * run under both policies of kPolicies, so in-place and threaded runs must give the same results,
 * order and errors. Jobs are simple sums on int items whose value equals their index, which lets a
 * test name the item that fails and tell the expected result.
 */
#include "store/parallel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "support/errors.hpp"

namespace korvale::store {
namespace {

using testing::error_of;

std::vector<int> numbers(int n) {
    std::vector<int> v(static_cast<std::size_t>(n));
    std::iota(v.begin(), v.end(), 0);
    return v;
}

// In place, and on four workers taking chunks of 63 items of 1000.
const Parallelism kPolicies[] = {Parallelism::sequential(), Parallelism{4, 64, 16}};

// Records each progress call. The callback holds a pointer to this object, so the object must
// outlive the pass, and it appends without a lock, so it relies on progress calls never
// overlapping.
struct Seen {
    std::vector<std::pair<std::size_t, std::size_t>> calls;
    ChunkProgress progress() {
        return [this](std::size_t done, std::size_t total) { calls.emplace_back(done, total); };
    }
};

TEST(ParallelChunks, ResultsInItemOrderAndProgressFromZeroToN) {
    for (const Parallelism& policy : kPolicies) {
        for (int n : {0, 10, 1000}) {
            SCOPED_TRACE(::testing::Message() << policy.threads << " threads, " << n << " items");
            Seen seen;
            const auto items = numbers(n);
            const auto out = parallel_chunks<int, long>(
                items, [](int x) { return 3L * x; }, seen.progress(), policy);
            ASSERT_EQ(out.size(), items.size());
            for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], 3L * items[i]);
            // Even an empty input reports a start and an end, both 0 of 0. The assertion is fatal
            // because front() and back() below need a non-empty vector.
            ASSERT_GE(seen.calls.size(), 2u);
            EXPECT_EQ(seen.calls.front().first, 0u);
            EXPECT_EQ(seen.calls.back().first, items.size());
            for (std::size_t i = 0; i < seen.calls.size(); ++i) {
                EXPECT_EQ(seen.calls[i].second, items.size());
                if (i > 0) {
                    // Equal neighbours are allowed, as in the empty run; going backwards is not.
                    EXPECT_LE(seen.calls[i - 1].first, seen.calls[i].first);
                }
            }
        }
    }
}

// A chunk counts as done once, after its last item: progress only ever
// holds sums of whole chunks (700 items in 300, 300 and 100; 10 in 4, 4, 2).
TEST(ParallelChunks, ProgressMovesInWholeChunks) {
    // Chunks may finish in any order, so 100 or 400 can appear when the short last chunk of 700 is
    // done early. A value such as 200 or 500 would mean that part of a chunk was counted.
    const struct {
        int items;
        Parallelism policy;
        std::set<std::size_t> sums;
    } cases[] = {
        {700, Parallelism{3, 1, 300, 1}, {0, 100, 300, 400, 600, 700}},
        {10, Parallelism{3, 1, 4, 1}, {0, 2, 4, 6, 8, 10}},
    };
    for (const auto& k : cases) {
        Seen seen;
        parallel_chunks<int, int>(
            numbers(k.items), [](int x) { return x; }, seen.progress(), k.policy);
        // Tests membership and not that each sum is seen, since which sums turn up depends on
        // thread timing.
        for (const auto& [done, total] : seen.calls) EXPECT_TRUE(k.sums.contains(done)) << done << " of " << total;
    }
}

TEST(ParallelChunks, TheFirstExceptionReachesTheCallerAfterTheWorkersStop) {
    for (const Parallelism& policy : kPolicies) {
        SCOPED_TRACE(::testing::Message() << policy.threads << " threads");
        const auto items = numbers(1000);
        // Atomic because the job adds to it from several worker threads.
        std::atomic<std::size_t> ran{0};
        auto job = [&](int x) {
            ++ran;
            // Item 0 opens the first chunk, so the items after it in that chunk are skipped and
            // the count stays below 1000 under either policy.
            if (x == 0) throw Error("item 0 failed");
            return x;
        };
        Seen seen;
        EXPECT_EQ(error_of([&] { parallel_chunks<int, int>(items, job, seen.progress(), policy); }), "item 0 failed");
        // The rest of the failing chunk never ran, and progress stopped short.
        EXPECT_LT(ran.load(), items.size());
        ASSERT_FALSE(seen.calls.empty());
        EXPECT_LT(seen.calls.back().first, items.size());
    }
}

TEST(ParallelChunks, AJobThatFailsOtherwiseThanByErrorIsAPanickedWorker) {
    for (const Parallelism& policy : kPolicies) {
        SCOPED_TRACE(::testing::Message() << policy.threads << " threads");
        auto job = [](int x) {
            // Not an Error, so its own text is not passed on: the caller gets one fixed message
            // instead. The null progress callback below is allowed.
            if (x == 7) throw std::logic_error("not an item's error");
            return x;
        };
        EXPECT_EQ(error_of([&] { parallel_chunks<int, int>(numbers(1000), job, nullptr, policy); }),
                  "projection worker panicked");
    }
}

TEST(ParallelChunks, AProgressCallbackThatThrowsStopsThePass) {
    for (const Parallelism& policy : kPolicies) {
        SCOPED_TRACE(::testing::Message() << policy.threads << " threads");
        const auto items = numbers(1000);
        // Throws on the very first call, the one that reports 0 items done. The callback's error
        // must reach the caller with its text unchanged, like a job's.
        ChunkProgress refuse = [](std::size_t, std::size_t) { throw Error("progress refused"); };
        EXPECT_EQ(error_of([&] {
                      parallel_chunks<int, int>(
                          items, [](int x) { return x; }, refuse, policy);
                  }),
                  "progress refused");
    }
}

// Items read one by one and handed on in batches of 64: none, part of one
// batch, exactly one, and batches with a part left over; results come back
// in item order whichever batch or worker made them.
TEST(PipelinedChunks, EveryItemTakenOnceInReadOrder) {
    for (const Parallelism& policy : kPolicies) {
        // Against a batch of 64, 65 leaves one item over, and 1000 makes 15 full batches and one
        // of 40.
        for (int n : {0, 5, 64, 65, 1000}) {
            SCOPED_TRACE(::testing::Message() << policy.threads << " threads, " << n << " items");
            int next = 0;
            std::vector<std::pair<int, int>> taken;
            pipelined_chunks<int, int>(
                [&](int& item) {
                    // False means the input is finished and leaves item unset; true means that
                    // item was filled.
                    if (next == n) return false;
                    item = next++;
                    return true;
                },
                [](int x) { return 3 * x; }, [&](int& item, int& result) { taken.emplace_back(item, result); }, 64,
                policy);
            ASSERT_EQ(taken.size(), static_cast<std::size_t>(n));
            // The callback appended without a lock or any sorting, so the order checked here is
            // the order in which the pass handed the results over.
            for (int i = 0; i < n; ++i) EXPECT_EQ(taken[static_cast<std::size_t>(i)], std::make_pair(i, 3 * i));
        }
    }
}

// A failing job, a failing take and a failing read each end the pass with
// their error, nothing after the failure taken, and no worker left running.
TEST(PipelinedChunks, AFailureAnywhereEndsThePass) {
    for (const Parallelism& policy : kPolicies) {
        SCOPED_TRACE(::testing::Message() << policy.threads << " threads");
        struct Case {
            int failing_job, failing_take, failing_read;
            const char* error;
        } cases[] = {{100, -1, -1, "job failed"}, {-1, 100, -1, "take failed"}, {-1, -1, 100, "read failed"}};
        // Items run from 0 to 999, so -1 matches none of them and switches that failure off; each
        // case fails in exactly one place, at item 100.
        for (const Case& c : cases) {
            int next = 0, last_taken = -1;
            const auto error = error_of([&] {
                pipelined_chunks<int, int>(
                    [&](int& item) {
                        if (next == c.failing_read) throw Error("read failed");
                        if (next == 1000) return false;
                        item = next++;
                        return true;
                    },
                    [&](int x) {
                        if (x == c.failing_job) throw Error("job failed");
                        return x;
                    },
                    [&](int& item, int&) {
                        // Throws before last_taken is updated, so the failing item itself does not
                        // count as taken.
                        if (item == c.failing_take) throw Error("take failed");
                        last_taken = item;
                    },
                    64, policy);
            });
            EXPECT_EQ(error, c.error);
            // Only an upper bound: how many of the items 0 to 99 were taken before the failure is
            // left open, and last_taken stays -1 if none were.
            EXPECT_LT(last_taken, 100);
        }
    }
}

}  // namespace
}  // namespace korvale::store

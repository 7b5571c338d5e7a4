#pragma once
// Runs one job per item on scoped worker threads, results in item order.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "base/threads.hpp"

namespace korvale::store {

// How many threads a parallel pass may use, and from which size on.
struct Parallelism {
    unsigned threads = usable_cores();  // more would only take turns
    std::size_t min_items = 512;        // smaller lists run in place
    std::size_t min_chunk = 256;
    std::size_t chunks_per_thread = 4;  // more where items cost much and unevenly

    static Parallelism sequential() { return {1, 512, 256}; }
};

// The failure a job leaves behind: an Error as it is; anything else (a
// fault in the job rather than a refused item) as "projection worker
// panicked". Call inside a catch block.
inline std::exception_ptr job_failure() {
    try {
        throw;
    } catch (const Error&) {
        return std::current_exception();
    } catch (...) {
        return std::make_exception_ptr(Error("projection worker panicked"));
    }
}

// Progress as (done, total).
using ChunkProgress = std::function<void(std::size_t, std::size_t)>;

// With enough items and more than one thread, the list is cut into chunks of
// max(ceil(n / (chunks_per_thread x threads)), min_chunk) items that workers take in turn
// while the calling thread reports progress as chunks complete; otherwise the
// job runs in place with progress 0 before and n after. The first exception
// of a job (or of progress) stops the workers from taking new chunks and is
// rethrown once every worker has finished; progress then never reaches n.
template <class Item, class Result, class Job>
std::vector<Result> parallel_chunks(const std::vector<Item>& items, Job&& job, const ChunkProgress& progress,
                                    const Parallelism& policy) {
    const std::size_t n = items.size();
    std::vector<Result> results(n);
    auto report = [&](std::size_t done) {
        if (progress) progress(done, n);
    };
    if (n < policy.min_items || policy.threads <= 1) {
        report(0);
        try {
            for (std::size_t i = 0; i < n; ++i) results[i] = job(items[i]);
        } catch (...) {
            std::rethrow_exception(job_failure());
        }
        report(n);
        return results;
    }
    const std::size_t pieces = std::max<std::size_t>(1, policy.chunks_per_thread) * policy.threads;
    const std::size_t per = (n + pieces - 1) / pieces;
    const std::size_t chunk = std::max(per, policy.min_chunk);
    const std::size_t chunks = (n + chunk - 1) / chunk;
    const unsigned count = static_cast<unsigned>(std::min<std::size_t>(policy.threads, chunks));

    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t done = 0;        // under mutex
    unsigned running = count;    // under mutex
    std::exception_ptr failure;  // under mutex; the first one
    auto fail = [&](std::exception_ptr e) {
        std::lock_guard lock(mutex);
        if (!failure) failure = std::move(e);
        stop = true;
    };
    {
        std::vector<std::jthread> workers;
        workers.reserve(count);
        for (unsigned w = 0; w < count; ++w) {
            workers.emplace_back([&] {
                try {
                    for (std::size_t c = next++; c < chunks && !stop; c = next++) {
                        const std::size_t begin = c * chunk;
                        const std::size_t end = std::min(n, begin + chunk);
                        for (std::size_t i = begin; i < end; ++i) results[i] = job(items[i]);
                        {
                            std::lock_guard lock(mutex);
                            done += end - begin;
                        }
                        changed.notify_one();
                    }
                } catch (...) {
                    fail(job_failure());
                }
                {
                    std::lock_guard lock(mutex);
                    --running;
                }
                changed.notify_one();
            });
        }
        try {
            report(0);
            std::unique_lock lock(mutex);
            // Wakes when a chunk completes; n itself is reported once all
            // have joined, and nothing more once a job has failed.
            std::size_t reported = 0;
            for (;;) {
                changed.wait(lock, [&] { return running == 0 || (!stop && done != reported && done != n); });
                if (running == 0) break;
                reported = done;
                lock.unlock();
                report(reported);
                lock.lock();
            }
        } catch (...) {
            fail(std::current_exception());
        }
    }  // every worker has joined
    if (failure) std::rethrow_exception(failure);
    report(n);
    return results;
}

// Items that `read(item)` fills in on the calling thread until it answers
// false, handed on `batch` at a time: each batch's results are made by
// parallel_chunks while the calling thread reads the next batch, and given
// to `take(item, result)` on the calling thread, in item order. The job
// gets the item to change (it may give back what it no longer needs, on
// its worker). Reading and decoding overlap, and only two batches wait in
// memory. The first exception of a job stops the pass and is rethrown.
template <class Item, class Result, class Read, class Job, class Take>
void pipelined_chunks(Read&& read, Job&& job, Take&& take, std::size_t batch, const Parallelism& policy) {
    std::vector<Item> reading, handed;
    std::vector<Result> results;
    std::vector<std::size_t> positions;
    auto run = [&](std::vector<Item>& items) {
        positions.resize(items.size());
        for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = i;
        results = parallel_chunks<std::size_t, Result>(
            positions, [&](std::size_t i) { return job(items[i]); }, nullptr, policy);
    };
    std::exception_ptr failure;
    std::jthread worker;  // last, so that it is joined before what it uses goes
    auto collect = [&] {
        if (worker.joinable()) worker.join();
        if (failure) std::rethrow_exception(failure);
        for (std::size_t i = 0; i < handed.size(); ++i) take(handed[i], results[i]);
        handed.clear();
        results.clear();
    };
    auto hand_over = [&] {
        collect();
        std::swap(reading, handed);
        worker = std::jthread([&] {
            try {
                set_current_thread_name("korvale-batch");
                run(handed);
            } catch (...) {
                failure = std::current_exception();
            }
        });
    };
    reading.reserve(batch);
    for (Item item; read(item); item = Item{}) {
        reading.push_back(std::move(item));
        if (reading.size() >= batch) hand_over();
    }
    if (!worker.joinable()) {  // one batch at most: nothing to overlap
        run(reading);
        for (std::size_t i = 0; i < reading.size(); ++i) take(reading[i], results[i]);
        return;
    }
    if (!reading.empty()) hand_over();
    collect();
}

// Runs job(i) for every i below n on the workers, in the policy's chunks;
// the first exception of a job stops the pass and is rethrown.
template <class Job>
void for_each_index(std::size_t n, Job&& job, const Parallelism& policy) {
    std::vector<std::size_t> at(n);
    for (std::size_t i = 0; i < n; ++i) at[i] = i;
    parallel_chunks<std::size_t, char>(
        at,
        [&](std::size_t i) {
            job(i);
            return char{};
        },
        nullptr, policy);
}

}  // namespace korvale::store

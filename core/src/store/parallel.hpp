#pragma once
// Runs one job per item on scoped worker threads, results in item order.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

namespace korvale::store {

// How many threads a parallel pass may use, and from which size on.
struct Parallelism {
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::size_t min_items = 512;  // smaller lists run in place
    std::size_t min_chunk = 256;

    static Parallelism sequential() { return {1, 512, 256}; }
};

// Progress as (done, total).
using ChunkProgress = std::function<void(std::size_t, std::size_t)>;

// With enough items and more than one thread, the list is cut into chunks of
// max(ceil(n / (4 x threads)), min_chunk) items that workers take in turn
// while the calling thread reports progress; otherwise the job runs in place
// with progress 0 before and n after. The job must not throw.
template <class Item, class Result, class Job>
std::vector<Result> parallel_chunks(const std::vector<Item>& items, Job&& job,
                                    const ChunkProgress& progress, const Parallelism& policy) {
    const std::size_t n = items.size();
    std::vector<Result> results(n);
    auto report = [&](std::size_t done) {
        if (progress) progress(done, n);
    };
    if (n < policy.min_items || policy.threads <= 1) {
        report(0);
        for (std::size_t i = 0; i < n; ++i) results[i] = job(items[i]);
        report(n);
        return results;
    }
    const std::size_t per = (n + 4 * policy.threads - 1) / (4 * policy.threads);
    const std::size_t chunk = std::max(per, policy.min_chunk);
    const std::size_t chunks = (n + chunk - 1) / chunk;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    {
        std::vector<std::jthread> workers;
        const unsigned count = static_cast<unsigned>(std::min<std::size_t>(policy.threads, chunks));
        for (unsigned w = 0; w < count; ++w) {
            workers.emplace_back([&] {
                for (std::size_t c = next++; c < chunks; c = next++) {
                    const std::size_t begin = c * chunk;
                    const std::size_t end = std::min(n, begin + chunk);
                    for (std::size_t i = begin; i < end; ++i) results[i] = job(items[i]);
                    done += end - begin;
                }
            });
        }
        report(0);
        while (done.load() < n) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            report(done.load());
        }
    }
    report(n);
    return results;
}

}  // namespace korvale::store

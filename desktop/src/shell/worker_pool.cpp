#include "shell/worker_pool.hpp"

#include <algorithm>
#include <exception>
#include <iostream>

#include "base/threads.hpp"

namespace korvale::shell {

WorkerPool::WorkerPool(std::string thread_name, std::size_t max_threads, std::chrono::milliseconds idle_timeout)
    : name_(std::move(thread_name)), max_threads_(std::max<std::size_t>(1, max_threads)), idle_timeout_(idle_timeout) {}

WorkerPool::~WorkerPool() { shutdown(); }

void WorkerPool::shutdown() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        threads.swap(threads_);
    }
    wake_.notify_all();
    for (auto& t : threads) {
        if (t.joinable()) t.join();
    }
}

void WorkerPool::submit(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    jobs_.push_back(std::move(job));
    // Threads that ended on their idle timeout are joined here, under the
    // lock, so the vector never grows without bound.
    if (!finished_.empty()) {
        for (auto id : finished_) {
            auto it =
                std::find_if(threads_.begin(), threads_.end(), [&](const std::thread& t) { return t.get_id() == id; });
            if (it != threads_.end()) {
                it->join();
                threads_.erase(it);
            }
        }
        finished_.clear();
    }
    if (idle_ >= jobs_.size() || live_ >= max_threads_) {
        wake_.notify_one();
        return;
    }
    ++live_;
    try {
        threads_.emplace_back([this] { run(); });
    } catch (...) {
        // No thread to run it: the job goes back to the caller's hands, so
        // whatever it owns (the answer of a call) is released now.
        --live_;
        jobs_.pop_back();
        throw;
    }
}

std::size_t WorkerPool::thread_count() const {
    std::lock_guard lock(mutex_);
    return live_;
}

void WorkerPool::run() {
    set_current_thread_name(name_);
    std::unique_lock lock(mutex_);
    for (;;) {
        if (jobs_.empty()) {
            if (stopping_) break;
            ++idle_;
            bool woke = wake_.wait_for(lock, idle_timeout_, [this] { return stopping_ || !jobs_.empty(); });
            --idle_;
            if (!woke) break;
            continue;
        }
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        try {
            job();
        } catch (...) {
            std::cerr << "korvale: a worker job failed: " << current_error().full_text() << "\n";
        }
        lock.lock();
    }
    --live_;
    if (!stopping_) finished_.push_back(std::this_thread::get_id());
}

}  // namespace korvale::shell

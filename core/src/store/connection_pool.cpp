#include "store/connection_pool.hpp"

#include <sys/stat.h>

#include <sqlite3.h>

namespace korvale::store {
namespace {

std::optional<std::pair<std::uint64_t, std::uint64_t>> file_identity(const std::filesystem::path& path) {
    struct stat seen {};
    if (::stat(path.c_str(), &seen) != 0) return std::nullopt;
    return std::pair<std::uint64_t, std::uint64_t>{seen.st_dev, seen.st_ino};
}

}  // namespace

std::shared_ptr<ConnectionPool> ConnectionPool::create() { return std::shared_ptr<ConnectionPool>(new ConnectionPool); }

ConnectionPool::~ConnectionPool() { close_idle(idle_); }

void ConnectionPool::close_idle(std::vector<Idle>& idle) noexcept {
    for (Idle& kept : idle) {
        for (auto& [sql, stmt] : *kept.cache) sqlite3_finalize(stmt);
        sqlite3_close_v2(kept.db);
    }
    idle.clear();
}

std::optional<Connection> ConnectionPool::take(const std::filesystem::path& path) {
    const auto file = file_identity(path);
    std::vector<Idle> stale;
    std::optional<Connection> out;
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty() && (!file || idle_.back().file != *file)) {
            stale = std::move(idle_);
            idle_.clear();
        } else if (!idle_.empty()) {
            Idle kept = std::move(idle_.back());
            idle_.pop_back();
            out.emplace(Connection(kept.db, std::move(kept.cache)));
            out->pool_ = weak_from_this();
            out->pooled_file_ = kept.file;
        }
    }
    close_idle(stale);  // outside the lock: closing may checkpoint
    return out;
}

void ConnectionPool::adopt(Connection& connection) {
    const auto file = file_identity(connection.file());
    if (!file) return;  // a connection whose file is gone is not worth keeping
    connection.pool_ = weak_from_this();
    connection.pooled_file_ = *file;
}

void ConnectionPool::clear() noexcept {
    std::vector<Idle> idle;
    {
        std::lock_guard lock(mutex_);
        idle = std::move(idle_);
        idle_.clear();
    }
    close_idle(idle);
}

void ConnectionPool::give_back(sqlite3* db, std::unique_ptr<Connection::StatementCache> cache,
                               std::pair<std::uint64_t, std::uint64_t> file) noexcept {
    // The page cache of a large read would otherwise stay with the idle
    // connection; the schema and the prepared statements are what is kept.
    sqlite3_db_release_memory(db);
    try {
        std::lock_guard lock(mutex_);
        if (idle_.size() < kKeptIdle) {
            idle_.push_back({db, std::move(cache), file});
            return;
        }
    } catch (...) {
        // no room to keep it: closed below
    }
    if (cache)
        for (auto& [sql, stmt] : *cache) sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
}

}  // namespace korvale::store

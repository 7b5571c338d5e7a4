#pragma once
// Connections of one database kept open between pieces of work. A fresh
// connection reads and parses the whole schema before its first statement,
// and closing the last one checkpoints and deletes the write-ahead log:
// together more than a short read costs. A connection adopted by the pool
// goes back to it when closed outside a transaction, and is handed out
// again only while its file is still the one at the path.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "store/sqlite.hpp"

namespace korvale::store {

class ConnectionPool : public std::enable_shared_from_this<ConnectionPool> {
public:
    static constexpr std::size_t kKeptIdle = 4;

    static std::shared_ptr<ConnectionPool> create();
    ~ConnectionPool();
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    // An idle connection of the file at `path`, or none. Idle connections
    // of another file (the logbook removed, or made anew) are closed.
    std::optional<Connection> take(const std::filesystem::path& path);
    // From now on `connection` comes back here when it is closed.
    void adopt(Connection& connection);
    // Closes the idle connections; those in use close when released.
    void clear() noexcept;

private:
    friend class Connection;
    ConnectionPool() = default;
    struct Idle {
        sqlite3* db;
        std::unique_ptr<Connection::StatementCache> cache;
        std::pair<std::uint64_t, std::uint64_t> file;  // device and inode
    };
    void give_back(sqlite3* db, std::unique_ptr<Connection::StatementCache> cache,
                   std::pair<std::uint64_t, std::uint64_t> file) noexcept;
    static void close_idle(std::vector<Idle>& idle) noexcept;

    std::mutex mutex_;
    std::vector<Idle> idle_;
};

}  // namespace korvale::store

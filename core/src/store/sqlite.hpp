#pragma once
// A small layer over the SQLite C API: one connection, prepared statements
// with bound parameters only, typed column reads and a transaction guard.
// Every failure throws korvale::Error carrying SQLite's own message.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "base/error.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace korvale::store {

class ConnectionPool;

// A value bound to a statement parameter.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string_view>;

// How long a connection waits for another's lock before SQLITE_BUSY.
inline constexpr int kBusyTimeoutMs = 5000;

class Connection {
public:
    enum class Mode { read_only, read_write };

    // Never creates the file. Extended result codes on; kBusyTimeoutMs.
    static Connection open(const std::filesystem::path& path, Mode mode);

    Connection() = default;
    ~Connection();
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* handle() const noexcept { return db_; }
    explicit operator bool() const noexcept { return db_ != nullptr; }

    // Runs every statement of the text, in order.
    void execute_batch(std::string_view sql);
    // True while a transaction is open.
    bool in_transaction() const noexcept;
    // The file of the main database; empty for a temporary or in-memory one.
    std::filesystem::path file() const;
    // Up to `max_bytes` from the start of the main database file (fewer when
    // it is shorter), read through this connection's own file handle, before
    // any statement reads the file. A handle of the file opened and closed
    // outside SQLite would end every lock this process holds on it (record
    // locks belong to the process, and any close of the file drops them),
    // so another process's closing connection would take the write-ahead
    // log from under the connections still open here.
    std::string read_file_start(std::size_t max_bytes);
    std::int64_t changes() const noexcept;
    // Closes, or gives the connection back to the pool that adopted it
    // when no transaction or statement is open on it.
    void close() noexcept;
    // Releases the cached statements, then closes for good, pool or none; a
    // refused close (a statement still open elsewhere) throws SQLite's
    // error and leaves the connection open.
    void close_checked();

    // Registers korvale_contains(haystack, needle): 1 when the lower-cased
    // haystack contains needle, else 0. Deterministic, UTF-8, text only.
    void register_contains_function();

    // Prepared statements idle between uses, by their SQL text: a Statement
    // of the same text takes one instead of parsing again and gives it back
    // reset when it goes away.
    struct TextHash : std::hash<std::string_view> {
        using is_transparent = void;
    };
    using StatementCache = std::unordered_map<std::string, sqlite3_stmt*, TextHash, std::equal_to<>>;

private:
    friend class Statement;
    friend class ConnectionPool;
    explicit Connection(sqlite3* db);
    Connection(sqlite3* db, std::unique_ptr<StatementCache> cache);
    void finalize_cached() noexcept;
    bool idle() const noexcept;
    sqlite3* db_ = nullptr;
    std::unique_ptr<StatementCache> cache_;
    std::weak_ptr<ConnectionPool> pool_;
    std::pair<std::uint64_t, std::uint64_t> pooled_file_{};  // device and inode when adopted
};

class Statement {
public:
    // Prepares the first statement of the text; with single set, any further
    // statement text after it is refused.
    Statement(Connection& connection, std::string_view sql, bool single = true);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& operator=(Statement&&) = delete;

    int parameter_count() const noexcept;
    int column_count() const noexcept;
    void bind(int index, const SqlValue& value);  // 1-based
    // Advances; true when a row is ready.
    bool step();
    void reset() noexcept;

    // Typed column reads (0-based). Each refuses a value of another type.
    std::string text(int column) const;  // TEXT of valid UTF-8
    // The bytes of a TEXT column as stored, unchecked, valid until the next
    // step: for readers that check them elsewhere with check_text.
    std::string_view raw_text(int column) const;
    std::optional<std::string> optional_text(int column) const;
    std::int64_t integer(int column) const;
    bool flag(int column) const;
    std::uint64_t count(int column) const;  // INTEGER not below 0

private:
    void check_column(int column) const;
    [[noreturn]] void fail_type(int column, const char* wanted) const;
    Connection* connection_;
    sqlite3_stmt* stmt_ = nullptr;
    Connection::StatementCache::node_type cached_;  // the cache entry while in use
};

// The first N TEXT columns of a row in one buffer, so that a row costs one
// allocation; the texts are unchecked (check_text them before use, on a
// worker where there are many).
template <std::size_t N>
struct RowTexts {
    std::string bytes;
    std::array<std::uint32_t, N> ends{};

    // Leniently, a column of another type reads as empty text.
    void read(const Statement& row, bool lenient = false) {
        std::array<std::string_view, N> parts;
        std::size_t total = 0;
        for (std::size_t i = 0; i < N; ++i) {
            try {
                parts[i] = row.raw_text(static_cast<int>(i));
            } catch (const Error&) {
                if (!lenient) throw;
                parts[i] = {};
            }
            total += parts[i].size();
        }
        bytes.clear();
        bytes.reserve(total);
        for (std::size_t i = 0; i < N; ++i) {
            bytes += parts[i];
            ends[i] = static_cast<std::uint32_t>(bytes.size());
        }
    }
    std::string_view at(std::size_t i) const noexcept {
        const std::uint32_t begin = i == 0 ? 0 : ends[i - 1];
        return std::string_view(bytes).substr(begin, ends[i] - begin);
    }
};

// Runs "BEGIN IMMEDIATE" (or "BEGIN DEFERRED") and rolls back on release
// unless committed. A guard whose connection already left the transaction
// does nothing when released.
class Transaction {
public:
    enum class Kind { immediate, deferred };
    Transaction(Connection& connection, Kind kind);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // COMMIT; when it fails the transaction is rolled back and the COMMIT
    // error is thrown.
    void commit();
    // ROLLBACK now if still open; its failure is ignored.
    void release() noexcept;

private:
    Connection* connection_;
};

// A savepoint inside the open transaction. release() keeps what was done
// since it began; leaving it otherwise undoes that and leaves the
// transaction open. Savepoints nest.
class Savepoint {
public:
    explicit Savepoint(Connection& connection);
    ~Savepoint();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;

    void release();

private:
    Connection* connection_;
};

// One statement with exactly two parameters, stepped once; a statement that
// yields a row is refused. Returns the number of changed rows.
std::int64_t exec_with_params(Connection& connection, std::string_view sql, const SqlValue& first,
                              const SqlValue& second);

// PRAGMA wal_checkpoint(TRUNCATE), which must yield one row.
void wal_checkpoint_truncate(Connection& connection);
// Syncs the connection's write-ahead log to disk, so that what commits made
// with synchronous=NORMAL wrote there is as durable as a synced commit's.
void sync_write_ahead_log(Connection& connection);

// Refuses what Statement::text refuses of a column's bytes: text that is
// not valid UTF-8.
void check_text(std::string_view text, int column);

}  // namespace korvale::store

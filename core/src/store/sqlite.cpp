/*
 * Wraps the SQLite C API in a connection that owns the database handle, statements that run on it,
 * and guards that undo unfinished work. A statement takes its prepared handle out of the
 * connection's cache, or parses the SQL anew, and gives it back when destroyed. Statements and
 * guards hold a bare pointer to their Connection object, so that object must stay alive and in
 * place while they exist. Closing passes the handle and its cache to the adopting pool if nothing
 * is running, and otherwise finalizes the cached statements first.
 */
#include "store/sqlite.hpp"

#include <algorithm>
#include <utility>

#include <sqlite3.h>

#include <fmt/format.h>

#include "base/error.hpp"
#include "base/text.hpp"
#include "store/connection_pool.hpp"
#include "store/messages.hpp"

namespace korvale::store {

const ErrorMark kFullDisk{"disk full"};

namespace {

// A full disk is the one database failure the operator can mend alone, so it
// gets words of its own; SQLite's text stays underneath for diagnostics.
Error database_error(int rc, std::string text) {
    // The low byte of an extended result code is its primary code, so the mask also covers
    // extended variants. For example 266 (SQLITE_IOERR_READ) masks to 10 (SQLITE_IOERR) and takes
    // the plain path below.
    if ((rc & 0xff) == SQLITE_FULL) return Error(disk_full_message(), Error(std::move(text)), kFullDisk);
    return Error(std::move(text));
}

// Reads the error state kept on the handle, so call it before any other SQLite call on that
// connection replaces it.
[[noreturn]] void fail(sqlite3* db) {
    if (!db) throw Error("out of memory");
    throw database_error(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
}

// For "; -- done" the loop skips ";" and the blank, then the line comment runs to the end, giving
// true. Any other character ends the scan with false.
bool only_trivia(std::string_view rest) {
    // What sqlite3_prepare leaves behind: blanks, ";" and comments.
    std::size_t i = 0;
    while (i < rest.size()) {
        char c = rest[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == ';') {
            ++i;
        } else if (rest.substr(i, 2) == "--") {
            auto end = rest.find('\n', i);
            i = end == std::string_view::npos ? rest.size() : end + 1;
        } else if (rest.substr(i, 2) == "/*") {
            auto end = rest.find("*/", i + 2);
            if (end == std::string_view::npos) return false;
            i = end + 2;
        } else {
            return false;
        }
    }
    return true;
}

// Only the haystack is lower-cased, so the needle must arrive in lower case: in "ABC", "bc" gives
// 1 and "BC" gives 0. An empty needle matches any text, while a NULL argument raises an error
// instead of yielding NULL.
void contains_function(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc != 2 || sqlite3_value_type(argv[0]) != SQLITE_TEXT || sqlite3_value_type(argv[1]) != SQLITE_TEXT) {
        sqlite3_result_error(ctx, "korvale_contains takes two texts", -1);
        return;
    }
    try {
        std::string_view hay(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])),
                             static_cast<std::size_t>(sqlite3_value_bytes(argv[0])));
        std::string_view needle(reinterpret_cast<const char*>(sqlite3_value_text(argv[1])),
                                static_cast<std::size_t>(sqlite3_value_bytes(argv[1])));
        std::string lowered = text::to_lower(hay);
        sqlite3_result_int(ctx, lowered.find(needle) != std::string::npos ? 1 : 0);
    } catch (const std::exception& e) {
        // Nothing may unwind through SQLite's C frames.
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

}  // namespace

Connection Connection::open(const std::filesystem::path& path, Mode mode) {
    // Without SQLITE_OPEN_CREATE a missing file is an error rather than a new empty database.
    // FULLMUTEX makes SQLite serialize calls on the handle.
    int flags = (mode == Mode::read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_FULLMUTEX;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    // A failed open usually still returns a handle, which carries the message and must be closed.
    // The message is copied first because closing frees it.
    if (rc != SQLITE_OK) {
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        throw Error(message);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Allocating the cache may throw before a Connection owns the handle, so it is closed here.
    try {
        return Connection(db);
    } catch (...) {
        sqlite3_close_v2(db);
        throw;
    }
}

Connection::Connection(sqlite3* db) : db_(db), cache_(std::make_unique<StatementCache>()) {}

// The cached statements must have been prepared on this same handle, since SQLite ties each
// statement to its connection.
Connection::Connection(sqlite3* db, std::unique_ptr<StatementCache> cache) : db_(db), cache_(std::move(cache)) {}

Connection::~Connection() { close(); }

Connection::Connection(Connection&& other) noexcept
    : db_(other.db_), cache_(std::move(other.cache_)), pool_(std::move(other.pool_)), pooled_file_(other.pooled_file_) {
    other.db_ = nullptr;
}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        close();
        db_ = other.db_;
        cache_ = std::move(other.cache_);
        pool_ = std::move(other.pool_);
        pooled_file_ = other.pooled_file_;
        other.db_ = nullptr;
    }
    return *this;
}

// Reaches idle statements only: one in use has been taken out of the map and is finalized by its
// Statement.
void Connection::finalize_cached() noexcept {
    if (!cache_) return;
    for (auto& [sql, stmt] : *cache_) sqlite3_finalize(stmt);
    cache_->clear();
}

// A statement counts as busy once stepped and neither finished nor reset; one merely prepared does
// not block reuse. Needs an open handle.
bool Connection::idle() const noexcept {
    if (sqlite3_get_autocommit(db_) == 0) return false;
    for (sqlite3_stmt* s = sqlite3_next_stmt(db_, nullptr); s != nullptr; s = sqlite3_next_stmt(db_, s))
        if (sqlite3_stmt_busy(s)) return false;
    return true;
}

void Connection::close() noexcept {
    if (!db_) return;
    // The pool is held weakly, so if it is already gone the connection closes for good.
    if (const auto pool = pool_.lock(); pool && cache_ && idle()) {
        pool->give_back(db_, std::move(cache_), pooled_file_);
        db_ = nullptr;
        pool_.reset();
        return;
    }
    finalize_cached();
    // sqlite3_close_v2 accepts statements that are still open and puts off the real close until
    // the last of them is finalized.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    pool_.reset();
}

void Connection::close_checked() {
    if (!db_) return;
    // Dropping the pool first means that after a refused close, a later close() still ends the
    // connection instead of giving it back.
    pool_.reset();
    finalize_cached();
    const int rc = sqlite3_close(db_);
    if (rc != SQLITE_OK) throw Error(sqlite3_errmsg(db_));
    db_ = nullptr;
}

void Connection::execute_batch(std::string_view sql) {
    // sqlite3_exec needs zero-terminated text, which a string_view does not promise.
    std::string owned(sql);
    char* message = nullptr;
    int rc = sqlite3_exec(db_, owned.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::string text = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        throw database_error(rc, std::move(text));
    }
}

// Asks SQLite instead of remembering a BEGIN, because some errors make SQLite roll back the whole
// transaction by itself. The guards below rely on this.
bool Connection::in_transaction() const noexcept { return db_ && sqlite3_get_autocommit(db_) == 0; }

std::filesystem::path Connection::file() const {
    const char* name = db_ ? sqlite3_db_filename(db_, "main") : nullptr;
    return name ? std::filesystem::path(name) : std::filesystem::path();
}

std::string Connection::read_file_start(std::size_t max_bytes) {
    sqlite3_file* file = nullptr;
    if (!db_ || sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        throw Error("the database file is not open");
    sqlite3_int64 size = 0;
    if (const int rc = file->pMethods->xFileSize(file, &size); rc != SQLITE_OK) throw Error(sqlite3_errstr(rc));
    // Asks for no more than the file holds, since xRead reports a short read as an error. With
    // max_bytes 100, a file of 40 bytes gives 40 and one of 4096 gives 100.
    std::string start(
        static_cast<std::size_t>(std::clamp<sqlite3_int64>(size, 0, static_cast<sqlite3_int64>(max_bytes))), '\0');
    if (start.empty()) return start;
    if (const int rc = file->pMethods->xRead(file, start.data(), static_cast<int>(start.size()), 0); rc != SQLITE_OK)
        throw Error(sqlite3_errstr(rc));
    return start;
}

std::int64_t Connection::changes() const noexcept { return sqlite3_changes64(db_); }

// The function belongs to this handle alone, so each connection whose SQL uses it must register
// it.
void Connection::register_contains_function() {
    int rc = sqlite3_create_function_v2(db_, "korvale_contains", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                        contains_function, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) fail(db_);
}

namespace {

// Enough for every fixed statement of the write and read paths; texts built
// at run time beyond it are finalized as before.
constexpr std::size_t kCachedStatements = 128;

}  // namespace

Statement::Statement(Connection& connection, std::string_view sql, bool single) : connection_(&connection) {
    // With single unset the cache is bypassed both ways, because the text may then hold more than
    // the one statement prepared from it.
    if (single && connection.cache_) {
        if (auto it = connection.cache_->find(sql); it != connection.cache_->end()) {
            // Extracting the entry keeps two live Statements from sharing one handle: a second one
            // with the same text finds nothing and prepares its own.
            cached_ = connection.cache_->extract(it);
            stmt_ = cached_.mapped();
            return;
        }
    }
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(connection.handle(), sql.data(), static_cast<int>(sql.size()), &stmt_, &tail);
    if (rc != SQLITE_OK) fail(connection.handle());
    // Blank or comment-only text prepares without an error but yields no statement.
    if (!stmt_) throw Error("no statement in SQL text");
    if (single && tail) {
        // The tail points just past the first statement. For "SELECT 1; SELECT 2" it is at offset
        // 9, leaving " SELECT 2", which is refused at the "S".
        std::string_view rest(tail, static_cast<std::size_t>(sql.data() + sql.size() - tail));
        if (!only_trivia(rest)) {
            // A constructor that throws gets no destructor call, so the statement is finalized
            // here.
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
            throw Error("multiple statements provided");
        }
    }
    if (single && connection.cache_ && connection.cache_->size() < kCachedStatements) {
        // The entry is made now, so giving the statement back cannot fail.
        Connection::StatementCache one;
        one.emplace(std::string(sql), stmt_);
        cached_ = one.extract(one.begin());
    }
}

Statement::~Statement() {
    if (!stmt_) return;
    Connection::StatementCache* cache = connection_->db_ ? connection_->cache_.get() : nullptr;
    if (cached_ && cache && cache->size() < kCachedStatements) {
        // The reset ends any read still in progress, and clearing the bindings keeps the next user
        // from inheriting old values.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        cached_.mapped() = stmt_;
        try {
            // The insert is refused when another Statement with the same text was given back
            // first; this handle is then finalized.
            if (cache->insert(std::move(cached_)).inserted) return;
        } catch (...) {
            // No room to keep it: finalized below like any other.
        }
    }
    sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept
    : connection_(other.connection_), stmt_(other.stmt_), cached_(std::move(other.cached_)) {
    other.stmt_ = nullptr;
}

int Statement::parameter_count() const noexcept { return sqlite3_bind_parameter_count(stmt_); }
int Statement::column_count() const noexcept { return sqlite3_column_count(stmt_); }

void Statement::bind(int index, const SqlValue& value) {
    int rc = std::visit(
        [&](const auto& v) -> int {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>) {
                return sqlite3_bind_null(stmt_, index);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return sqlite3_bind_int64(stmt_, index, v);
            } else if constexpr (std::is_same_v<T, double>) {
                return sqlite3_bind_double(stmt_, index, v);
            } else {
                // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's view need not
                // outlive this call.
                return sqlite3_bind_text64(stmt_, index, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            }
        },
        value);
    if (rc != SQLITE_OK) fail(connection_->handle());
}

bool Statement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(connection_->handle());
}

// Bound values survive a reset, so a loop has to rebind only what changes.
void Statement::reset() noexcept { sqlite3_reset(stmt_); }

void Statement::check_column(int column) const {
    if (column < 0 || column >= column_count()) throw Error(fmt::format("invalid column index: {}", column));
}

// The table is indexed by SQLite's type codes 1 to 5. Reading a NULL in column 2, named x, as an
// integer gives "invalid column type NULL at index: 2, name: x (expected INTEGER)".
void Statement::fail_type(int column, const char* wanted) const {
    static constexpr const char* names[] = {"", "INTEGER", "REAL", "TEXT", "BLOB", "NULL"};
    int type = sqlite3_column_type(stmt_, column);
    const char* name = sqlite3_column_name(stmt_, column);
    throw Error(fmt::format("invalid column type {} at index: {}, name: {} (expected {})",
                            type >= 1 && type <= 5 ? names[type] : "?", column, name ? name : "", wanted));
}

std::string_view Statement::raw_text(int column) const {
    check_column(column);
    // Checked before the read because sqlite3_column_text would otherwise convert a number to text
    // silently.
    if (sqlite3_column_type(stmt_, column) != SQLITE_TEXT) fail_type(column, "TEXT");
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (p == nullptr) return {};
    return {p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
}

std::string Statement::text(int column) const {
    std::string out(raw_text(column));
    check_text(out, column);
    return out;
}

void check_text(std::string_view text, int column) {
    if (!text::is_valid_utf8(text)) throw Error(fmt::format("invalid UTF-8 text at column index: {}", column));
}

// Only NULL becomes none; a number or blob still throws through text().
std::optional<std::string> Statement::optional_text(int column) const {
    check_column(column);
    if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::nullopt;
    return text(column);
}

std::int64_t Statement::integer(int column) const {
    check_column(column);
    if (sqlite3_column_type(stmt_, column) != SQLITE_INTEGER) fail_type(column, "INTEGER");
    return sqlite3_column_int64(stmt_, column);
}

bool Statement::flag(int column) const { return integer(column) != 0; }

std::uint64_t Statement::count(int column) const {
    std::int64_t v = integer(column);
    // Without this check -1 would turn into 18446744073709551615 in the cast.
    if (v < 0) throw Error(fmt::format("integer {} out of range at column index: {}", v, column));
    return static_cast<std::uint64_t>(v);
}

Transaction::Transaction(Connection& connection, Kind kind) : connection_(&connection) {
    // IMMEDIATE takes the write lock here, so a competing writer shows up now and not at the first
    // write. DEFERRED takes no lock until the database is first used.
    connection.execute_batch(kind == Kind::immediate ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
}

Transaction::~Transaction() { release(); }

void Transaction::release() noexcept {
    if (connection_ && connection_->in_transaction()) {
        sqlite3_exec(connection_->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    connection_ = nullptr;
}

void Transaction::commit() {
    if (!connection_) throw Error("transaction already ended");
    try {
        connection_->execute_batch("COMMIT");
    } catch (...) {
        // A COMMIT refused as busy leaves the transaction open, so it is rolled back before the
        // error goes on.
        release();
        throw;
    }
    connection_ = nullptr;
}

Savepoint::Savepoint(Connection& connection) : connection_(&connection) {
    // Outside a transaction SAVEPOINT would start one itself, and its RELEASE would commit.
    if (!connection.in_transaction()) throw Error("savepoint outside a transaction");
    // One fixed name is enough for nesting, because SQLite resolves it to the most recent
    // savepoint of that name.
    connection.execute_batch("SAVEPOINT part");
}

Savepoint::~Savepoint() {
    // A failed statement may have rolled back the whole transaction, and
    // the savepoint with it: then there is nothing left to undo.
    if (connection_ && connection_->in_transaction())
        sqlite3_exec(connection_->handle(), "ROLLBACK TO part; RELEASE part", nullptr, nullptr, nullptr);
}

void Savepoint::release() {
    if (!connection_) throw Error("savepoint already ended");
    // Clearing the pointer first keeps the destructor from rolling back afterwards.
    Connection* connection = std::exchange(connection_, nullptr);
    connection->execute_batch("RELEASE part");
}

std::int64_t exec_with_params(Connection& connection, std::string_view sql, const SqlValue& first,
                              const SqlValue& second) {
    Statement stmt(connection, sql);
    if (stmt.parameter_count() != 2)
        throw Error(
            fmt::format("Wrong number of parameters passed to query. Got 2, needed {}", stmt.parameter_count()));
    stmt.bind(1, first);
    stmt.bind(2, second);
    if (stmt.step()) throw Error("Execute returned results - did you mean to call query?");
    return connection.changes();
}

void wal_checkpoint_truncate(Connection& connection) {
    Statement stmt(connection, "PRAGMA wal_checkpoint(TRUNCATE)");
    if (!stmt.step()) throw Error("Query returned no rows");
}

void sync_write_ahead_log(Connection& connection) {
    sqlite3_file* log = nullptr;
    if (sqlite3_file_control(connection.handle(), "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK)
        throw Error("the write-ahead log could not be reached");
    if (!log || !log->pMethods) return;  // nothing written since it was opened
    const int rc = log->pMethods->xSync(log, SQLITE_SYNC_NORMAL);
    if (rc != SQLITE_OK) throw Error(fmt::format("syncing the write-ahead log failed: {}", sqlite3_errstr(rc)));
}

}  // namespace korvale::store

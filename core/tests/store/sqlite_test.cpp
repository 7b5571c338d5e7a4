/*
 * Checks the wrapper around the sqlite3 library against real database files in a temporary folder.
 * Each test creates its file with the plain library and then opens it through Connection, since
 * Connection does not create files. Statements, transactions and savepoints are guards tied to a
 * connection: leaving their scope gives the statement back or undoes uncommitted work, and the
 * tests use inner blocks to trigger this. Failures are expected as Error exceptions.
 */
#include "store/sqlite.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

#include "store/rows.hpp"
#include "support/temp_folder.hpp"

namespace korvale::store {
namespace {

using testing::TempFolder;

// A database file made directly with the sqlite3 library.
std::filesystem::path make_db(const TempFolder& dir, const char* sql) {
    auto path = dir / "t.sqlite3";
    sqlite3* db = nullptr;
    // sqlite3_open creates a missing file, which is what the tests need here. EXPECT is used
    // because the ASSERT macros return without a value and cannot stand in a function that returns
    // a path.
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    return path;
}

TEST(SqliteConnection, NeverCreatesTheFile) {
    TempFolder dir;
    // Even the mode that may write must fail on a missing file, or a wrong path would quietly
    // become a new empty database.
    EXPECT_THROW(Connection::open(dir / "absent.sqlite3", Connection::Mode::read_write), Error);
    EXPECT_FALSE(std::filesystem::exists(dir / "absent.sqlite3"));
}

TEST(SqliteConnection, ReadOnlyRefusesWrites) {
    TempFolder dir;
    auto path = make_db(dir, "CREATE TABLE t (id TEXT PRIMARY KEY, json TEXT NOT NULL);");
    auto c = Connection::open(path, Connection::Mode::read_only);
    EXPECT_THROW(c.execute_batch("INSERT INTO t VALUES ('a','1')"), Error);
}

TEST(SqliteConnection, WaitsFiveSecondsForAnotherConnectionsLock) {
    TempFolder dir;
    auto path = make_db(dir, "CREATE TABLE t (x);");
    for (auto mode : {Connection::Mode::read_only, Connection::Mode::read_write}) {
        auto c = Connection::open(path, mode);
        Statement timeout(c, "PRAGMA busy_timeout");
        ASSERT_TRUE(timeout.step());
        EXPECT_EQ(timeout.integer(0), 5000);
    }
}

// Two values are passed, so the statement must take exactly two parameters, be the only one in the
// text and yield no rows.
TEST(ExecWithParams, RefusesWrongShapesWithoutExecuting) {
    TempFolder dir;
    auto path = make_db(dir, "CREATE TABLE t (id TEXT PRIMARY KEY, json TEXT NOT NULL);");
    auto c = Connection::open(path, Connection::Mode::read_write);
    struct Case {
        const char* sql;
    } cases[] = {
        {"INSERT INTO t(id,json) VALUES (?,'x')"},               // one parameter
        {"INSERT INTO t(id,json) VALUES (?,?||?)"},              // three parameters
        {"INSERT INTO t(id,json) VALUES (?,?); DELETE FROM t"},  // a second statement
        {"SELECT ?,?"},                                          // yields a row
    };
    for (const auto& k : cases) {
        EXPECT_THROW(exec_with_params(c, k.sql, std::string_view("a"), std::string_view("b")), Error) << k.sql;
    }
    // An empty table shows that refusal comes before execution. In the third case even the first,
    // valid INSERT must not have run.
    Statement count(c, "SELECT COUNT(*) FROM t");
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.integer(0), 0);
    // Trailing blanks, semicolons and comments are not a second statement.
    EXPECT_EQ(
        exec_with_params(c, "INSERT INTO t(id,json) VALUES (?,?); -- done\n", std::string_view("a"), std::int64_t{7}),
        1);
}

TEST(ExecWithParams, BindsEachValueByItsOwnType) {
    TempFolder dir;
    // The columns have no declared type, so SQLite converts nothing and typeof reports the type
    // that was bound.
    auto path = make_db(dir, "CREATE TABLE v (a, b);");
    auto c = Connection::open(path, Connection::Mode::read_write);
    exec_with_params(c, "INSERT INTO v VALUES (?,?)", std::int64_t{-3}, nullptr);
    // The quote and the DROP are plain data when bound. The text comes back unchanged below.
    exec_with_params(c, "INSERT INTO v VALUES (?,?)", 1.5, std::string_view("x'); DROP TABLE v;--"));
    Statement s(c, "SELECT typeof(a), typeof(b), b FROM v ORDER BY rowid");
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.text(0), "integer");
    EXPECT_EQ(s.text(1), "null");
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.text(0), "real");
    EXPECT_EQ(s.text(2), "x'); DROP TABLE v;--");
}

// A statement given back mid-row with a parameter bound comes out of the
// cache reset and unbound; two of one text alive at once are two statements.
TEST(StatementCache, ReusedStatementsStartFreshAndNestedOnesAreSeparate) {
    TempFolder dir;
    auto path = make_db(dir, "CREATE TABLE t (n INTEGER); INSERT INTO t VALUES (1), (2), (3);");
    auto c = Connection::open(path, Connection::Mode::read_write);
    // ?1 is used twice but bound once. Unbound it is NULL, so the first condition holds and the
    // rows start at 1; bound to 1 they start at 2.
    constexpr std::string_view kSql = "SELECT n FROM t WHERE ?1 IS NULL OR n > ?1 ORDER BY n";
    {
        Statement s(c, kSql);
        s.bind(1, std::int64_t{1});
        ASSERT_TRUE(s.step());
        EXPECT_EQ(s.integer(0), 2);
    }
    Statement again(c, kSql);
    ASSERT_TRUE(again.step());
    EXPECT_EQ(again.integer(0), 1);  // from the first row, with ?1 unbound
    {
        // Has the same text while "again" still stands on its first row. If both shared one
        // statement, binding 2 here would disturb the outer one, which must go on to 2 afterwards.
        Statement inner(c, kSql);
        inner.bind(1, std::int64_t{2});
        ASSERT_TRUE(inner.step());
        EXPECT_EQ(inner.integer(0), 3);
    }
    ASSERT_TRUE(again.step());
    EXPECT_EQ(again.integer(0), 2);
    // Idle statements do not hold the table.
    again.reset();
    // The temporary stops on the first of three rows and is destroyed at the end of this line. If
    // it or "again" were still mid-row, SQLite would refuse the DROP because the table is in use.
    Statement(c, "SELECT n FROM t").step();
    EXPECT_NO_THROW(c.execute_batch("DROP TABLE t"));
}

// SQLite itself would convert here, giving "5" for a number read as text and 0 for 'text' read as
// an integer. The wrapper refuses instead, so a wrong column type does not pass as a value.
TEST(StatementColumns, ConversionsRefuseOtherTypes) {
    TempFolder dir;
    auto path = make_db(dir, "CREATE TABLE x (a);");
    auto c = Connection::open(path, Connection::Mode::read_write);
    // The cast keeps the byte ff as it is, and that byte cannot occur in UTF-8, so column 4 is
    // text that is not valid UTF-8. Column 5 does not exist.
    Statement s(c, "SELECT NULL, 5, -1, 'text', CAST(x'ff' AS TEXT)");
    ASSERT_TRUE(s.step());
    EXPECT_THROW(s.text(0), Error);  // NULL as text
    EXPECT_EQ(s.optional_text(0), std::nullopt);
    EXPECT_THROW(s.text(1), Error);  // number as text
    // Any non-zero integer reads as true, as 5 does here.
    EXPECT_TRUE(s.flag(1));
    EXPECT_EQ(s.count(1), 5u);
    EXPECT_THROW(s.count(2), Error);  // negative count
    EXPECT_EQ(s.integer(2), -1);
    EXPECT_THROW(s.integer(3), Error);
    EXPECT_THROW(s.text(4), Error);  // invalid UTF-8
    EXPECT_THROW(s.text(5), Error);  // beyond the columns
}

TEST(TransactionGuard, ReleaseRollsBackAndFailedCommitLeavesNoTransaction) {
    TempFolder dir;
    auto path = make_db(dir,
                        "CREATE TABLE p (id TEXT PRIMARY KEY);"
                        "CREATE TABLE c (id TEXT PRIMARY KEY, "
                        "p TEXT REFERENCES p(id) DEFERRABLE INITIALLY DEFERRED);");
    auto c = Connection::open(path, Connection::Mode::read_write);
    c.execute_batch("PRAGMA foreign_keys=ON;");
    auto rows = [&] {
        Statement s(c, "SELECT COUNT(*) FROM c");
        s.step();
        return s.integer(0);
    };
    {
        // This guard leaves its block without commit(), which rolls the insert back.
        Transaction tx(c, Transaction::Kind::immediate);
        c.execute_batch("INSERT INTO c VALUES ('a', NULL)");
        EXPECT_TRUE(c.in_transaction());
    }
    EXPECT_FALSE(c.in_transaction());
    EXPECT_EQ(rows(), 0);

    Transaction ok(c, Transaction::Kind::deferred);
    c.execute_batch("INSERT INTO c VALUES ('a', NULL)");
    ok.commit();
    EXPECT_EQ(rows(), 1);

    // The dangling reference is only checked at COMMIT.
    Transaction bad(c, Transaction::Kind::immediate);
    c.execute_batch("INSERT INTO c VALUES ('b', 'nowhere')");
    EXPECT_THROW(bad.commit(), Error);
    // After such a failed COMMIT SQLite keeps the transaction open, so the guard has to roll it
    // back itself. Otherwise the connection would stay inside it and the row 'b' would still be
    // visible.
    EXPECT_FALSE(c.in_transaction());
    EXPECT_EQ(rows(), 1);
}

// A savepoint undoes only its own part and leaves the transaction open:
// what came before it, and after a kept one, is committed.
TEST(SavepointGuard, LeavingUndoesOnlyItsOwnPart) {
    TempFolder dir;
    auto c = Connection::open(make_db(dir, "CREATE TABLE t (id TEXT PRIMARY KEY);"), Connection::Mode::read_write);
    auto ids = [&] {
        std::string out;
        Statement s(c, "SELECT id FROM t ORDER BY id");
        while (s.step()) out += s.text(0);
        return out;
    };
    // SQLite would accept a SAVEPOINT here and start a transaction with it. The guard refuses, so
    // a savepoint is always part of a transaction that something else commits.
    EXPECT_THROW(Savepoint{c}, Error);  // outside a transaction

    Transaction tx(c, Transaction::Kind::immediate);
    c.execute_batch("INSERT INTO t VALUES ('a')");
    {
        Savepoint kept(c);
        c.execute_batch("INSERT INTO t VALUES ('b')");
        kept.release();
    }
    {
        Savepoint undone(c);
        c.execute_batch("INSERT INTO t VALUES ('c')");
        {
            Savepoint inner(c);
            c.execute_batch("INSERT INTO t VALUES ('d')");
            // Releasing the inner savepoint only hands its work to the enclosing one. 'd'
            // therefore disappears together with 'c' when "undone" leaves its block.
            inner.release();
        }
        // The duplicate id fails this one statement and leaves the transaction and both earlier
        // inserts in place. They are undone by the guard at the end of the block.
        EXPECT_THROW(c.execute_batch("INSERT INTO t VALUES ('a')"), Error);
    }
    EXPECT_TRUE(c.in_transaction());
    EXPECT_EQ(ids(), "ab");
    c.execute_batch("INSERT INTO t VALUES ('e')");
    tx.commit();
    EXPECT_EQ(ids(), "abe");
}

TEST(WalCheckpoint, TruncatesTheLogFile) {
    TempFolder dir;
    auto path = make_db(dir, "CREATE TABLE t (id TEXT PRIMARY KEY, json TEXT NOT NULL);");
    auto c = Connection::open(path, Connection::Mode::read_write);
    c.execute_batch("PRAGMA journal_mode=WAL;");
    // In WAL mode the new row goes to the log first, so the log file has content before the
    // checkpoint.
    exec_with_params(c, "INSERT INTO t VALUES (?,?)", std::string_view("a"), std::string_view("erased content"));
    auto wal = std::filesystem::path(path.string() + "-wal");
    ASSERT_GT(std::filesystem::file_size(wal), 0u);
    wal_checkpoint_truncate(c);
    // An ordinary checkpoint copies the pages into the database but may leave the log at its old
    // size with the old content in it. Truncating removes that copy too.
    EXPECT_EQ(std::filesystem::file_size(wal), 0u);
}

TEST(ContainsFunction, LowerCasesTheHaystackOnly) {
    TempFolder dir;
    auto path = make_db(dir, "CREATE TABLE x (a);");
    auto c = Connection::open(path, Connection::Mode::read_write);
    // SQL functions belong to one connection, so this is needed on each connection that runs such
    // a query.
    c.register_contains_function();
    struct Case {
        const char* hay;
        const char* needle;
        std::int64_t expected;
    } cases[] = {
        {"SP9ABC Kraków", "kraków", 1},
        {"ŁÓDŹ", "łódź", 1},   // beyond ASCII
        {"SP9ABC", "SP9", 0},  // the needle is not lower-cased
        {"anything", "", 1},
        {"", "a", 0},
    };
    // A caller must lower-case the needle itself: "SP9" is looked for in "sp9abc" and not found,
    // while "kraków" matches "SP9ABC Kraków".
    for (const auto& k : cases) {
        Statement s(c, "SELECT korvale_contains(?, ?)");
        s.bind(1, std::string_view(k.hay));
        s.bind(2, std::string_view(k.needle));
        ASSERT_TRUE(s.step());
        EXPECT_EQ(s.integer(0), k.expected) << k.hay << " / " << k.needle;
    }
    Statement s(c, "SELECT korvale_contains(5, 'a')");
    // A number is refused as an argument rather than converted to text, and the error appears when
    // the statement is stepped.
    EXPECT_THROW(s.step(), Error);
}

}  // namespace
}  // namespace korvale::store

/*
 * Covers the ways a database reaches schema version 11. Fixtures built at versions 6 to 10 go
 * through migrate, and the outcome is read back from sqlite_master, the column lists and the
 * stored version; the scripts for a new database must give the same tables. A second step,
 * add_missing_indexes, serves databases already at 11: it adds indexes and columns without raising
 * the version and may run again at no cost to the result. Some tests read query plans, so a query
 * that no longer uses its index fails even if its rows are right.
 */
#include "store/schema.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "store/rows.hpp"
#include "support/fixture_db.hpp"
#include "support/temp_folder.hpp"

namespace korvale::store {
namespace {

using testing::make_fixture;
using testing::schema_at;
using testing::TempFolder;

// For indexes the set can also hold those SQLite makes by itself for keys, so tests look for the
// names they need and do not compare the whole set.
std::set<std::string> names(Connection& c, const char* type) {
    std::set<std::string> out;
    Statement s(c, "SELECT name FROM sqlite_master WHERE type=?");
    s.bind(1, std::string_view(type));
    while (s.step()) out.insert(s.text(0));
    return out;
}

std::vector<std::string> columns(Connection& c, const char* table) {
    std::vector<std::string> out;
    Statement s(c, "SELECT name FROM pragma_table_info(?)");
    s.bind(1, std::string_view(table));
    while (s.step()) out.push_back(s.text(0));
    return out;
}

// Gives an empty string when there is no such index, which lets a test check for its presence by
// comparing with "".
std::string index_sql(Connection& c, const char* index) {
    Statement s(c, "SELECT sql FROM sqlite_master WHERE type='index' AND name=?");
    s.bind(1, std::string_view(index));
    return s.step() ? s.text(0) : "";
}

Connection open_rw(const std::filesystem::path& p) {
    auto c = Connection::open(p, Connection::Mode::read_write);
    c.execute_batch(kConnectionPragmas);
    return c;
}

// Compared as a whole, so an extra table fails a test just as a missing one does.
const std::set<std::string> kTablesAt11 = {"meta",       "grants",  "revocations", "events",        "packs",
                                           "views",      "invites", "peers",       "claims",        "peer_claims",
                                           "peer_links", "proofs",  "links",       "peer_sync",     "presets",
                                           "settings",   "routes",  "nodes",       "state_buckets", "confirmations"};

TEST(SchemaMigration, EveryOlderVersionEndsAtTheFullSchema) {
    // Each version gets its own folder, so no run meets a file that an earlier one has already
    // migrated.
    for (int version = 6; version <= 10; ++version) {
        SCOPED_TRACE(version);
        TempFolder dir;
        auto path = dir / "korvale.sqlite3";
        make_fixture(path, schema_at(version), version);
        auto c = open_rw(path);
        int rebuilds = 0;
        migrate(c, version, [&](Connection&) { ++rebuilds; });
        EXPECT_EQ(read_user_version(c), 11);
        EXPECT_EQ(names(c, "table"), kTablesAt11);
        // Five columns and no more: those for the time order come from add_missing_indexes, not
        // from migrate.
        EXPECT_EQ(columns(c, "views"), (std::vector<std::string>{"id", "json", "digest", "state", "changed"}));
        auto indexes = names(c, "index");
        for (const char* i : {"nodes_position", "nodes_event", "nodes_entity", "nodes_root", "nodes_order",
                              "views_changed", "views_state", "confirmations_qso"})
            EXPECT_TRUE(indexes.contains(i)) << i;
        // The name alone would not show that this index is partial. Its condition leaves out nodes
        // of kind "confirm".
        EXPECT_NE(index_sql(c, "nodes_root").find("kind != 'confirm'"), std::string::npos);
        // Only the step to 10 rebuilds the projection.
        EXPECT_EQ(rebuilds, version <= 9 ? 1 : 0);
        EXPECT_FALSE(c.in_transaction());
    }
}

TEST(SchemaMigration, VersionNineWithDigestColumnIsNotAlteredAgain) {
    TempFolder dir;
    auto path = dir / "korvale.sqlite3";
    // A file marked version 9 whose views already have the three columns. SQLite refuses to add a
    // column that exists, so the step has to look before it alters the table.
    make_fixture(path,
                 schema_at(9) +
                     "ALTER TABLE views ADD COLUMN digest TEXT NOT NULL DEFAULT '';"
                     "ALTER TABLE views ADD COLUMN state INTEGER NOT NULL DEFAULT 0;"
                     "ALTER TABLE views ADD COLUMN changed INTEGER NOT NULL DEFAULT 0;",
                 9);
    auto c = open_rw(path);
    // The rebuild callback may be null; the schema still goes all the way to 11.
    migrate(c, 9, nullptr);
    EXPECT_EQ(read_user_version(c), 11);
    EXPECT_EQ(columns(c, "views").size(), 5u);
}

TEST(SchemaMigration, StepsRepeatOnAFileThatAlreadyHasTheirResult) {
    // A second opener that read an older version repeats finished steps.
    TempFolder dir;
    auto path = dir / "korvale.sqlite3";
    make_fixture(path, schema_at(6), 6);
    auto c = open_rw(path);
    migrate(c, 6, nullptr);
    migrate(c, 6, nullptr);
    EXPECT_EQ(read_user_version(c), 11);
    EXPECT_EQ(names(c, "table"), kTablesAt11);
}

TEST(SchemaMigration, FailedRebuildRollsBackTheStepToTen) {
    TempFolder dir;
    auto path = dir / "korvale.sqlite3";
    make_fixture(path, schema_at(9), 9);
    {
        // The inner scope closes this connection, so the second one below starts from what is in
        // the file.
        auto c = open_rw(path);
        // The callback's error must reach the caller and undo the whole step: the version is still
        // 9, views has its two old columns and nodes does not exist.
        EXPECT_THROW(migrate(c, 9, [](Connection&) { throw Error("rebuild failed"); }), Error);
        EXPECT_FALSE(c.in_transaction());
        EXPECT_EQ(read_user_version(c), 9);
        EXPECT_EQ(columns(c, "views").size(), 2u);
        EXPECT_FALSE(names(c, "table").contains("nodes"));
    }
    // The next opener continues from the last committed version.
    auto c = open_rw(path);
    // The version is read from the file instead of being assumed, so the migration resumes at 9.
    migrate(c, read_user_version(c), nullptr);
    EXPECT_EQ(read_user_version(c), 11);
}

TEST(SchemaMigration, FreshCreationScriptsGiveTheSameSchema) {
    TempFolder dir;
    auto path = dir / "korvale.sqlite3";
    // An empty script and version 0 give a file without tables, on which the three scripts run in
    // the order below.
    make_fixture(path, "", 0);
    auto c = open_rw(path);
    c.execute_batch(kCreationScript);
    c.execute_batch(kProjectionScript);
    c.execute_batch(kConfirmationScript);
    EXPECT_EQ(read_user_version(c), 11);
    EXPECT_EQ(names(c, "table"), kTablesAt11);
}

// A database at this version as an earlier program left it: migrated to
// it, without what a store opened here gains (add_missing_indexes).
Connection migrated_from_10(const TempFolder& dir) {
    auto path = dir / "korvale.sqlite3";
    make_fixture(path, schema_at(10), 10);
    auto c = open_rw(path);
    migrate(c, 10, nullptr);
    return c;
}

// A log made at this version before the index on the views' state came
// gains it once, and the counts by state are then read from it.
TEST(SchemaMigration, ACurrentDatabaseWithoutTheStateIndexGainsIt) {
    TempFolder dir;
    auto c = migrated_from_10(dir);
    // Migration has already made this index, as the first test checks, so it is dropped by hand to
    // get the older state.
    c.execute_batch("DROP INDEX views_state;");
    add_missing_indexes(c);
    EXPECT_NE(index_sql(c, "views_state"), "");
    add_missing_indexes(c);
    Statement plan(c, "EXPLAIN QUERY PLAN SELECT state, COUNT(*) FROM views GROUP BY state");
    ASSERT_TRUE(plan.step());
    // Column 3 of a plan row is its description. COVERING means the index alone answers the query,
    // without reading the rows of views and their JSON.
    EXPECT_NE(plan.text(3).find("COVERING INDEX views_state"), std::string::npos) << plan.text(3);
}

// A log made at this version before the views kept the columns of their
// time order gains them once, made from the stored texts where SQL reads
// them; a row it cannot read, and one rewritten later by a writer that
// knows no such columns, are the rows left unordered, which the readers of
// the order judge from their texts.
TEST(SchemaMigration, ACurrentDatabaseWithoutTheOrderColumnsGainsThemFromItsTexts) {
    TempFolder dir;
    auto c = migrated_from_10(dir);
    // Doubled braces are literal ones for fmt. The second placeholder takes a whole start_utc
    // member with its trailing comma, or nothing, so the text stays valid JSON when the start is
    // left out.
    const auto put = [](const char* kind, const char* start) {
        return fmt::format(
            R"({{"id":"x","variants":[{{"change":{{"kind":"{}","qso":{{"call":"SP1AA",{}"band":"20m"}}}}}}]}})", kind,
            start);
    };
    struct Row {
        const char* id;
        std::string json;
        std::optional<std::int64_t> content;  // none: left unordered
        std::optional<std::string> start;
    };
    // Content is 1 for a view that holds a contact and 0 for a deletion or an empty list of
    // variants, which need no start. The last three rows cannot be settled from their text and
    // must stay unordered.
    const Row rows[] = {
        {"put", put("put", R"("start_utc":"2024-05-01T10:00:00Z",)"), 1, "2024-05-01T10:00:00Z"},
        {"restore", put("restore", R"("start_utc":"2023-01-01T00:00:00Z",)"), 1, "2023-01-01T00:00:00Z"},
        {"delete", R"({"id":"x","variants":[{"change":{"kind":"delete"}}]})", 0, std::nullopt},
        {"no variants", R"({"id":"x","variants":[]})", 0, std::nullopt},
        {"a contact without its start", put("put", ""), std::nullopt, std::nullopt},
        {"no text of a view", R"({"id":"x"})", std::nullopt, std::nullopt},
        {"no JSON", R"({"id":"x","variants":[)", std::nullopt, std::nullopt},
    };
    {
        Statement insert(c, "INSERT INTO views(id,json,digest) VALUES (?,?,?)");
        for (const Row& row : rows) {
            // A statement that has been stepped must be reset before SQLite lets new values be
            // bound to it.
            insert.reset();
            insert.bind(1, std::string_view(row.id));
            insert.bind(2, std::string_view(row.json));
            // Any distinct text will do as a digest here, since the fill copies it to start_digest
            // and does not compare it with a hash of the JSON.
            insert.bind(3, std::string_view(std::string("digest of ") + row.id));
            insert.step();
        }
    }
    add_missing_indexes(c);
    // The second call must find the columns in place and leave the rows as they are.
    add_missing_indexes(c);
    EXPECT_EQ(columns(c, "views"), (std::vector<std::string>{"id", "json", "digest", "state", "changed", "content",
                                                             "start_utc", "start_digest"}));
    EXPECT_EQ(read_user_version(c), 11);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        // IS gives 0 when start_digest is NULL, where = would give NULL and not a plain false.
        Statement read(c, "SELECT content, start_utc, start_digest IS digest FROM views WHERE id=?");
        read.bind(1, std::string_view(row.id));
        ASSERT_TRUE(read.step());
        // A start_digest equal to the digest marks the order columns as made from the present
        // text. A writer that changes only the text and digest breaks that match, which is how a
        // stale row is found.
        EXPECT_EQ(read.flag(2), row.content.has_value());
        if (!row.content) continue;
        EXPECT_EQ(read.integer(0), *row.content);
        EXPECT_EQ(read.optional_text(1), row.start);
    }
    // An older writer's upsert changes the text and its digest only.
    c.execute_batch("UPDATE views SET json=replace(json, '2024', '2025'), digest='another' WHERE id='put'");
    std::set<std::string> unordered;
    {
        Statement read(c, kUnorderedLiveViews);
        while (read.step()) unordered.insert(read.text(0));
    }
    // The three rows that could not be read, plus "put", whose digest has just changed. The
    // deletion and the view without variants are settled and stay out.
    EXPECT_EQ(unordered.size(), 4u);
    EXPECT_TRUE(unordered.contains(R"({"id":"x"})"));
    // The next opening fills it from its new text.
    add_missing_indexes(c);
    {
        Statement read(c, "SELECT start_utc, start_digest IS digest FROM views WHERE id='put'");
        ASSERT_TRUE(read.step());
        // The year was changed in the JSON alone, so 2025 shows that the column was made again
        // from the new text.
        EXPECT_EQ(read.optional_text(0), "2025-05-01T10:00:00Z");
        EXPECT_TRUE(read.flag(1));
    }

    // Both readings walk their index.
    const std::pair<std::string_view, const char*> plans[] = {{kNewestLiveViews, "INDEX views_newest"},
                                                              {kUnorderedLiveViews, "INDEX views_unordered"}};
    for (const auto& [sql, index] : plans) {
        Statement plan(c, "EXPLAIN QUERY PLAN " + std::string(sql));
        std::string steps;
        while (plan.step()) steps += plan.text(3) + "; ";
        // The steps of the plan are joined, so the index may appear in any of them. A TEMP B-TREE
        // would mean that SQLite sorts the rows itself instead of taking their order from the
        // index.
        EXPECT_NE(steps.find(index), std::string::npos) << steps;
        EXPECT_EQ(steps.find("TEMP B-TREE"), std::string::npos) << steps;
    }
}

// A log larger than one step of the fill is filled whole at its first
// opening, each step committed on its own.
TEST(SchemaMigration, TheOrderColumnsOfALongLogAreFilledInSteps) {
    TempFolder dir;
    auto c = migrated_from_10(dir);
    constexpr int kRows = 9000;
    {
        // One transaction for all the inserts, because otherwise each of the 9000 would be a
        // commit of its own.
        Transaction tx(c, Transaction::Kind::immediate);
        Statement insert(c, "INSERT INTO views(id,json,digest) VALUES (?,?,?)");
        for (int i = 0; i < kRows; ++i) {
            insert.reset();
            // Padding to five digits makes the text order of the ids equal to their numeric order,
            // 00000 to 08999.
            insert.bind(1, std::string_view(fmt::format("{:05}", i)));
            insert.bind(
                2,
                std::string_view(fmt::format(
                    R"({{"variants":[{{"change":{{"kind":"put","qso":{{"start_utc":"2020-01-01T00:{:02}:00Z"}}}}}}]}})",
                    i % 60)));
            insert.bind(3, std::string_view(fmt::format("digest {}", i)));
            insert.step();
        }
        // Has to end before the fill: SQLite does not nest transactions, and the fill commits its
        // own steps.
        tx.commit();
    }
    add_missing_indexes(c);
    // Counts the rows that were missed. IS NOT also catches a start_digest that is still NULL,
    // which != would pass over.
    Statement left(c, "SELECT count(*) FROM views WHERE start_digest IS NOT digest OR start_utc IS NULL");
    ASSERT_TRUE(left.step());
    EXPECT_EQ(left.integer(0), 0);
}

}  // namespace
}  // namespace korvale::store

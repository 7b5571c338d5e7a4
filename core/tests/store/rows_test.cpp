/*
 * Tests the helpers that read and write single rows, mostly in the meta table, where each value is
 * JSON text under a key. They keep three outcomes apart: a missing row gives an empty optional, a
 * stored null gives a value that is present but itself empty, and text that does not fit the type
 * throws.
 */
#include "store/rows.hpp"

#include <gtest/gtest.h>

#include "store/schema.hpp"
#include "support/fresh_db.hpp"

namespace korvale::store {
namespace {

class Rows : public testing::FreshDatabase {};

TEST_F(Rows, MetaUpsertKeepsOneRowWithTheLastValue) {
    put_meta_json(c_, "operating", R"({"a":1})");
    put_meta_json(c_, "operating", R"({"a":2})");
    EXPECT_EQ(load_json_text_by_id(c_, Table::meta, "operating"), R"({"a":2})");
    auto n = query_row(c_, "SELECT COUNT(*) FROM meta", {}, [](const Statement& s) { return s.count(0); });
    EXPECT_EQ(n, 1u);
}

TEST_F(Rows, KeysAreBoundExactly) {
    // Quotes, % and _ would change the statement or a LIKE if spliced in.
    for (std::string_view key : {"it's", "100%", "a_b", "field/session/x\"; DROP TABLE meta;--"}) {
        put_meta_json(c_, key, "true");
        EXPECT_EQ(load_json_text_by_id(c_, Table::meta, key), "true") << key;
    }
    // As a LIKE pattern, "a%b" would match the stored key "a_b"; as an exact key it finds nothing.
    EXPECT_EQ(load_json_text_by_id(c_, Table::meta, "a%b"), std::nullopt);
    EXPECT_EQ(load_json_text_by_id(c_, Table::meta, "IT'S"), std::nullopt);  // no case folding
}

TEST_F(Rows, DeleteReportsRemovedRows) {
    // Deleting a key that is not there reports 0 and is no error.
    EXPECT_EQ(delete_meta(c_, "relay"), 0);
    put_meta_json(c_, "relay", R"("x")");
    EXPECT_EQ(delete_meta(c_, "relay"), 1);
    EXPECT_EQ(load_json_text_by_id(c_, Table::meta, "relay"), std::nullopt);
    put_meta_json(c_, "active_activity", "{}");
    // Works on the row under the key "active_activity", as the write just above shows.
    EXPECT_EQ(delete_active_activity(c_), 1);
    EXPECT_EQ(delete_active_activity(c_), 0);
}

TEST_F(Rows, CountsAndMissingRows) {
    EXPECT_EQ(count_table_rows(c_, CountedTable::routes), 0);
    c_.execute_batch("INSERT INTO settings VALUES ('a','1'),('b','2')");
    EXPECT_EQ(count_table_rows(c_, CountedTable::settings), 2);
    EXPECT_EQ(load_json_text_by_id(c_, Table::grants, "nobody"), std::nullopt);
}

TEST_F(Rows, SingleRowReadsCheckTheParameterCount) {
    // One value too few, then one too many. SQLite reads an unbound parameter as NULL, so without
    // this check the short list would quietly find no row.
    EXPECT_THROW(query_row(c_, "SELECT json FROM meta WHERE id=?", {}, [](const Statement& s) { return s.text(0); }),
                 Error);
    EXPECT_THROW(
        query_row(c_, "SELECT json FROM meta WHERE id=?", {"a", "b"}, [](const Statement& s) { return s.text(0); }),
        Error);
    c_.execute_batch("INSERT INTO meta VALUES ('n', '1'), ('m', '2')");
    // Neither "x" in meta nor "y" in views exists, so both halves are true. The numbered
    // parameters ?1 and ?2 take the two values in order.
    auto two = query_row(
        c_, "SELECT NOT EXISTS(SELECT 1 FROM meta WHERE id=?1) AND NOT EXISTS(SELECT 1 FROM views WHERE id=?2)",
        {"x", "y"}, [](const Statement& s) { return s.flag(0); });
    EXPECT_EQ(two, true);
    auto ids = collect_rows(c_, "SELECT id FROM meta ORDER BY id", {}, [](const Statement& s) { return s.text(0); });
    EXPECT_EQ(ids, (std::vector<std::string>{"m", "n"}));
}

TEST_F(Rows, TypedValuesRoundTripThroughTheirJsonForms) {
    // Space, tab, carriage return and line feed may follow a JSON value, so "7 \t\r\n" still reads
    // as 7. Other text after it, as in "7x" or "7 8", makes the read throw, and a quoted "7" is
    // not converted to a number.
    struct Case {
        const char* stored;
        std::optional<std::int64_t> expected;  // nothing: the read must fail
    } cases[] = {{"7", 7}, {"7 \t\r\n", 7}, {"7x", std::nullopt}, {"\"7\"", std::nullopt}, {"7 8", std::nullopt}};
    for (const auto& k : cases) {
        put_meta_json(c_, "n", k.stored);
        if (k.expected) {
            EXPECT_EQ(load_meta<std::int64_t>(c_, "n"), k.expected) << k.stored;
        } else {
            EXPECT_THROW(load_meta<std::int64_t>(c_, "n"), Error) << k.stored;
        }
    }
    // An absent optional is written as null and a stored null reads as absent.
    put_meta(c_, "hamlib_folder", std::optional<std::string>{});
    EXPECT_EQ(load_json_text_by_id(c_, Table::meta, "hamlib_folder"), "null");
    // The outer optional says the row exists, the inner one that its value is absent.
    // std::in_place is needed, because a plain std::nullopt would empty the outer one and mean a
    // missing row.
    EXPECT_EQ(load_meta<std::optional<std::string>>(c_, "hamlib_folder"),
              std::optional<std::optional<std::string>>(std::in_place, std::nullopt));
    // Maps are written in key order whatever order they were filled in.
    std::map<std::string, std::uint64_t> serials{{"b", 2}, {"a", 1}};
    put_meta(c_, "preset_serials", serials);
    EXPECT_EQ(load_json_text_by_id(c_, Table::meta, "preset_serials"), R"({"a":1,"b":2})");
    // A missing key is no error for a typed read either, unlike the unreadable values above.
    EXPECT_EQ(load_meta<std::int64_t>(c_, "absent"), std::nullopt);
}

}  // namespace
}  // namespace korvale::store

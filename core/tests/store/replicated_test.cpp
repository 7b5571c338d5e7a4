/*
 * Exercises tables whose rows are written once under an id: the same text again changes nothing,
 * and another text under that id is refused. The tests also cover rows keyed by the hash of their
 * text, the row limit of a table, the byte order of ids and loading a whole table through a
 * decoder.
 */
#include "store/replicated.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "store/schema.hpp"
#include "support/fresh_db.hpp"

namespace korvale::store {
namespace {

class Replicated : public testing::FreshDatabase {
protected:
    // SQLite cannot bind a table name as a parameter, so it is put into the statement's text; pass
    // fixed names only.
    std::int64_t rows(const char* table) {
        Statement s(c_, fmt::format("SELECT COUNT(*) FROM {}", table));
        s.step();
        return s.integer(0);
    }
};

TEST_F(Replicated, SecondDeliveryIsHarmlessAndAnotherTextCollides) {
    EXPECT_TRUE(write_section_json(c_, Table::settings, "d1", R"({"a":1})"));
    EXPECT_FALSE(write_section_json(c_, Table::settings, "d1", R"({"a":1})"));
    EXPECT_EQ(rows("settings"), 1);
    try {
        write_section_json(c_, Table::grants, "dev", R"({"name":"a"})");
        write_section_json(c_, Table::grants, "dev", R"({"name":"b"})");
        // FAIL() returns from the test and does not throw an Error, so the handler below cannot
        // mistake it for the expected collision.
        FAIL() << "collision not refused";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "immutable object collision in grants");
    }
    EXPECT_EQ(load_json_text_by_id(c_, Table::grants, "dev"), R"({"name":"a"})");
}

TEST_F(Replicated, DigestKeyedRowsAreFoundUnderTheirTextsHash) {
    auto [digest, added] = write_digest_keyed(c_, Table::links, R"({"a":1})");
    EXPECT_TRUE(added);
    // Written out instead of computed, so a change in how the text is hashed shows up here.
    EXPECT_EQ(digest, "015abd7f5cc57a2dd94b7590f04ad8084273905ee33ec5cebeae62276a97f862");
    EXPECT_FALSE(write_digest_keyed(c_, Table::links, R"({"a":1})").second);
    EXPECT_EQ(load_json_text_by_id(c_, Table::links, digest), R"({"a":1})");
}

TEST_F(Replicated, CappedTablesStopAtTheirLimit) {
    // Fills the table with 64 distinct ids, g00 to g63, so that "new" would be the 65th row.
    for (int i = 0; i < 64; ++i) write_section_json(c_, Table::grants, fmt::format("g{:02}", i), "{}");
    try {
        write_section_json(c_, Table::grants, "new", "{}");
        FAIL() << "limit not enforced";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "collection limit exceeded for grants");
    }
    EXPECT_EQ(rows("grants"), 64);
    // The same record again is still the harmless case.
    EXPECT_FALSE(write_section_json(c_, Table::grants, "g00", "{}"));
    // Events have no cap of their own here.
    EXPECT_EQ(collection_limit(Table::events), std::nullopt);
    EXPECT_TRUE(write_section_json(c_, Table::events, "e", "{}"));
}

TEST_F(Replicated, IdsAndTextsComeInByteOrder) {
    for (const char* id : {"b", "a", "B", "\xc3\xa9", "aa"}) write_section_json(c_, Table::routes, id, "1");
    // Bytes decide, not letters: B (0x42) comes before a (0x61), and é, which starts with 0xC3,
    // comes after all of ASCII.
    EXPECT_EQ(list_table_ids(c_, Table::routes), (std::set<std::string>{"B", "a", "aa", "b", "\xc3\xa9"}));
    EXPECT_TRUE(load_table_texts(c_, Table::presets).empty());
    auto decoded = load_table_json(c_, Table::routes, [](std::string_view t) { return std::string(t); });
    EXPECT_EQ(decoded.size(), 5u);
}

TEST_F(Replicated, OneUndecodableRowFailsTheWholeLoad) {
    write_section_json(c_, Table::peers, "a", R"({"device":"x"})");
    write_section_json(c_, Table::peers, "b", R"({"device":"y","extra":1})");
    struct Peer {
        std::string device;
    };
    // Row "a" decodes, while row "b" has two members and makes the decoder throw. That error must
    // leave load_table_json instead of the row being skipped.
    auto decode = [](std::string_view t) {
        auto v = json::parse_value(t);
        if (v.size() != 1) throw Error("unknown field");
        return Peer{v.find("device")->as_string()};
    };
    EXPECT_THROW(load_table_json(c_, Table::peers, decode), Error);
}

}  // namespace
}  // namespace korvale::store

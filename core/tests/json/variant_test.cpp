// Tagged variants: rows of inputs and the exact outcome of each reader, as in
// read_test.cpp. The adjacent tag may also be given as {"put": null}.
#include "reading.hpp"
#include "shapes.hpp"

namespace korvale::json {
namespace {

using namespace shapes;
using namespace testing;

// Internally tagged: the tag anywhere, content read from what was held (so
// content errors carry no position), unit kinds ignore other members.
constexpr Row cmd_rows[] = {
    {"{\"command\":\"set\",\"a\":1,\"b\":\"x\"}", "ok", same, "ok", "ok"},
    {"{\"a\":1,\"command\":\"set\",\"b\":\"x\"}", "ok", same, "ok", "ok"},
    {"{\"command\":\"set\",\"a\":1}", "missing field `b`", same, "missing field `b`", "missing field `b`"},
    {"{\"command\":\"set\",\"a\":1,\"b\":\"x\",\"a\":2}", "duplicate field `a`", same, "duplicate field `a`", "ok"},
    {"{\"command\":\"set\",\"command\":\"set\"}", "duplicate field `command` at line 1 column 26", same,
     "duplicate field `command`", "missing field `a`"},
    {"{\"command\":5}", "invalid type: integer `5`, expected variant identifier at line 1 column 12", same,
     "invalid value: integer `5`, expected variant index 0 <= i < 4",
     "invalid type: integer `5`, expected variant identifier"},
    {"{\"command\":null}", "invalid type: null, expected variant identifier at line 1 column 15", same,
     "invalid type: unit value, expected variant identifier", "invalid type: null, expected variant identifier"},
    {"{\"command\":{\"set\":null},\"a\":1,\"b\":\"x\"}",
     "invalid type: map, expected variant identifier at line 1 column 11", same,
     "invalid type: map, expected variant identifier", "invalid type: map, expected variant identifier"},
    {"[\"set\",1,\"x\"]", "ok", same, "ok", "ok"},
    {"[\"set\",1]", "invalid length 1, expected struct variant Cmd::Set with 2 elements", same,
     "invalid length 1, expected struct variant Cmd::Set with 2 elements",
     "invalid length 1, expected struct variant Cmd::Set with 2 elements"},
    {"[\"set\",1,\"x\",3]", "invalid length 3, expected 2 elements in sequence", same,
     "invalid length 3, expected 2 elements in sequence", "invalid length 3, expected 2 elements in sequence"},
    {"[\"ping\",1,2]", "invalid length 2, expected 0 elements in sequence", same,
     "invalid length 2, expected 0 elements in sequence", "invalid length 2, expected 0 elements in sequence"},
    {"[]", "missing field `command` at line 1 column 2", same, "missing field `command`", "missing field `command`"},
    {"[5]", "invalid type: integer `5`, expected variant identifier at line 1 column 2", same,
     "invalid value: integer `5`, expected variant index 0 <= i < 4",
     "invalid type: integer `5`, expected variant identifier"},
    {"{\"command\":\"ping\",\"x\":[1,2]}", "ok", same, "ok", "ok"},
    {"{\"command\":\"wrap\",\"a\":1,\"b\":\"x\"}", "ok", same, "ok", "ok"},
    {"{\"command\":\"wrap\",\"a\":1}", "missing field `b`", same, "missing field `b`", "missing field `b`"},
    {"{\"command\":\"wrap\",\"a\":1,\"b\":\"x\",\"c\":0}", "unknown field `c`, expected `a` or `b`", same,
     "unknown field `c`, expected `a` or `b`", "unknown field `c`, expected `a` or `b`"},
    {"[\"wrap\",1,\"x\"]", "ok", same, "ok", "ok"},
    {"{\"command\":\"apply_notes\",\"x\":1}", "ok", same, "ok", "ok"},
    {"[\"apply_notes\"]", "invalid length 0, expected struct variant Cmd::ApplyNotes with 2 elements", same,
     "invalid length 0, expected struct variant Cmd::ApplyNotes with 2 elements",
     "invalid length 0, expected struct variant Cmd::ApplyNotes with 2 elements"},
    {"[\"apply_notes\",1]", "invalid length 1, expected struct variant Cmd::ApplyNotes with 2 elements", same,
     "invalid length 1, expected struct variant Cmd::ApplyNotes with 2 elements",
     "invalid length 1, expected struct variant Cmd::ApplyNotes with 2 elements"},
    {"[\"apply_notes\",1,null,3]", "invalid length 3, expected 2 elements in sequence", same,
     "invalid length 3, expected 2 elements in sequence", "invalid length 3, expected 2 elements in sequence"},
    {"{\"command\":\"set\",\"a\":null,\"b\":\"x\"}", "invalid type: null, expected u32", same,
     "invalid type: unit value, expected u32", "invalid type: null, expected u32"},
    {"{\"command\":\"set\",\"a\":\"1\",\"b\":\"x\"}", "invalid type: string \"1\", expected u32", same,
     "invalid type: string \"1\", expected u32", "invalid type: string \"1\", expected u32"},
    {"5", "invalid type: integer `5`, expected internally tagged enum Cmd at line 1 column 1", same,
     "invalid type: integer `5`, expected internally tagged enum Cmd",
     "invalid type: integer `5`, expected internally tagged enum Cmd"},
    {"\"set\"", "invalid type: string \"set\", expected internally tagged enum Cmd at line 1 column 5", same,
     "invalid type: string \"set\", expected internally tagged enum Cmd",
     "invalid type: string \"set\", expected internally tagged enum Cmd"},
    {"null", "invalid type: null, expected internally tagged enum Cmd at line 1 column 4", same,
     "invalid type: unit value, expected internally tagged enum Cmd",
     "invalid type: null, expected internally tagged enum Cmd"},
    {"{\"command\":\"set\",\"a\":1,\"b\":\"x\"", "EOF while parsing an object at line 1 column 30", same,
     "EOF while parsing an object at line 1 column 30", "EOF while parsing an object at line 1 column 30"},
    {"{\"command\":\"set\",\"a\":1,\"b\":\"x\",}", "trailing comma at line 1 column 32", same,
     "trailing comma at line 1 column 32", "trailing comma at line 1 column 32"},
    {"{\"command\":\"set\",\"a\":{\"q\":[1,]},\"b\":\"x\"}", "trailing comma at line 1 column 30", same,
     "trailing comma at line 1 column 30", "trailing comma at line 1 column 30"},
    {"{\"command\":\"nope\",\"a\":1}",
     "unknown variant `nope`, expected one of `ping`, `set`, `wrap`, `apply_notes` at line 1 column 17", same,
     "unknown variant `nope`, expected one of `ping`, `set`, `wrap`, `apply_notes`",
     "unknown variant `nope`, expected one of `ping`, `set`, `wrap`, `apply_notes`"},
    {"{\"a\":1}", "missing field `command` at line 1 column 7", same, "missing field `command`",
     "missing field `command`"},
    {"{}", "missing field `command` at line 1 column 2", same, "missing field `command`", "missing field `command`"},
    {"{\"command\":\"set\",\"a\":1,\"b\":\"x\",\"c\":2}", "unknown field `c`, expected `a` or `b`", same,
     "unknown field `c`, expected `a` or `b`", "unknown field `c`, expected `a` or `b`"},
    {"{\"command\":\"ping\",\"a\":1}", "ok", same, "ok", "ok"},
};
TEST(JsonVariant, InternallyTagged) { check<Cmd>(cmd_rows); }

// Adjacently tagged: members in either order, content held when it comes
// first, unit kinds take no content or null.
constexpr Row change_rows[] = {
    {"{\"kind\":\"put\",\"qso\":{\"a\":1,\"b\":\"x\"}}", "ok", same, "ok", "ok"},
    {"{\"qso\":{\"a\":1,\"b\":\"x\"},\"kind\":\"put\"}", "ok", same, "ok", "ok"},
    {"{\"kind\":\"delete\"}", "ok", same, "ok", "ok"},
    {"{\"kind\":\"delete\",\"qso\":null}", "ok", same, "ok", "ok"},
    {"{\"kind\":\"delete\",\"qso\":{}}", "invalid type: map, expected unit variant Change::Delete at line 1 column 25",
     same, "invalid type: map, expected unit variant Change::Delete",
     "invalid type: map, expected unit variant Change::Delete"},
    {"{\"kind\":\"delete\",\"qso\":{\"a\":1}}",
     "invalid type: map, expected unit variant Change::Delete at line 1 column 24", same,
     "invalid type: map, expected unit variant Change::Delete",
     "invalid type: map, expected unit variant Change::Delete"},
    {"{\"kind\":\"delete\",\"qso\":[1]}",
     "invalid type: sequence, expected unit variant Change::Delete at line 1 column 24", same,
     "invalid type: sequence, expected unit variant Change::Delete",
     "invalid type: sequence, expected unit variant Change::Delete"},
    {"{\"kind\":\"delete\",\"qso\":5}",
     "invalid type: integer `5`, expected unit variant Change::Delete at line 1 column 24", same,
     "invalid type: integer `5`, expected unit variant Change::Delete",
     "invalid type: integer `5`, expected unit variant Change::Delete"},
    {"{\"kind\":1}", "invalid type: integer `1`, expected variant identifier at line 1 column 9", same, "ok",
     "invalid type: integer `1`, expected variant identifier"},
    {"{\"kind\":\"put\"}", "missing field `qso` at line 1 column 14", same, "missing field `qso`",
     "missing field `qso`"},
    {"{\"qso\":1}", "missing field `kind` at line 1 column 9", same, "missing field `kind`", "missing field `kind`"},
    {"{}", "missing field `kind` at line 1 column 2", same, "missing field `kind`", "missing field `kind`"},
    {"{\"kind\":\"put\",\"kind\":\"put\"}", "duplicate field `kind` at line 1 column 20", same,
     "duplicate field `kind`", "missing field `qso`"},
    {"{\"qso\":1,\"qso\":2}", "duplicate field `qso` at line 1 column 14", same, "duplicate field `qso`",
     "missing field `kind`"},
    {"{\"kind\":\"put\",\"qso\":{\"a\":1,\"b\":\"x\"},\"kind\":\"x\"}", "duplicate field `kind` at line 1 column 42",
     same, "duplicate field `kind`", "unknown variant `x`, expected one of `put`, `delete`, `purge`"},
    {"{\"kind\":\"put\",\"qso\":{\"a\":1,\"b\":\"x\"},\"qso\":\"x\"}", "duplicate field `qso` at line 1 column 41",
     same, "duplicate field `qso`", "invalid type: string \"x\", expected struct Inner"},
    {"{\"kind\":\"put\",\"qso\":{\"a\":1,\"b\":\"x\"},\"z\":1}", "ok", same, "ok", "ok"},
    {"{\"z\":1}", "missing field `kind` at line 1 column 7", same, "missing field `kind`", "missing field `kind`"},
    {"{\"kind\":\"nope\"}", "unknown variant `nope`, expected one of `put`, `delete`, `purge` at line 1 column 14",
     same, "unknown variant `nope`, expected one of `put`, `delete`, `purge`",
     "unknown variant `nope`, expected one of `put`, `delete`, `purge`"},
    {"{\"qso\":{\"a\":\"x\"},\"kind\":\"put\"}", "invalid type: string \"x\", expected u32 at line 1 column 30", same,
     "invalid type: string \"x\", expected u32", "invalid type: string \"x\", expected u32"},
    {"{\"kind\":\"put\",\"qso\":{\"a\":\"x\"}}", "invalid type: string \"x\", expected u32 at line 1 column 28", same,
     "invalid type: string \"x\", expected u32", "invalid type: string \"x\", expected u32"},
    {"[\"put\",{\"a\":1,\"b\":\"x\"}]", "ok", same, "ok", "ok"},
    {"[\"delete\",null]", "ok", same, "ok", "ok"},
    {"[\"delete\"]", "invalid length 1, expected adjacently tagged enum Change at line 1 column 10", same,
     "invalid length 1, expected adjacently tagged enum Change",
     "invalid length 1, expected adjacently tagged enum Change"},
    {"[]", "invalid length 0, expected adjacently tagged enum Change at line 1 column 2", same,
     "invalid length 0, expected adjacently tagged enum Change",
     "invalid length 0, expected adjacently tagged enum Change"},
    {"[1,{\"a\":1,\"b\":\"x\"}]", "invalid type: integer `1`, expected variant identifier at line 1 column 2", same,
     "invalid type: map, expected unit variant Change::Delete",
     "invalid type: integer `1`, expected variant identifier"},
    {"[3,[]]", "invalid type: integer `3`, expected variant identifier at line 1 column 2", same,
     "invalid value: integer `3`, expected variant index 0 <= i < 3",
     "invalid type: integer `3`, expected variant identifier"},
    {"[7,null]", "invalid type: integer `7`, expected variant identifier at line 1 column 2", same,
     "invalid value: integer `7`, expected variant index 0 <= i < 3",
     "invalid type: integer `7`, expected variant identifier"},
    {"[\"put\",{\"a\":1,\"b\":\"x\"},1]", "trailing characters at line 1 column 24", same,
     "invalid length 3, expected 2 elements in sequence", "invalid length 3, expected fewer elements in array"},
    {"5", "invalid type: integer `5`, expected adjacently tagged enum Change at line 1 column 1", same,
     "invalid type: integer `5`, expected adjacently tagged enum Change",
     "invalid type: integer `5`, expected adjacently tagged enum Change"},
    {"null", "invalid type: null, expected adjacently tagged enum Change at line 1 column 4", same,
     "invalid type: unit value, expected adjacently tagged enum Change",
     "invalid type: null, expected adjacently tagged enum Change"},
    {"\"put\"", "invalid type: string \"put\", expected adjacently tagged enum Change at line 1 column 5", same,
     "invalid type: string \"put\", expected adjacently tagged enum Change",
     "invalid type: string \"put\", expected adjacently tagged enum Change"},
    {"{\"kind\":\"purge\",\"qso\":1}",
     "invalid type: integer `1`, expected unit variant Change::Purge at line 1 column 23", same,
     "invalid type: integer `1`, expected unit variant Change::Purge",
     "invalid type: integer `1`, expected unit variant Change::Purge"},
    {"{\"kind\":\"put\",\"qso\":null}", "invalid type: null, expected struct Inner at line 1 column 24", same,
     "invalid type: unit value, expected struct Inner", "invalid type: null, expected struct Inner"},
    {"{\"qso\":null,\"kind\":\"put\"}", "invalid type: null, expected struct Inner at line 1 column 25", same,
     "invalid type: unit value, expected struct Inner", "invalid type: null, expected struct Inner"},
    {"{\"qso\":{\"a\":1,\"b\":\"x\"}}", "missing field `kind` at line 1 column 23", same, "missing field `kind`",
     "missing field `kind`"},
    {"{\"kind\":{\"put\":null},\"qso\":{\"a\":1,\"b\":\"x\"}}", "ok", same, "ok", "ok"},
    {"{\"kind\":{\"put\":{}},\"qso\":{\"a\":1,\"b\":\"x\"}}", "invalid type: map, expected unit at line 1 column 15",
     same, "ok", "invalid type: map, expected unit"},
};
TEST(JsonVariant, AdjacentlyTagged) { check<Change>(change_rows); }

// Adjacent content given by wrappers of one member, no record form needed.
struct Put {
    Inner qso;
};
constexpr auto json_transparent(type_t<Put>) { return transparent(&Put::qso); }
struct Erase {
    std::vector<std::string> ids;
};
constexpr auto json_transparent(type_t<Erase>) { return transparent(&Erase::ids); }
using Edit = std::variant<Put, Delete, Erase>;
constexpr auto json_variants(type_t<Edit>) {
    return adjacently_tagged<Edit>("Edit", "kind", "qso", kind<Put>("put"), unit_kind<Delete>("delete"),
                                   kind<Erase>("erase"));
}

TEST(JsonVariant, WrappersCarryTheirMembersForm) {
    const Edit e = from_text<Edit>(R"({"qso":["a","b"],"kind":"erase"})");
    ASSERT_EQ(e.index(), 2u);
    EXPECT_EQ(std::get<2>(e).ids.size(), 2u);
    EXPECT_EQ(to_compact(e), R"({"kind":"erase","qso":["a","b"]})");
    EXPECT_EQ(to_compact(Edit{Put{{1, "x"}}}), R"({"kind":"put","qso":{"a":1,"b":"x"}})");
    EXPECT_EQ(outcome<Edit>(Source::text, R"({"kind":"put","qso":[1]})"),
              "invalid length 1, expected struct Inner with 2 elements at line 1 column 23");
    // Another key is refused unless the variant skips unknown keys.
    EXPECT_EQ(outcome<Edit>(Source::value, R"({"kind":"delete","z":1})"),
              "unknown field `z`, expected `kind` or `qso`");
}

TEST(JsonVariant, WritesTagThenContent) {
    EXPECT_EQ(to_compact(Cmd{Set{1, "x"}}), R"({"command":"set","a":1,"b":"x"})");
    EXPECT_EQ(to_compact(Cmd{Ping{}}), R"({"command":"ping"})");
    EXPECT_EQ(to_compact(Change{Inner{1, "x"}}), R"({"kind":"put","qso":{"a":1,"b":"x"}})");
    EXPECT_EQ(to_compact(Change{std::in_place_index<2>}), R"({"kind":"purge"})");
    EXPECT_EQ(kind_name(Change{std::in_place_index<1>}), "delete");
    // Kinds sharing a type are told apart by position.
    EXPECT_EQ(from_text<Change>(R"({"kind":"purge"})").index(), 2u);
    EXPECT_EQ(write_sorted(to_value(Cmd{Set{1, "x"}})), R"({"a":1,"b":"x","command":"set"})");
}

}  // namespace
}  // namespace korvale::json

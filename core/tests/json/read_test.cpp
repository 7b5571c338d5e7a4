// Reading records from the four sources. Each row is an input and the exact
// outcome of the text, byte, buffered and parsed-value readers ("ok" or the
// error text with its position); "same" means the byte reader agrees with
// the text reader. The rows are the contract of the reading rules' texts.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/flat_map.hpp"
#include "reading.hpp"
#include "shapes.hpp"

namespace korvale::json {
namespace {

using namespace shapes;
using namespace testing;

// Field rules and syntax inside a record: unknown, duplicate and missing fields, the array form, each found-value text.
constexpr Row inner_rows[] = {
    {"{\"a\":1,\"b\":\"x\"}", "ok", same, "ok", "ok"},
    {"[1,\"x\"]", "ok", same, "ok", "ok"},
    {"{\"a\":1}", "missing field `b` at line 1 column 7", same, "missing field `b`", "missing field `b`"},
    {"{\"b\":\"x\",\"a\":1,\"a\":2}", "duplicate field `a` at line 1 column 18", same, "duplicate field `a`", "ok"},
    {"{\"a\":1,\"b\":\"x\",\"c\":3}", "unknown field `c`, expected `a` or `b` at line 1 column 18", same,
     "unknown field `c`, expected `a` or `b`", "unknown field `c`, expected `a` or `b`"},
    {"[1]", "invalid length 1, expected struct Inner with 2 elements at line 1 column 3", same,
     "invalid length 1, expected struct Inner with 2 elements",
     "invalid length 1, expected struct Inner with 2 elements"},
    {"[1,\"x\",3]", "trailing characters at line 1 column 8", same, "invalid length 3, expected 2 elements in sequence",
     "invalid length 3, expected fewer elements in array"},
    {"{\"a\":-1,\"b\":\"x\"}", "invalid value: integer `-1`, expected u32 at line 1 column 7", same,
     "invalid value: integer `-1`, expected u32", "invalid value: integer `-1`, expected u32"},
    {"{\"a\":4294967296,\"b\":\"x\"}", "invalid value: integer `4294967296`, expected u32 at line 1 column 15", same,
     "invalid value: integer `4294967296`, expected u32", "invalid value: integer `4294967296`, expected u32"},
    {"{\"a\":1.0,\"b\":\"x\"}", "invalid type: floating point `1.0`, expected u32 at line 1 column 8", same,
     "invalid type: floating point `1.0`, expected u32", "invalid type: floating point `1.0`, expected u32"},
    {"{\"a\":\"1\",\"b\":\"x\"}", "invalid type: string \"1\", expected u32 at line 1 column 8", same,
     "invalid type: string \"1\", expected u32", "invalid type: string \"1\", expected u32"},
    {"{\"a\":1,\"b\":null}", "invalid type: null, expected a string at line 1 column 15", same,
     "invalid type: unit value, expected a string", "invalid type: null, expected a string"},
    {"{\"a\":1,\"b\":5}", "invalid type: integer `5`, expected a string at line 1 column 12", same,
     "invalid type: integer `5`, expected a string", "invalid type: integer `5`, expected a string"},
    {"{\"a\":1,\"b\":true}", "invalid type: boolean `true`, expected a string at line 1 column 15", same,
     "invalid type: boolean `true`, expected a string", "invalid type: boolean `true`, expected a string"},
    {"{\"a\":1,\"b\":[]}", "invalid type: sequence, expected a string at line 1 column 11", same,
     "invalid type: sequence, expected a string", "invalid type: sequence, expected a string"},
    {"{\"a\":1,\"b\":{}}", "invalid type: map, expected a string at line 1 column 11", same,
     "invalid type: map, expected a string", "invalid type: map, expected a string"},
    {"5", "invalid type: integer `5`, expected struct Inner at line 1 column 1", same,
     "invalid type: integer `5`, expected struct Inner", "invalid type: integer `5`, expected struct Inner"},
    {"{\"a\":1,\"b\":\"x\",}", "trailing comma at line 1 column 16", same, "trailing comma at line 1 column 16",
     "trailing comma at line 1 column 16"},
    {"[1,\"x\",]", "trailing comma at line 1 column 8", same, "trailing comma at line 1 column 8",
     "trailing comma at line 1 column 8"},
    {"{\"a\" 1}", "expected `:` at line 1 column 6", same, "expected `:` at line 1 column 6",
     "expected `:` at line 1 column 6"},
    {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8", same, "expected `,` or `}` at line 1 column 8",
     "expected `,` or `}` at line 1 column 8"},
    {"{1:2}", "key must be a string at line 1 column 2", same, "key must be a string at line 1 column 2",
     "key must be a string at line 1 column 2"},
    {"{\"a\":1,\"b\":\"x", "EOF while parsing a string at line 1 column 13", same,
     "EOF while parsing a string at line 1 column 13", "EOF while parsing a string at line 1 column 13"},
    {"{\"a\":1,", "EOF while parsing a value at line 1 column 7", same, "EOF while parsing a value at line 1 column 7",
     "EOF while parsing a value at line 1 column 7"},
    {"[1,", "EOF while parsing a value at line 1 column 3", same, "EOF while parsing a value at line 1 column 3",
     "EOF while parsing a value at line 1 column 3"},
    {" { \"a\" : 1 , \"b\" : \"x\" } ", "ok", same, "ok", "ok"},
    {"{\"a\":1,\"b\":\"x\"", "EOF while parsing an object at line 1 column 14", same,
     "EOF while parsing an object at line 1 column 14", "EOF while parsing an object at line 1 column 14"},
    {"{\"a\":1,\"b\":\"x\",", "EOF while parsing a value at line 1 column 15", same,
     "EOF while parsing a value at line 1 column 15", "EOF while parsing a value at line 1 column 15"},
    {"{ \"c\" :1}", "unknown field `c`, expected `a` or `b` at line 1 column 6", same,
     "unknown field `c`, expected `a` or `b`", "unknown field `c`, expected `a` or `b`"},
    {"{\"a\":1,\"a\":2}", "duplicate field `a` at line 1 column 10", same, "duplicate field `a`", "missing field `b`"},
    {"{\"a\":1 , \"b\":\"x\" , \"b\":\"y\"}", "duplicate field `b` at line 1 column 22", same, "duplicate field `b`",
     "ok"},
    {"{\"a\":1,\"b\":\"\\u0041\\n\"}", "ok", same, "ok", "ok"},
    {"{\"a\":1,\"b\":\"\\x\"}", "invalid escape at line 1 column 14", same, "invalid escape at line 1 column 14",
     "invalid escape at line 1 column 14"},
    {"{\"a\":1,\"b\":\"\\ud800\"}", "unexpected end of hex escape at line 1 column 19", same,
     "unexpected end of hex escape at line 1 column 19", "unexpected end of hex escape at line 1 column 19"},
    {"{\"a\":1,\"b\":\"\\udc00\"}", "lone leading surrogate in hex escape at line 1 column 18", same,
     "lone leading surrogate in hex escape at line 1 column 18",
     "lone leading surrogate in hex escape at line 1 column 18"},
    {"{\"a\":1,\"b\":\"\\ud800\\u0041\"}", "lone leading surrogate in hex escape at line 1 column 24", same,
     "lone leading surrogate in hex escape at line 1 column 24",
     "lone leading surrogate in hex escape at line 1 column 24"},
    {"{\"a\":1,\"b\":\"\\ud800x\"}", "unexpected end of hex escape at line 1 column 19", same,
     "unexpected end of hex escape at line 1 column 19", "unexpected end of hex escape at line 1 column 19"},
    {"{\"a\":1,\"b\":\"\\u12\"}", "invalid escape at line 1 column 17", same, "invalid escape at line 1 column 17",
     "invalid escape at line 1 column 17"},
    {"{\"a\":01,\"b\":\"x\"}", "invalid number at line 1 column 7", same, "invalid number at line 1 column 7",
     "invalid number at line 1 column 7"},
    {"{\"a\":-,\"b\":\"x\"}", "invalid number at line 1 column 7", same, "invalid number at line 1 column 7",
     "invalid number at line 1 column 7"},
    {"{\"a\":1.,\"b\":\"x\"}", "invalid number at line 1 column 8", same, "invalid number at line 1 column 8",
     "invalid number at line 1 column 8"},
    {"{\"a\":1e,\"b\":\"x\"}", "invalid number at line 1 column 8", same, "invalid number at line 1 column 8",
     "invalid number at line 1 column 8"},
    {"{\"a\":1e400,\"b\":\"x\"}", "number out of range at line 1 column 10", same,
     "number out of range at line 1 column 10", "number out of range at line 1 column 10"},
    {"{\"a\":-0,\"b\":\"x\"}", "invalid type: floating point `-0.0`, expected u32 at line 1 column 7", same,
     "invalid type: floating point `-0.0`, expected u32", "invalid type: floating point `-0.0`, expected u32"},
    {"{\"a\":1e-400,\"b\":\"x\"}", "invalid type: floating point `0.0`, expected u32 at line 1 column 11", same,
     "invalid type: floating point `0.0`, expected u32", "invalid type: floating point `0.0`, expected u32"},
    {"{\"a\":18446744073709551616,\"b\":\"x\"}",
     "invalid type: floating point `18446744073709552000.0`, expected u32 at line 1 column 25", same,
     "invalid type: floating point `18446744073709552000.0`, expected u32",
     "invalid type: floating point `18446744073709552000.0`, expected u32"},
    {"{\"a\":nul,\"b\":\"x\"}", "expected ident at line 1 column 9", same, "expected ident at line 1 column 9",
     "expected ident at line 1 column 9"},
    {"{\"a\":tru,\"b\":\"x\"}", "expected ident at line 1 column 9", same, "expected ident at line 1 column 9",
     "expected ident at line 1 column 9"},
    {"[]", "invalid length 0, expected struct Inner with 2 elements at line 1 column 2", same,
     "invalid length 0, expected struct Inner with 2 elements",
     "invalid length 0, expected struct Inner with 2 elements"},
    {"{}", "missing field `a` at line 1 column 2", same, "missing field `a`", "missing field `a`"},
    {"nul", "EOF while parsing a value at line 1 column 3", same, "EOF while parsing a value at line 1 column 3",
     "EOF while parsing a value at line 1 column 3"},
    {"[", "EOF while parsing a list at line 1 column 1", same, "EOF while parsing a list at line 1 column 1",
     "EOF while parsing a list at line 1 column 1"},
    {"{", "EOF while parsing an object at line 1 column 1", same, "EOF while parsing an object at line 1 column 1",
     "EOF while parsing an object at line 1 column 1"},
    {"[1,\"x\"", "EOF while parsing a list at line 1 column 6", same, "EOF while parsing a list at line 1 column 6",
     "EOF while parsing a list at line 1 column 6"},
    {"[1 \"x\"]", "expected `,` or `]` at line 1 column 4", same, "expected `,` or `]` at line 1 column 4",
     "expected `,` or `]` at line 1 column 4"},
    {"[\"a\",\"x\"]", "invalid type: string \"a\", expected u32 at line 1 column 4", same,
     "invalid type: string \"a\", expected u32", "invalid type: string \"a\", expected u32"},
    {"{\"\\u0061\":1,\"b\":\"x\"}", "ok", same, "ok", "ok"},
    {"{\"a\":1,\"b\":\"x\"}", "ok", same, "ok", "ok"},
};
// Wrong syntax keeps its position in all four columns, because the buffered and value readers must
// first parse the whole input, while errors found on their parsed tree carry none. Positions are
// the last byte read: in {"a":-1,"b":"x"} the 1 is column 7. A bracket or brace that is only
// looked at is not counted, so b given as [] reports column 11 though the bracket stands at 12.
// For {"a":1,"a":2} the value reader says b is missing, since its object has already folded the
// two a entries into one; the other readers stop at the second key, column 10.
TEST(JsonRead, Inner) { check<Inner>(inner_rows); }

// UUID text forms and the u16 range.
constexpr Row port_rows[] = {
    {"{\"port\":80,\"id\":\"67e55044-10b1-426f-9247-bb680e5fe0c8\"}", "ok", same, "ok", "ok"},
    {"{\"port\":80,\"id\":\"67e5504410b1426f9247bb680e5fe0c8\"}", "ok", same, "ok", "ok"},
    {"{\"port\":80,\"id\":\"{67e55044-10b1-426f-9247-bb680e5fe0c8}\"}", "ok", same, "ok", "ok"},
    {"{\"port\":80,\"id\":\"urn:uuid:67E55044-10B1-426F-9247-BB680E5FE0C8\"}", "ok", same, "ok", "ok"},
    {"{\"port\":80,\"id\":\"67e55044-10b1-426f-9247-bb680e5fe0c\"}",
     "UUID parsing failed: invalid group length in group 4: expected 12, found 11 at line 1 column 53", same,
     "UUID parsing failed: invalid group length in group 4: expected 12, found 11",
     "UUID parsing failed: invalid group length in group 4: expected 12, found 11"},
    {"{\"port\":80,\"id\":\"67e55044-10b1-426f-9247\"}",
     "UUID parsing failed: invalid group count: expected 5, found 4 at line 1 column 41", same,
     "UUID parsing failed: invalid group count: expected 5, found 4",
     "UUID parsing failed: invalid group count: expected 5, found 4"},
    {"{\"port\":80,\"id\":\"67e55044x10b1-426f-9247-bb680e5fe0c8\"}",
     "UUID parsing failed: invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-zA-Z], found `x` at 9 at line 1 column 54",
     same,
     "UUID parsing failed: invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-zA-Z], found `x` at 9",
     "UUID parsing failed: invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-zA-Z], found `x` at 9"},
    {"{\"port\":80,\"id\":\"67e5504-410b1-426f-9247-bb680e5fe0c8\"}",
     "UUID parsing failed: invalid group length in group 0: expected 8, found 7 at line 1 column 54", same,
     "UUID parsing failed: invalid group length in group 0: expected 8, found 7",
     "UUID parsing failed: invalid group length in group 0: expected 8, found 7"},
    {"{\"port\":80,\"id\":\"abc\"}",
     "UUID parsing failed: invalid length: expected length 32 for simple format, found 3 at line 1 column 21", same,
     "UUID parsing failed: invalid length: expected length 32 for simple format, found 3",
     "UUID parsing failed: invalid length: expected length 32 for simple format, found 3"},
    {"{\"port\":80,\"id\":\"\"}",
     "UUID parsing failed: invalid length: expected length 32 for simple format, found 0 at line 1 column 18", same,
     "UUID parsing failed: invalid length: expected length 32 for simple format, found 0",
     "UUID parsing failed: invalid length: expected length 32 for simple format, found 0"},
    {"{\"port\":80,\"id\":5}", "invalid type: integer `5`, expected a formatted UUID string at line 1 column 17", same,
     "invalid type: integer `5`, expected a formatted UUID string",
     "invalid type: integer `5`, expected a formatted UUID string"},
    {"{\"port\":80,\"id\":null}", "invalid type: null, expected a formatted UUID string at line 1 column 20", same,
     "invalid type: unit value, expected a formatted UUID string",
     "invalid type: null, expected a formatted UUID string"},
    {"{\"port\":65535,\"id\":\"67e55044-10b1-426f-9247-bb680e5fe0c8\"}", "ok", same, "ok", "ok"},
    {"{\"port\":65536,\"id\":\"67e55044-10b1-426f-9247-bb680e5fe0c8\"}",
     "invalid value: integer `65536`, expected u16 at line 1 column 13", same,
     "invalid value: integer `65536`, expected u16", "invalid value: integer `65536`, expected u16"},
    {"{\"port\":4532.0,\"id\":\"67e55044-10b1-426f-9247-bb680e5fe0c8\"}",
     "invalid type: floating point `4532.0`, expected u16 at line 1 column 14", same,
     "invalid type: floating point `4532.0`, expected u16", "invalid type: floating point `4532.0`, expected u16"},
    {"{\"port\":-1,\"id\":\"67e55044-10b1-426f-9247-bb680e5fe0c8\"}",
     "invalid value: integer `-1`, expected u16 at line 1 column 10", same, "invalid value: integer `-1`, expected u16",
     "invalid value: integer `-1`, expected u16"},
    {"{\"port\":null,\"id\":\"67e55044-10b1-426f-9247-bb680e5fe0c8\"}",
     "invalid type: null, expected u16 at line 1 column 12", same, "invalid type: unit value, expected u16",
     "invalid type: null, expected u16"},
    {"{\"port\":\"80\",\"id\":\"67e55044-10b1-426f-9247-bb680e5fe0c8\"}",
     "invalid type: string \"80\", expected u16 at line 1 column 12", same, "invalid type: string \"80\", expected u16",
     "invalid type: string \"80\", expected u16"},
    {"{\"id\":\"x\",\"port\":\"80\"}",
     "UUID parsing failed: invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-zA-Z], found `x` at 1 at line 1 column 9",
     same,
     "UUID parsing failed: invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-zA-Z], found `x` at 1",
     "UUID parsing failed: invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-zA-Z], found `x` at 1"},
    {"{\"port\":\"80\",\"id\":\"x\"}", "invalid type: string \"80\", expected u16 at line 1 column 12", same,
     "invalid type: string \"80\", expected u16",
     "UUID parsing failed: invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-zA-Z], found `x` at 1"},
};
// The four accepted rows are the hyphenated, plain 32-digit, braced and urn:uuid: spellings, the
// last in upper case. In the error texts groups count from 0 but characters from 1: in
// 67e55044x10b1 the x is found at 9. A text without hyphens is measured against 32, so abc reports
// 3. The last two rows fix which field fails first when both are bad: text, byte and buffered
// readers follow the input, while the value reader reports id in both, as it would when visiting
// keys in sorted order.
TEST(JsonRead, Port) { check<Port>(port_rows); }

// Defaulted and optional fields in both forms: defaulted fields may run out at the end of the array form, optional ones
// may not.
constexpr Row three_rows[] = {
    {"{\"a\":1}", "ok", same, "ok", "ok"},
    {"{\"a\":1,\"c\":null,\"d\":null}", "ok", same, "ok", "ok"},
    {"[1]", "invalid length 2, expected struct Three with 4 elements at line 1 column 3", same,
     "invalid length 2, expected struct Three with 4 elements",
     "invalid length 2, expected struct Three with 4 elements"},
    {"[1,\"x\"]", "invalid length 2, expected struct Three with 4 elements at line 1 column 7", same,
     "invalid length 2, expected struct Three with 4 elements",
     "invalid length 2, expected struct Three with 4 elements"},
    {"[1,\"x\",null]", "ok", same, "ok", "ok"},
    {"[1,\"x\",2,3]", "ok", same, "ok", "ok"},
    {"[1,\"x\",2,3,4]", "trailing characters at line 1 column 12", same,
     "invalid length 5, expected 4 elements in sequence", "invalid length 5, expected fewer elements in array"},
    {"[]", "invalid length 0, expected struct Three with 4 elements at line 1 column 2", same,
     "invalid length 0, expected struct Three with 4 elements",
     "invalid length 0, expected struct Three with 4 elements"},
    {"{\"b\":\"x\"}", "missing field `a` at line 1 column 9", same, "missing field `a`", "missing field `a`"},
    {"{\"a\":1,\"b\":null}", "invalid type: null, expected a string at line 1 column 15", same,
     "invalid type: unit value, expected a string", "invalid type: null, expected a string"},
    {"{\"a\":1,\"d\":\"x\"}", "invalid type: string \"x\", expected u32 at line 1 column 14", same,
     "invalid type: string \"x\", expected u32", "invalid type: string \"x\", expected u32"},
    {"{\"a\":1,\"e\":1}", "unknown field `e`, expected one of `a`, `b`, `c`, `d` at line 1 column 10", same,
     "unknown field `e`, expected one of `a`, `b`, `c`, `d`", "unknown field `e`, expected one of `a`, `b`, `c`, `d`"},
};
// The length in the error is the index of the field that could not be filled, not the number of
// elements given. For [1] the reader takes a, lets b fall back to its default and stops at c,
// which is index 2, so it reports 2, the same as for [1,"x"]. With [1,"x",null] c is present and d
// may run out. In the object form c may be absent or null, but a default does not make a field
// nullable: b given as null is refused. Only a is required there, so {"b":"x"} fails at the
// closing brace, column 9.
TEST(JsonRead, Three) { check<Three>(three_rows); }

// One field: "element" in the singular, one name in the unknown-field text.
constexpr Row one_rows[] = {
    {"{\"a\":1}", "ok", same, "ok", "ok"},
    {"[1]", "ok", same, "ok", "ok"},
    {"[]", "invalid length 0, expected struct One with 1 element at line 1 column 2", same,
     "invalid length 0, expected struct One with 1 element", "invalid length 0, expected struct One with 1 element"},
    {"[1,2]", "trailing characters at line 1 column 4", same, "invalid length 2, expected 1 element in sequence",
     "invalid length 2, expected fewer elements in array"},
    {"{\"b\":1}", "unknown field `b`, expected `a` at line 1 column 4", same, "unknown field `b`, expected `a`",
     "unknown field `b`, expected `a`"},
    {"{}", "missing field `a` at line 1 column 2", same, "missing field `a`", "missing field `a`"},
};
// An array that is too long shows how the readers differ. For [1,2] the text reader has filled its
// single field and meets the 2 at column 4, so it speaks of trailing characters; the buffered and
// value readers know the element count and name the length 2, each in its own words. An unknown
// key is refused as soon as it is read, at its closing quote in column 4, before its value and
// before a is found missing.
TEST(JsonRead, One) { check<One>(one_rows); }

// No fields at all.
constexpr Row empty_rows[] = {
    {"{}", "ok", same, "ok", "ok"},
    {"[]", "ok", same, "ok", "ok"},
    {"{\"x\":1}", "unknown field `x`, there are no fields at line 1 column 4", same,
     "unknown field `x`, there are no fields", "unknown field `x`, there are no fields"},
    {"[1]", "trailing characters at line 1 column 2", same, "invalid length 1, expected 0 elements in sequence",
     "invalid length 1, expected fewer elements in array"},
    {"null", "invalid type: null, expected struct Empty at line 1 column 4", same,
     "invalid type: unit value, expected struct Empty", "invalid type: null, expected struct Empty"},
};
// With nothing to fill, {} and [] both succeed, yet null does not stand for an empty record and is
// refused at column 4, the end of the word. Strictness still holds: {"x":1} fails on its key, with
// a text of its own because there are no names to list. In [1] the very first element is already
// one too many, so the text reader points at column 2.
TEST(JsonRead, Empty) { check<Empty>(empty_rows); }

// Unknown keys skipped: the discarded value is still checked, with the texts of the skipping grammar.
constexpr Row open_rows[] = {
    {"{\"a\":1,\"x\":{\"y\":[1,2,{\"z\":null}]},\"c\":\"k\"}", "ok", same, "ok", "ok"},
    {"{\"x\":1e400,\"a\":1}", "ok", same, "number out of range at line 1 column 10",
     "number out of range at line 1 column 10"},
    {"{\"x\":[1,],\"a\":1}", "expected value at line 1 column 9", same, "trailing comma at line 1 column 9",
     "trailing comma at line 1 column 9"},
    {"{\"x\":{\"a\":1,},\"a\":1}", "key must be a string at line 1 column 13", same,
     "trailing comma at line 1 column 13", "trailing comma at line 1 column 13"},
    {"{\"x\":{\"a\" 1},\"a\":1}", "expected `:` at line 1 column 11", same, "expected `:` at line 1 column 11",
     "expected `:` at line 1 column 11"},
    {"{\"x\":[1 2],\"a\":1}", "expected `,` or `]` at line 1 column 9", same, "expected `,` or `]` at line 1 column 9",
     "expected `,` or `]` at line 1 column 9"},
    {"{\"x\":{1:2},\"a\":1}", "key must be a string at line 1 column 7", same,
     "key must be a string at line 1 column 7", "key must be a string at line 1 column 7"},
    {"{\"x\":\"\\ud800\",\"a\":1}", "ok", same, "unexpected end of hex escape at line 1 column 13",
     "unexpected end of hex escape at line 1 column 13"},
    {"{\"x\":\"\\q\",\"a\":1}", "invalid escape at line 1 column 8", same, "invalid escape at line 1 column 8",
     "invalid escape at line 1 column 8"},
    {"{\"x\":01,\"a\":1}", "invalid number at line 1 column 7", same, "invalid number at line 1 column 7",
     "invalid number at line 1 column 7"},
    {"{\"x\":1.,\"a\":1}", "invalid number at line 1 column 8", same, "invalid number at line 1 column 8",
     "invalid number at line 1 column 8"},
    {"{\"x\":-,\"a\":1}", "invalid number at line 1 column 7", same, "invalid number at line 1 column 7",
     "invalid number at line 1 column 7"},
    {"{\"x\":[[[", "EOF while parsing a list at line 1 column 8", same, "EOF while parsing a list at line 1 column 8",
     "EOF while parsing a list at line 1 column 8"},
    {"{\"x\":tru,\"a\":1}", "expected ident at line 1 column 9", same, "expected ident at line 1 column 9",
     "expected ident at line 1 column 9"},
    {"{\"x\":\"a\x01\",\"a\":1}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 7",
     same, "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 8",
     "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 8"},
    {"{\"x\":1.", "invalid number at line 1 column 7", same, "EOF while parsing a value at line 1 column 7",
     "EOF while parsing a value at line 1 column 7"},
    {"{\"x\":-", "invalid number at line 1 column 6", same, "EOF while parsing a value at line 1 column 6",
     "EOF while parsing a value at line 1 column 6"},
    {"{\"x\":1,\"x\":2,\"a\":1}", "ok", same, "ok", "ok"},
    {"{\"a\":1,\"a\":2}", "duplicate field `a` at line 1 column 10", same, "duplicate field `a`", "ok"},
    {"{\"a\":1,\"b\":null}", "ok", same, "ok", "ok"},
    {"[1]", "ok", same, "ok", "ok"},
    {"[1,null,\"c\",4]", "trailing characters at line 1 column 13", same,
     "invalid length 4, expected 3 elements in sequence", "invalid length 4, expected fewer elements in array"},
};
TEST(JsonRead, Open) { check<Open>(open_rows); }

// Enumerations by name, alone and in lists.
constexpr Row sides_rows[] = {
    {"{\"s\":\"local\",\"l\":[\"remote\",\"local\"]}", "ok", same, "ok", "ok"},
    {"{\"s\":{\"local\":null},\"l\":[]}", "ok", same, "ok", "ok"},
    {"{\"s\":{\"local\":{}},\"l\":[]}", "invalid type: map, expected unit at line 1 column 14", same, "ok",
     "invalid type: map, expected unit"},
    {"{\"s\":{\"local\":1},\"l\":[]}", "invalid type: integer `1`, expected unit at line 1 column 15", same,
     "invalid type: integer `1`, expected unit", "invalid type: integer `1`, expected unit"},
    {"{\"s\":{\"nope\":null},\"l\":[]}", "unknown variant `nope`, expected `local` or `remote` at line 1 column 12",
     same, "unknown variant `nope`, expected `local` or `remote`",
     "unknown variant `nope`, expected `local` or `remote`"},
    {"{\"s\":{},\"l\":[]}", "expected value at line 1 column 7", same,
     "invalid value: map, expected map with a single key", "invalid value: map, expected map with a single key"},
    {"{\"s\":{\"local\":null,\"remote\":null},\"l\":[]}", "expected value at line 1 column 18", same,
     "invalid value: map, expected map with a single key", "invalid value: map, expected map with a single key"},
    {"{\"s\":\"Local\",\"l\":[]}", "unknown variant `Local`, expected `local` or `remote` at line 1 column 12", same,
     "unknown variant `Local`, expected `local` or `remote`", "unknown variant `Local`, expected `local` or `remote`"},
    {"{\"s\":\"x\",\"l\":[]}", "unknown variant `x`, expected `local` or `remote` at line 1 column 8", same,
     "unknown variant `x`, expected `local` or `remote`", "unknown variant `x`, expected `local` or `remote`"},
    {"{\"s\":5,\"l\":[]}", "expected value at line 1 column 6", same,
     "invalid type: integer `5`, expected string or map", "invalid type: integer `5`, expected string or map"},
    {"{\"s\":null,\"l\":[]}", "expected value at line 1 column 6", same,
     "invalid type: unit value, expected string or map", "invalid type: null, expected string or map"},
    {"{\"s\":true,\"l\":[]}", "expected value at line 1 column 6", same,
     "invalid type: boolean `true`, expected string or map", "invalid type: boolean `true`, expected string or map"},
    {"{\"s\":[],\"l\":[]}", "expected value at line 1 column 6", same, "invalid type: sequence, expected string or map",
     "invalid type: sequence, expected string or map"},
    {"{\"s\":[\"local\"],\"l\":[]}", "expected value at line 1 column 6", same,
     "invalid type: sequence, expected string or map", "invalid type: sequence, expected string or map"},
    {"{\"s\":{\"local\" null},\"l\":[]}", "expected `:` at line 1 column 15", same, "expected `:` at line 1 column 15",
     "expected `:` at line 1 column 15"},
    {"{\"s\":{\"local\":null,},\"l\":[]}", "expected value at line 1 column 18", same,
     "trailing comma at line 1 column 20", "trailing comma at line 1 column 20"},
    {"{\"s\":{5:null},\"l\":[]}", "invalid type: integer `5`, expected variant identifier at line 1 column 7", same,
     "key must be a string at line 1 column 7", "key must be a string at line 1 column 7"},
    {"{\"s\":\"local\",\"l\":null}", "invalid type: null, expected a sequence at line 1 column 21", same,
     "invalid type: unit value, expected a sequence", "invalid type: null, expected a sequence"},
    {"{\"s\":\"local\",\"l\":\"local\"}", "invalid type: string \"local\", expected a sequence at line 1 column 24",
     same, "invalid type: string \"local\", expected a sequence",
     "invalid type: string \"local\", expected a sequence"},
    {"{\"s\":\"local\",\"l\":[\"local\",3]}", "expected value at line 1 column 27", same,
     "invalid type: integer `3`, expected string or map", "invalid type: integer `3`, expected string or map"},
    {"{\"s\":\"local\",\"l\":{}}", "invalid type: map, expected a sequence at line 1 column 17", same,
     "invalid type: map, expected a sequence", "invalid type: map, expected a sequence"},
};
// A variant is written as its name or as an object with that name as the single key and null as
// the value. The text and byte readers look for one of these shapes and otherwise say only
// expected value: 5, null, true and [] all fail that way at column 6, where the tree readers name
// the type found. After the first null they want the closing brace, so a second key and a trailing
// comma both fail at column 18. An empty object in place of the null passes the buffered reader
// alone. Names are case-sensitive, so Local is unknown.
TEST(JsonRead, Sides) { check<Sides>(sides_rows); }

// Integer widths and the number classification: only a plain integer within 64 bits is an integer.
constexpr Row nums_rows[] = {
    {"{\"u\":18446744073709551615,\"i\":-9223372036854775808,\"f\":1}", "ok", same, "ok", "ok"},
    {"{\"u\":18446744073709551616,\"i\":0,\"f\":1}",
     "invalid type: floating point `18446744073709552000.0`, expected u64 at line 1 column 25", same,
     "invalid type: floating point `18446744073709552000.0`, expected u64",
     "invalid type: floating point `18446744073709552000.0`, expected u64"},
    {"{\"u\":0,\"i\":9223372036854775807,\"f\":1}", "ok", same, "ok", "ok"},
    {"{\"u\":0,\"i\":9223372036854775808,\"f\":1}",
     "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 30", same,
     "invalid value: integer `9223372036854775808`, expected i64",
     "invalid value: integer `9223372036854775808`, expected i64"},
    {"{\"u\":0,\"i\":-9223372036854775809,\"f\":1}",
     "invalid type: floating point `-9223372036854776000.0`, expected i64 at line 1 column 31", same,
     "invalid type: floating point `-9223372036854776000.0`, expected i64",
     "invalid type: floating point `-9223372036854776000.0`, expected i64"},
    {"{\"u\":-1,\"i\":0,\"f\":1}", "invalid value: integer `-1`, expected u64 at line 1 column 7", same,
     "invalid value: integer `-1`, expected u64", "invalid value: integer `-1`, expected u64"},
    {"{\"u\":1e3,\"i\":0,\"f\":1}", "invalid type: floating point `1000.0`, expected u64 at line 1 column 8", same,
     "invalid type: floating point `1000.0`, expected u64", "invalid type: floating point `1000.0`, expected u64"},
    {"{\"u\":0,\"i\":0,\"f\":1.5e300}", "ok", same, "ok", "ok"},
    {"{\"u\":0,\"i\":0,\"f\":1e400}", "number out of range at line 1 column 22", same,
     "number out of range at line 1 column 22", "number out of range at line 1 column 22"},
    {"{\"u\":0,\"i\":0,\"f\":\"1\"}", "invalid type: string \"1\", expected f64 at line 1 column 20", same,
     "invalid type: string \"1\", expected f64", "invalid type: string \"1\", expected f64"},
    {"{\"u\":0,\"i\":0,\"f\":null}", "invalid type: null, expected f64 at line 1 column 21", same,
     "invalid type: unit value, expected f64", "invalid type: null, expected f64"},
    {"{\"u\":0,\"i\":0,\"f\":1,\"u8_\":255}", "ok", same, "ok", "ok"},
    {"{\"u\":0,\"i\":0,\"f\":1,\"u8_\":256}", "invalid value: integer `256`, expected u8 at line 1 column 28", same,
     "invalid value: integer `256`, expected u8", "invalid value: integer `256`, expected u8"},
    {"{\"u\":0,\"i\":0,\"f\":1,\"u8_\":-1}", "invalid value: integer `-1`, expected u8 at line 1 column 27", same,
     "invalid value: integer `-1`, expected u8", "invalid value: integer `-1`, expected u8"},
    {"{\"u\":0,\"i\":0,\"f\":1,\"i16_\":-32769}", "invalid value: integer `-32769`, expected i16 at line 1 column 32",
     same, "invalid value: integer `-32769`, expected i16", "invalid value: integer `-32769`, expected i16"},
    {"{\"u\":0,\"i\":0,\"f\":1,\"i16_\":32768}", "invalid value: integer `32768`, expected i16 at line 1 column 31",
     same, "invalid value: integer `32768`, expected i16", "invalid value: integer `32768`, expected i16"},
    {"{\"u\":0,\"i\":0,\"f\":1,\"u32_\":4294967296}",
     "invalid value: integer `4294967296`, expected u32 at line 1 column 36", same,
     "invalid value: integer `4294967296`, expected u32", "invalid value: integer `4294967296`, expected u32"},
    {"{\"u\":0,\"i\":0,\"f\":1,\"u32_\":2.5}", "invalid type: floating point `2.5`, expected u32 at line 1 column 29",
     same, "invalid type: floating point `2.5`, expected u32", "invalid type: floating point `2.5`, expected u32"},
    {"{\"u\":0,\"i\":0,\"f\":1,\"u32_\":1E2}", "invalid type: floating point `100.0`, expected u32 at line 1 column 29",
     same, "invalid type: floating point `100.0`, expected u32", "invalid type: floating point `100.0`, expected u32"},
    {"{\"u\":0,\"i\":0,\"f\":1,\"u32_\":0.0000001}",
     "invalid type: floating point `0.0000001`, expected u32 at line 1 column 35", same,
     "invalid type: floating point `0.0000001`, expected u32",
     "invalid type: floating point `0.0000001`, expected u32"},
    {"{\"u\":0,\"i\":0,\"f\":1,\"u32_\":1e21}",
     "invalid type: floating point `1000000000000000000000.0`, expected u32 at line 1 column 30", same,
     "invalid type: floating point `1000000000000000000000.0`, expected u32",
     "invalid type: floating point `1000000000000000000000.0`, expected u32"},
    {"{\"u\":0,\"i\":0,\"f\":1,\"u32_\":-0.0}", "invalid type: floating point `-0.0`, expected u32 at line 1 column 30",
     same, "invalid type: floating point `-0.0`, expected u32", "invalid type: floating point `-0.0`, expected u32"},
    {"{\"u\":0,\"i\":0,\"f\":1,\"u32_\":123456789.125}",
     "invalid type: floating point `123456789.125`, expected u32 at line 1 column 39", same,
     "invalid type: floating point `123456789.125`, expected u32",
     "invalid type: floating point `123456789.125`, expected u32"},
};
// Class comes before range, and the error text shows which check failed. 9223372036854775808 still
// fits 64 unsigned bits, so for i64 it is an integer with an invalid value; 18446744073709551616
// and -9223372036854775809 fit no 64-bit type, become floating point and fail as an invalid type.
// Any fraction or exponent also makes a number floating, so 1e3 is refused for u64 although it is
// whole. The f64 field takes the integer 1, but not null or 1e400. Floats are described without an
// exponent: 1e21 is printed with all its zeros and a final .0.
TEST(JsonRead, Nums) { check<Nums>(nums_rows); }

// Lists of strings: escapes, null refused.
constexpr Row strs_rows[] = {
    {"[\"a\",\"b\"]", "ok", same, "ok", "ok"},
    {"[]", "ok", same, "ok", "ok"},
    {"null", "invalid type: null, expected a sequence at line 1 column 4", same,
     "invalid type: unit value, expected a sequence", "invalid type: null, expected a sequence"},
    {"\"a\"", "invalid type: string \"a\", expected a sequence at line 1 column 3", same,
     "invalid type: string \"a\", expected a sequence", "invalid type: string \"a\", expected a sequence"},
    {"[\"a\",1]", "invalid type: integer `1`, expected a string at line 1 column 6", same,
     "invalid type: integer `1`, expected a string", "invalid type: integer `1`, expected a string"},
    {"[\"a\",null]", "invalid type: null, expected a string at line 1 column 9", same,
     "invalid type: unit value, expected a string", "invalid type: null, expected a string"},
    {"[\"a\"", "EOF while parsing a list at line 1 column 4", same, "EOF while parsing a list at line 1 column 4",
     "EOF while parsing a list at line 1 column 4"},
    {"[\"a\",]", "trailing comma at line 1 column 6", same, "trailing comma at line 1 column 6",
     "trailing comma at line 1 column 6"},
    {"[\"a\" \"b\"]", "expected `,` or `]` at line 1 column 6", same, "expected `,` or `]` at line 1 column 6",
     "expected `,` or `]` at line 1 column 6"},
    {"[\"\\u00e9\\ud83d\\ude00\"]", "ok", same, "ok", "ok"},
    {"[\"tab\x09"
     "x\"]",
     "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 6", same,
     "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 6",
     "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 6"},
    {"[\"nl\\nx\\\"q\\\\\"]", "ok", same, "ok", "ok"},
    {"{}", "invalid type: map, expected a sequence at line 1 column 0", same, "invalid type: map, expected a sequence",
     "invalid type: map, expected a sequence"},
};
TEST(JsonRead, Strs) { check<std::vector<std::string>>(strs_rows); }

// Where a string's plain run ends (its quote, an escape, a control
// character) at every place within and across the eight bytes the reader
// looks at together, after ASCII and after bytes of multi-byte characters:
// the value read and the error's place are those of the byte it stands at.
TEST(JsonRead, StringsEndWhereverTheirRunEnds) {
    // Units of one, two and four bytes in UTF-8. The longer ones fill the run with bytes of 0x80
    // and above, so a scan that mistakes such a byte for a quote, a backslash or a control
    // character, for instance by comparing it as signed, fails here.
    for (const std::string_view unit : {"a", "\xc3\xa9", "\xf0\x9f\x98\x80"}) {
        // From 0, the empty string, up to 19, which is more than two groups of eight bytes, so the
        // end falls at each offset within a group and also past a group's edge.
        for (std::size_t n = 0; n < 20; ++n) {
            // Whole units only, so the run can grow past n and never ends inside a character: for
            // n = 5 it is 5 bytes of a, 6 of the two-byte unit and 8 of the four-byte one.
            // Expected columns must therefore come from run.size(), not from n.
            std::string run;
            while (run.size() < n) run += unit;
            // The checks below are the same for all lengths, so a failure would not tell which run
            // broke it. The trace lasts to the end of this pass of the loop and covers both
            // sources.
            SCOPED_TRACE(::testing::Message() << run.size() << " bytes of " << unit);
            // The two readers that go straight over the input and give positions. They must agree
            // on the value as well as on the column, so the expectations are shared between them.
            for (const Source src : {Source::text, Source::bytes}) {
                // For input that has to succeed. An error is not caught here: it leaves the lambda
                // as an exception and fails the test, unlike outcome, which turns it into text to
                // compare. The input is a complete JSON text, its outer quotes included.
                const auto read = [&](const std::string& input) {
                    // Whatever is not Source::text goes to the byte reader, so a further source
                    // added to the loop above would be read as bytes without notice unless this
                    // choice is extended too.
                    return src == Source::text ? from_text<std::string>(input) : from_bytes<std::string>(input);
                };
                // The run ends at the closing quote. A scan that stops early loses bytes and one
                // that runs on takes in the quote or fails; for n = 0 the quote follows at once
                // and the result is the empty string.
                EXPECT_EQ(read("\"" + run + "\""), run);
                // The run ends at an escape, after which a plain run begins anew at another
                // offset. For a run of one a the input is "a\na\"" and the value is a, newline, a,
                // quote: four characters. The escaped quote directly before the real one checks
                // that the first does not close the string.
                EXPECT_EQ(read("\"" + run + "\\n" + run + "\\\"\""), run + "\n" + run + "\"");
                // 0x1f is the highest control character JSON forbids in a string, one below the
                // space, so it tests the edge of the range. The opening quote is column 1 and the
                // run fills columns 2 to size + 1, which puts the offending byte at size + 2:
                // column 10 for a run of 8. Columns count bytes, so four two-byte characters give
                // 10 as well. The run after it must not move the reported place.
                EXPECT_EQ(outcome<std::string>(src, "\"" + run + "\x1f" + run + "\""),
                          "control character (\\u0000-\\u001F) found while parsing a string at line 1 column " +
                              std::to_string(run.size() + 2));
                // Without a closing quote the position is the last byte there is: the quote plus
                // the run, so column 1 for an empty run and 21 for one of 20 bytes. A reader that
                // looks at eight bytes together must neither count nor use bytes past the end of
                // the input.
                EXPECT_EQ(outcome<std::string>(src, "\"" + run),
                          "EOF while parsing a string at line 1 column " + std::to_string(run.size() + 1));
            }
        }
    }
}

// A found string is described with the named escapes, \u{hex} for what would
// not show (controls, format characters, separators other than the ASCII
// space, private use, unassigned, grapheme extenders), the rest as given.
TEST(JsonRead, DescribedStrings) {
    // Most rows are raw literals, so that the backslashes reach the reader as JSON escapes and the
    // expected text can be read as printed. The row with accented and emoji characters is an
    // ordinary literal because it spells out the UTF-8 bytes themselves, which must come back
    // unchanged.
    const struct {
        const char* input;
        const char* described;
    } cases[] = {
        {R"("q\"\\/ x")", R"(string "q\"\\/ x")"},
        {R"("\n\r\t\b\f")", R"(string "\n\r\t\u{8}\u{c}")"},
        {R"("\u0000\u0001\u001f\u007f")", R"(string "\0\u{1}\u{1f}\u{7f}")"},
        {"\"caf\xc3\xa9 \xf0\x9f\x98\x80\"", "string \"caf\xc3\xa9 \xf0\x9f\x98\x80\""},
        {R"("\u00a0\u3000\u2028\u2029")", R"(string "\u{a0}\u{3000}\u{2028}\u{2029}")"},
        {R"("\u200b\ufeff\u00ad")", R"(string "\u{200b}\u{feff}\u{ad}")"},
        {R"("\ue000\u0378")", R"(string "\u{e000}\u{378}")"},
        {R"("e\u0301")", R"(string "e\u{301}")"},
    };
    // Each string is described once from the parsed tree and once straight from the text, since
    // both paths must escape alike.
    for (const auto& c : cases) {
        const std::string expected = std::string("invalid type: ") + c.described + ", expected u32";
        // The value reader adds no position to this error, so the whole text can be compared. The
        // input is printed on failure, as the rows have no names.
        EXPECT_EQ(outcome<std::uint32_t>(Source::value, c.input), expected) << c.input;
        // The text reader appends the line and column, and the column changes with the length of
        // the input, so only the leading part is compared here; the row tables check positions.
        // Taking substr from 0 is fine for a shorter outcome too: an "ok" stays "ok" and simply
        // differs.
        EXPECT_EQ(outcome<std::uint32_t>(Source::text, c.input).substr(0, expected.size()), expected) << c.input;
    }
}

// String maps: a later duplicate replaces the earlier.
constexpr Row smap_rows[] = {
    {"{\"a\":1,\"b\":2}", "ok", same, "ok", "ok"},
    {"{\"b\":1,\"a\":2,\"b\":3}", "ok", same, "ok", "ok"},
    {"{}", "ok", same, "ok", "ok"},
    {"[]", "invalid type: sequence, expected a map at line 1 column 0", same, "invalid type: sequence, expected a map",
     "invalid type: sequence, expected a map"},
    {"null", "invalid type: null, expected a map at line 1 column 4", same, "invalid type: unit value, expected a map",
     "invalid type: null, expected a map"},
    {"{\"a\":\"1\"}", "invalid type: string \"1\", expected u32 at line 1 column 8", same,
     "invalid type: string \"1\", expected u32", "invalid type: string \"1\", expected u32"},
    {"{\"a\":-1}", "invalid value: integer `-1`, expected u32 at line 1 column 7", same,
     "invalid value: integer `-1`, expected u32", "invalid value: integer `-1`, expected u32"},
    {"{\"a\":1,}", "trailing comma at line 1 column 8", same, "trailing comma at line 1 column 8",
     "trailing comma at line 1 column 8"},
};
// Unlike a record, a map takes any key, so there are no unknown or missing fields, {} is valid,
// and {"b":1,"a":2,"b":3} is accepted by all four readers instead of failing as a duplicate.
// Values still follow the u32 rules, and the error stands at the end of the value: "1" in
// {"a":"1"} closes at column 8. A wrong bracket is refused unread, at column 0, while null is read
// through and gives column 4.
TEST(JsonRead, Smap) { check<std::map<std::string, std::uint32_t>>(smap_rows); }

// A flat map of texts (a contact's fields) is read through room its thread
// keeps: a later duplicate still replaces the earlier, keys come out in
// order, and nothing of a read that failed reaches the next one.
TEST(JsonRead, FlatMapsOfTextsKeepNothingOfAnEarlierRead) {
    using Texts = FlatMap<std::string, std::string>;
    // Turns the map into plain pairs to compare with a written-out list. The strings are copied,
    // so the result may outlive the map passed in, which in the calls below is a temporary.
    const auto entries = [](const Texts& m) {
        // Copies in the map's own iteration order without sorting, so keys that come out in the
        // wrong order make the comparison fail instead of being hidden.
        return std::vector<std::pair<std::string, std::string>>(m.begin(), m.end());
    };
    using Entries = std::vector<std::pair<std::string, std::string>>;
    // The keys arrive as b, a, b, so one input checks both the sorting and the replacement: b must
    // hold 3, from its second place, and come after a. It is also the first read to fill the room
    // that the later reads use again.
    EXPECT_EQ(entries(from_text<Texts>(R"({"b":"1","a":"2","b":"3"})")), (Entries{{"a", "2"}, {"b", "3"}}));
    // Fails only after x has been read, at the 2 in column 14, so the read is given up with an
    // entry already taken in. That is the state the next read must not see.
    EXPECT_EQ(outcome<Texts>(Source::text, R"({"x":"1","y":2})"),
              "invalid type: integer `2`, expected a string at line 1 column 14");
    // Has to stay directly after the failing read, on the same thread. If x were left over there
    // would be two entries here, and the comparison with the single z would show it.
    EXPECT_EQ(entries(from_text<Texts>(R"({"z":"9"})")), (Entries{{"z", "9"}}));
    // An empty object adds nothing of its own, so anything in the result could only come from an
    // earlier read, such as the z just before.
    EXPECT_EQ(entries(from_text<Texts>("{}")), Entries{});
    // Three distinct keys after an empty read: the room must still work once it has been used for
    // nothing. The map is kept in a variable this time, so it is looked at after the reading call
    // has ended.
    const Texts read = from_text<Texts>(R"({"a":"1","b":"2","c":"3"})");
    // The count alone is enough to notice a leftover key such as z, which would make it 4, or an
    // entry lost on the way out.
    EXPECT_EQ(read.size(), 3U);
}

}  // namespace
}  // namespace korvale::json

// Field options a record can ask for: custom types, a validation step,
// omission when writing, expected-type names, flattened records, the byte
// reader's UTF-8 check, the nesting budget, paths, and the rules of held
// content.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/encoding.hpp"
#include "reading.hpp"
#include "shapes.hpp"

namespace korvale::json {

// A custom type with its own codec: a 4-byte key written as hex.
struct Key4 {
    Bytes bytes;
    friend bool operator==(const Key4&, const Key4&) = default;
};
// Stands outside the unnamed namespace below because a specialisation must be declared in a
// namespace that encloses its template.
template <>
struct Codec<Key4> {
    using Wire = std::string;
    // Wire names the shape that is read first, so a number never gets this far: it fails with
    // "expected a string". Decode returns only the text of an error; the reader that called it
    // adds the position.
    static std::expected<Key4, std::string> decode(std::string&& s) {
        auto b = hex_decode_exact(s, 4);
        if (!b) return std::unexpected("invalid key: " + b.error());
        return Key4{std::move(*b)};
    }
    static std::string encode(const Key4& k) { return hex_encode(k.bytes); }
};

// A custom type that looks at any shape: a text or a whole number.
struct Loose {
    std::string text;
};
template <>
struct Codec<Loose> {
    using Wire = Value;
    // Wire is Value, so any shape arrives here and a wrong one gets this codec's text instead of
    // the reader's "invalid type".
    static std::expected<Loose, std::string> decode(Value&& v) {
        if (v.is_string()) return Loose{v.as_string()};
        if (v.kind() == Value::Kind::unsigned_integer) return Loose{std::to_string(v.as_u64())};
        return std::unexpected("expected a text or a whole number");
    }
    static Value encode(const Loose& l) { return Value(l.text); }
};

namespace {

using namespace testing;

// A timestamp kept as text, given its codec on the field only.
struct Stamp {
    // Applied through with<Stamp>() to the field "at" alone. That field is a plain std::string, so
    // a Codec specialisation would have touched every string.
    static std::expected<std::string, std::string> decode(std::string&& s) {
        // Only the length and the final Z are checked. The length comes first, so back() is not
        // called on an empty string.
        if (s.size() != 20 || s.back() != 'Z') return std::unexpected("invalid timestamp `" + s + "`");
        return std::move(s);
    }
    static std::string encode(const std::string& s) { return s; }
    using Wire = std::string;
};

struct Entry {
    Key4 key;
    std::string at;
    std::uint64_t offset = 0;
    std::vector<std::string> notes;
    std::optional<std::string> label;
    std::uint32_t low = 0;
    std::uint32_t high = 10;
};
// Runs on the complete entry with defaults filled in: low 11 with high absent compares 11 with 10
// and fails, while equal bounds pass.
std::expected<void, std::string> check_entry(Entry& e) {
    if (e.low > e.high) return std::unexpected("low above high");
    return {};
}
// The order of the fields is the order of writing. A member given as field must be present; a
// defaulted one keeps the value the struct was built with when it is absent, and an optional one
// also takes null.
constexpr auto json_record(type_t<Entry>) {
    // omit_if_empty and omit_if_none act on writing, while expect sets the type name used in
    // errors, so offset reports usize although it is a std::uint64_t.
    return record<Entry>("Entry", field("key", &Entry::key), field("at", &Entry::at).with<Stamp>(),
                         defaulted("offset", &Entry::offset).expect("usize"),
                         defaulted("notes", &Entry::notes).omit_if_empty(),
                         optional("label", &Entry::label).omit_if_none(), defaulted("low", &Entry::low),
                         defaulted("high", &Entry::high))
        .validated(&check_entry);
}

struct Holder {
    Entry entry;
};
constexpr auto json_record(type_t<Holder>) { return record<Holder>("Holder", field("entry", &Holder::entry)); }

TEST(JsonFields, CustomTypesValidationAndOmission) {
    const Entry e = from_text<Entry>(R"({"key":"0A0b0c0d","at":"2024-01-02T03:04:05Z","label":null})");
    EXPECT_EQ(e.key.bytes, (Bytes{10, 11, 12, 13}));
    EXPECT_EQ(e.high, 10u);  // absent: the value the record was built with
    // Empty lists and absent options are left out; codecs write their form.
    EXPECT_EQ(to_compact(e), R"({"key":"0a0b0c0d","at":"2024-01-02T03:04:05Z","offset":0,"low":0,"high":10})");
    Entry f = e;
    f.notes = {"n"};
    f.label = "l";
    EXPECT_EQ(from_text<Entry>(to_compact(f)).label, "l");
    EXPECT_EQ(to_value(f).find("notes")->items().size(), 1u);
}

// Columns count from 1, and a codec's error stands on the last character of its value: in the
// first row the brace and the member name with its colon take 7, the quoted "0a0b" takes 6, which
// gives 13. The last two texts of a row carry no position.
constexpr Row entry_rows[] = {
    // A codec's error stands where its value ended.
    {R"({"key":"0a0b","at":"2024-01-02T03:04:05Z"})", "invalid key: Invalid string length at line 1 column 13", same,
     "invalid key: Invalid string length", "invalid key: Invalid string length"},
    {R"({"key":"0a0b0c0d","at":"yesterday"})", "invalid timestamp `yesterday` at line 1 column 34", same,
     "invalid timestamp `yesterday`", "invalid timestamp `yesterday`"},
    {R"({"key":5,"at":"x"})", "invalid type: integer `5`, expected a string at line 1 column 8", same,
     // The parsed value meets members in byte order: `at` first.
     "invalid type: integer `5`, expected a string", "invalid timestamp `x`"},
    {R"({"key":"0a0b0c0d","at":"2024-01-02T03:04:05Z","offset":-1})",
     "invalid value: integer `-1`, expected usize at line 1 column 57", same,
     "invalid value: integer `-1`, expected usize", "invalid value: integer `-1`, expected usize"},
    // The validation step runs after the record is read; the record that
    // holds it places the error.
    {R"({"key":"0a0b0c0d","at":"2024-01-02T03:04:05Z","low":11})", "low above high", same, "low above high",
     "low above high"},
};
TEST(JsonFields, CustomErrors) { check<Entry>(entry_rows); }

TEST(JsonFields, NestedValidationIsPlacedByTheHolder) {
    // The inner object closes at column 64 and the outer one at 65. The error stands at the outer
    // brace, because the inner record is complete before it is validated and the holder adds the
    // position.
    EXPECT_EQ(outcome<Holder>(Source::text, R"({"entry":{"key":"0a0b0c0d","at":"2024-01-02T03:04:05Z","low":11}} )"),
              "low above high at line 1 column 65");
}

TEST(JsonFields, ByteReaderChecksEveryString) {
    // Columns count bytes, and each error stands on the closing quote, so a string is checked once
    // it is complete. C3 needs a continuation byte, which 28 is not; ED A0 80 would be a
    // surrogate, which UTF-8 forbids; the last row shows that a string with an escape is checked
    // too.
    const struct {
        std::string_view input;
        const char* bytes;
    } cases[] = {
        {"{\"a\":1,\"b\":\"caf\xc3\xa9\"}", "ok"},
        {"{\"a\":1,\"b\":\"\xff\"}", "invalid unicode code point at line 1 column 14"},
        {"{\"a\":1,\"\xc3\x28\":\"x\"}", "invalid unicode code point at line 1 column 11"},
        {"{\"a\":1,\"b\":\"\xed\xa0\x80\"}", "invalid unicode code point at line 1 column 16"},
        {"{\"a\":1,\"b\":\"\\u00e9\xc3\"}", "invalid unicode code point at line 1 column 20"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(outcome<shapes::Inner>(Source::bytes, c.input), c.bytes) << c.input;
        // The text reader takes its input as text already.
        EXPECT_EQ(outcome<shapes::Inner>(Source::text, c.input).find("unicode"), std::string::npos);
    }
    // Skipped members are checked too: the byte reader refuses invalid UTF-8
    // in a string it discards.
    EXPECT_EQ(outcome<shapes::Open>(Source::bytes, "{\"a\":1,\"x\":[\"\xff\"]}"),
              "invalid unicode code point at line 1 column 15");
    EXPECT_EQ(outcome<shapes::Open>(Source::text, "{\"a\":1,\"x\":[\"\xff\"]}"), "ok");
}

// Records nested in records draw on one budget of 127 levels.
std::string nested(int objects) {
    // One object is "{}"; each step puts one list and one object around it. So n objects make 2n -
    // 1 levels: 64 give 127 and 65 give 129.
    std::string s = "{}";
    for (int i = 1; i < objects; ++i) s = R"({"d":[)" + s + "]}";
    return s;
}

TEST(JsonFields, NestingBudgetIsShared) {
    // 64 records in lists are 127 levels; one more breaks the budget.
    EXPECT_EQ(outcome<shapes::Deep>(Source::text, nested(64)), "ok");
    // The 64 wrappers of 6 characters open two levels each, so level 128 is the last of their
    // brackets, at column 64 * 6 = 384.
    EXPECT_EQ(outcome<shapes::Deep>(Source::text, nested(65)), "recursion limit exceeded at line 1 column 384");
    EXPECT_EQ(outcome<shapes::Deep>(Source::value, nested(65)), "recursion limit exceeded at line 1 column 384");
    // Two objects and a list make 3 levels, so 124 brackets reach 127 and 125 break the budget.
    // The text before them has 11 characters, hence column 136.
    const std::string value_127 = R"({"d":[{"v":)" + std::string(124, '[') + std::string(124, ']') + "}]}";
    const std::string value_128 = R"({"d":[{"v":)" + std::string(125, '[') + std::string(125, ']') + "}]}";
    EXPECT_EQ(outcome<shapes::Deep>(Source::text, value_127), "ok");
    EXPECT_EQ(outcome<shapes::Deep>(Source::text, value_128), "recursion limit exceeded at line 1 column 136");
    // A refused key is refused before its value is read, however deep.
    EXPECT_EQ(outcome<shapes::Deep>(Source::text, R"({"x":)" + std::string(200, '[') + std::string(200, ']') + "}"),
              "unknown field `x`, expected `d` or `v` at line 1 column 4");
    EXPECT_EQ(outcome<Value>(Source::text, std::string(127, '[') + std::string(127, ']')), "ok");
    EXPECT_EQ(outcome<Value>(Source::text, std::string(128, '[') + std::string(128, ']')),
              "recursion limit exceeded at line 1 column 128");
}

// Pairs, UUID-keyed maps and single-precision numbers.
struct Misc {
    std::pair<std::uint32_t, std::string> t;
    std::map<Uuid, std::uint32_t> k;
    float g = 0;
};
constexpr auto json_record(type_t<Misc>) {
    return record<Misc>("Misc", field("t", &Misc::t), field("k", &Misc::k), field("g", &Misc::g));
}

// For a third element the readers differ. The text reader is done after two and finds the 2 at
// column 13 where the list should close; the readers of the last two columns know the whole list
// and report its length, each in its own words. A bad map key is placed at its closing quote,
// column 23, before its value is read.
constexpr Row misc_rows[] = {
    {R"({"t":[1],"k":{},"g":1})", "invalid length 1, expected a tuple of size 2 at line 1 column 8", same,
     "invalid length 1, expected a tuple of size 2", "invalid length 1, expected a tuple of size 2"},
    {R"({"t":[1,"x",2],"k":{},"g":1})", "trailing characters at line 1 column 13", same,
     "invalid length 3, expected 2 elements in sequence", "invalid length 3, expected fewer elements in array"},
    {R"({"t":{},"k":{},"g":1})", "invalid type: map, expected a tuple of size 2 at line 1 column 5", same,
     "invalid type: map, expected a tuple of size 2", "invalid type: map, expected a tuple of size 2"},
    {R"({"t":[1,"x"],"k":{"abc":1},"g":1})",
     "UUID parsing failed: invalid length: expected length 32 for simple format, found 3 at line 1 column 23", same,
     "UUID parsing failed: invalid length: expected length 32 for simple format, found 3",
     "UUID parsing failed: invalid length: expected length 32 for simple format, found 3"},
    {R"({"t":[1,"x"],"k":{},"g":"1"})", "invalid type: string \"1\", expected f32 at line 1 column 27", same,
     "invalid type: string \"1\", expected f32", "invalid type: string \"1\", expected f32"},
};
TEST(JsonFields, PairsUuidMapsAndFloats) {
    check<Misc>(misc_rows);
    // Two text forms of one UUID are one key: the later replaces the earlier.
    const auto m = from_text<Misc>(
        R"({"t":[1,"x"],"k":{"67e5504410b1426f9247bb680e5fe0c8":1,"67E55044-10B1-426F-9247-BB680E5FE0C8":2},"g":0.1})");
    ASSERT_EQ(m.k.size(), 1u);
    EXPECT_EQ(m.k.begin()->second, 2u);
    // The key is written in the lower-case hyphenated form whichever form was read. The number
    // must be formatted as a float: widened to double, 0.1f would print as 0.10000000149011612.
    EXPECT_EQ(to_compact(m), R"({"t":[1,"x"],"k":{"67e55044-10b1-426f-9247-bb680e5fe0c8":2},"g":0.1})");
}

TEST(JsonFields, CodecOverAnyValue) {
    EXPECT_EQ(from_text<std::vector<Loose>>(R"(["a",7])")[1].text, "7");
    EXPECT_EQ(to_compact(from_value<std::vector<Loose>>(parse_value(R"([7])"))), R"(["7"])");
    // The codec sees the object only when it has been read whole, so the error stands at its
    // closing brace, column 12.
    EXPECT_EQ(outcome<std::vector<Loose>>(Source::text, R"(["a",{"x":1}])"),
              "expected a text or a whole number at line 1 column 12");
}

// A record whose members stand inside its holder's object.
struct Sourced {
    shapes::Inner profile;
    std::map<std::string, std::string> sources;
};
constexpr auto json_record(type_t<Sourced>) {
    return record<Sourced>("Sourced", field("profile", &Sourced::profile), defaulted("sources", &Sourced::sources))
        .skipping_unknown();
}
struct Cached {
    std::uint32_t version = 0;
    Sourced sourced;
};
// flattened takes no name, since the members of sourced are read from and written to the object of
// Cached itself. Unknown members such as zz pass because Sourced skips them, although Cached does
// not ask for it; Inner still refuses its own unknown c.
constexpr auto json_record(type_t<Cached>) {
    return record<Cached>("Cached", defaulted("version", &Cached::version), flattened(&Cached::sourced));
}

// A repeated member is refused except from a parsed value (last column), where equal names have
// already become one. Null is "unit value" to the buffered source and "null" to the others. A list
// may stand for Inner, as in [1,"x"], but not for Cached, which has a flattened part.
constexpr Row cached_rows[] = {
    {"{\"version\":2,\"profile\":{\"a\":1,\"b\":\"x\"},\"sources\":{\"k\":\"v\"}}", "ok", same, "ok", "ok"},
    {"{\"profile\":{\"a\":1,\"b\":\"x\"}}", "ok", same, "ok", "ok"},
    {"{\"version\":2}", "missing field `profile` at line 1 column 13", same, "missing field `profile`",
     "missing field `profile`"},
    {"{\"version\":2,\"version\":3,\"profile\":{\"a\":1,\"b\":\"x\"}}", "duplicate field `version` at line 1 column 22",
     same, "duplicate field `version`", "ok"},
    {"{\"profile\":{\"a\":1,\"b\":\"x\"},\"profile\":{\"a\":1,\"b\":\"x\"}}",
     "duplicate field `profile` at line 1 column 53", same, "duplicate field `profile`", "ok"},
    {"{\"zz\":1,\"profile\":{\"a\":1,\"b\":\"x\"}}", "ok", same, "ok", "ok"},
    {"{\"profile\":{\"a\":\"x\",\"b\":\"x\"}}", "invalid type: string \"x\", expected u32 at line 1 column 29", same,
     "invalid type: string \"x\", expected u32", "invalid type: string \"x\", expected u32"},
    {"{\"profile\":null}", "invalid type: null, expected struct Inner at line 1 column 16", same,
     "invalid type: unit value, expected struct Inner", "invalid type: null, expected struct Inner"},
    {"{\"profile\":{\"a\":1,\"b\":\"x\"},\"sources\":5}",
     "invalid type: integer `5`, expected a map at line 1 column 39", same, "invalid type: integer `5`, expected a map",
     "invalid type: integer `5`, expected a map"},
    {"{\"version\":-1,\"profile\":{\"a\":1,\"b\":\"x\"}}",
     "invalid value: integer `-1`, expected u32 at line 1 column 13", same, "invalid value: integer `-1`, expected u32",
     "invalid value: integer `-1`, expected u32"},
    {"[2,{\"a\":1,\"b\":\"x\"}]", "invalid type: sequence, expected struct Cached at line 1 column 0", same,
     "invalid type: sequence, expected struct Cached", "invalid type: sequence, expected struct Cached"},
    {"5", "invalid type: integer `5`, expected struct Cached at line 1 column 1", same,
     "invalid type: integer `5`, expected struct Cached", "invalid type: integer `5`, expected struct Cached"},
    {"{\"profile\":{\"a\":1,\"b\":\"x\"} , \"sources\":{\"k\":null}}",
     "invalid type: null, expected a string at line 1 column 50", same, "invalid type: unit value, expected a string",
     "invalid type: null, expected a string"},
    {"{\"profile\":[1,\"x\"]}", "ok", same, "ok", "ok"},
    {"{\"profile\":{\"a\":1,\"b\":\"x\",\"c\":1}}", "unknown field `c`, expected `a` or `b` at line 1 column 33", same,
     "unknown field `c`, expected `a` or `b`", "unknown field `c`, expected `a` or `b`"},
};
TEST(JsonFields, FlattenedRecord) {
    check<Cached>(cached_rows);
    const auto c = from_text<Cached>(R"({"sources":{"k":"v"},"version":2,"x":[],"profile":{"a":1,"b":"x"}})");
    EXPECT_EQ(to_compact(c), R"({"version":2,"profile":{"a":1,"b":"x"},"sources":{"k":"v"}})");
    // A Value keeps members in byte order, so profile comes first here, while to_compact on the
    // record itself writes version first.
    EXPECT_EQ(write_compact(to_value(c)), R"({"profile":{"a":1,"b":"x"},"sources":{"k":"v"},"version":2})");
}

// File-system paths are strings under their own expected text.
struct Place {
    std::filesystem::path where;
};
constexpr auto json_record(type_t<Place>) { return record<Place>("Place", field("where", &Place::where)); }

TEST(JsonFields, PathsAreStrings) {
    EXPECT_EQ(from_text<Place>(R"({"where":"/tmp/a b"})").where, std::filesystem::path("/tmp/a b"));
    // The path is written with one pair of quotes; streaming a std::filesystem::path with << would
    // add a pair of its own.
    EXPECT_EQ(to_compact(Place{"/tmp/x"}), R"({"where":"/tmp/x"})");
    EXPECT_EQ(outcome<Place>(Source::text, R"({"where":5})"),
              "invalid type: integer `5`, expected path string at line 1 column 10");
    EXPECT_EQ(outcome<Place>(Source::value, R"({"where":null})"), "invalid type: null, expected path string");
}

// Held content (what a tagged reader set aside): the buffered shapes with
// null described as the value reader describes it.
TEST(JsonFields, HeldContentRules) {
    const auto content = [](const char* text) {
        try {
            (void)from_content<shapes::Inner>(parse_value(text));
            // Spelled as std::string because both returns of the lambda must deduce one type; a
            // bare literal would deduce const char*.
            return std::string("ok");
        } catch (const Error& e) {
            return e.message();
        }
    };
    EXPECT_EQ(content("null"), "invalid type: null, expected struct Inner");
    EXPECT_EQ(outcome<shapes::Inner>(Source::buffered, "null"), "invalid type: unit value, expected struct Inner");
    // Held content shares the length wording of the buffered source, unlike null above, where it
    // sides with the value source.
    EXPECT_EQ(content(R"([1,"x",2])"), "invalid length 3, expected 2 elements in sequence");
    EXPECT_EQ(outcome<shapes::Inner>(Source::value, R"([1,"x",2])"),
              "invalid length 3, expected fewer elements in array");
    // Members are matched by name, so b before a is accepted.
    EXPECT_EQ(content(R"({"b":"x","a":1})"), "ok");
}

}  // namespace
}  // namespace korvale::json

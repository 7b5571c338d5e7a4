// Writers: compact escaping, pretty layout, canonical order and digests, the
// JSON-value writer, the counting sink, and round trips through the readers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <utility>

#include "base/inline_vector.hpp"
#include "json/canonical_writer.hpp"
#include "json/json.hpp"
#include "shapes.hpp"

namespace korvale::json {
namespace {

using namespace shapes;

All sample() {
    All a;
    a.s = "q\"\\\n\x01/\x7f\xc3\xa9\xe2\x80\xa8";
    a.b = true;
    a.n8 = 255;
    a.n16 = 65535;
    a.n32 = 4294967295u;
    a.n64 = 18446744073709551615ull;
    a.i = -9223372036854775807ll - 1;
    a.f = 52.1;
    a.opt = std::nullopt;
    a.def = {"x", ""};
    a.map = {{"b", 2}, {"a", 1}};
    a.inner = {7, ""};
    a.side = Side::remote;
    a.id = *parse_uuid("67e55044-10b1-426f-9247-bb680e5fe0c8");
    a.list = {{1, "p"}, {2, "q"}};
    return a;
}

constexpr const char* sample_compact =
    R"({"s":"q\"\\\n\u0001/)"
    "\x7f\xc3\xa9\xe2\x80\xa8"
    R"(","b":true,"n8":255,"n16":65535,"n32":4294967295,"n64":18446744073709551615,)"
    R"("i":-9223372036854775808,"f":52.1,"opt":null,"def":["x",""],"map":{"a":1,"b":2},)"
    R"("inner":{"a":7,"b":""},"side":"remote","id":"67e55044-10b1-426f-9247-bb680e5fe0c8",)"
    R"("list":[{"a":1,"b":"p"},{"a":2,"b":"q"}]})";

TEST(JsonWrite, CompactRoundTripIsExact) {
    const std::string text = to_compact(sample());
    EXPECT_EQ(text, sample_compact);
    // Every reader gives back what was written, and writing it again gives
    // the same bytes.
    EXPECT_EQ(to_compact(from_text<All>(text)), text);
    EXPECT_EQ(to_compact(from_bytes<All>(text)), text);
    EXPECT_EQ(to_compact(from_buffered<All>(parse_buffered(text))), text);
    EXPECT_EQ(to_compact(from_value<All>(parse_value(text))), text);
    EXPECT_EQ(write_compact(parse_buffered(text)), text);
}

TEST(JsonWrite, EscapesOnlyWhatMustBe) {
    const struct {
        std::string in;
        const char* out;
    } cases[] = {
        {"", R"("")"},
        {"\"\\", R"("\"\\")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string("\x00\x1f\x0b", 3), R"("\u0000\u001f\u000b")"},
        {"/ \x7f \xe2\x80\xa8 \xf0\x9f\x98\x80", "\"/ \x7f \xe2\x80\xa8 \xf0\x9f\x98\x80\""},
    };
    for (const auto& c : cases) EXPECT_EQ(to_compact(c.in), c.out);
}

TEST(JsonWrite, EscapesWhereverTheyStand) {
    // One byte at each place of texts of every length around the scan's
    // eight-byte steps: in a whole step, in the last step read again, in a
    // text shorter than a step. Bytes just above the ones escaped stay raw.
    const struct {
        char c;
        const char* out;
    } bytes[] = {{'"', "\\\""},       {'\\', "\\\\"},   {'\n', "\\n"},    {'\x01', "\\u0001"},
                 {'\x1f', "\\u001f"}, {' ', " "},       {'!', "!"},       {'#', "#"},
                 {']', "]"},          {'\x7f', "\x7f"}, {'\x80', "\x80"}, {'\xff', "\xff"}};
    for (std::size_t n = 1; n <= 25; ++n)
        for (std::size_t at = 0; at < n; ++at)
            for (const auto& b : bytes) {
                std::string text(n, 'a');
                text[at] = b.c;
                const std::string want = '"' + std::string(at, 'a') + b.out + std::string(n - at - 1, 'a') + '"';
                EXPECT_EQ(to_compact(text), want) << n << " " << at;
                EXPECT_EQ(to_canonical(text), want) << n << " " << at;
            }
}

TEST(JsonWrite, UuidsAreWrittenLowerCaseHyphenated) {
    const auto p = from_text<Port>(R"({"port":1,"id":"{67E55044-10B1-426F-9247-BB680E5FE0C8}"})");
    EXPECT_EQ(to_compact(p), R"({"port":1,"id":"67e55044-10b1-426f-9247-bb680e5fe0c8"})");
    // Copied without looking for escapes, alike in every writer.
    EXPECT_EQ(to_canonical(p), R"({"id":"67e55044-10b1-426f-9247-bb680e5fe0c8","port":1})");
    EXPECT_EQ(to_pretty(p), "{\n  \"port\": 1,\n  \"id\": \"67e55044-10b1-426f-9247-bb680e5fe0c8\"\n}");
    EXPECT_EQ(to_value(p).find("id")->as_string(), "67e55044-10b1-426f-9247-bb680e5fe0c8");
}

TEST(JsonWrite, Doubles) {
    const struct {
        double d;
        const char* written;
        const char* described;
    } cases[] = {
        {52.1, "52.1", "52.1"},
        {-33.5, "-33.5", "-33.5"},
        {4532.0, "4532.0", "4532.0"},
        {0.0, "0.0", "0.0"},
        {-0.0, "-0.0", "-0.0"},
        {1e16, "1e16", "10000000000000000.0"},
        {1e15, "1000000000000000.0", "1000000000000000.0"},
        {1e-5, "0.00001", "0.00001"},
        {1.5e-7, "1.5e-7", "0.00000015"},
        {1e21, "1e21", "1000000000000000000000.0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_compact(c.d), c.written);
        EXPECT_EQ(describe_float(c.d), c.described);
    }
    EXPECT_EQ(to_compact(1e300), "1e300");
    EXPECT_EQ(describe_float(1e300), "1" + std::string(300, '0') + ".0");
    EXPECT_EQ(to_compact(std::numeric_limits<double>::quiet_NaN()), "null");
    EXPECT_EQ(to_compact(std::numeric_limits<double>::infinity()), "null");
}

TEST(JsonWrite, Pretty) {
    Sides s{Side::local, {}};
    EXPECT_EQ(to_pretty(s), "{\n  \"s\": \"local\",\n  \"l\": []\n}");
    EXPECT_EQ(to_pretty(std::vector<Inner>{{1, "a"}}), "[\n  {\n    \"a\": 1,\n    \"b\": \"a\"\n  }\n]");
    EXPECT_EQ(write_pretty(parse_buffered(R"({"a":{},"b":[1,[]]})")),
              "{\n  \"a\": {},\n  \"b\": [\n    1,\n    []\n  ]\n}");
}

TEST(JsonWrite, CanonicalOrderDoesNotDependOnInput) {
    const Value a = parse_buffered(R"({"b":[{"y":1,"x":2}],"a":{"d":null,"c":true}})");
    const Value b = parse_buffered(R"({"a":{"c":true,"d":null},"b":[{"x":2,"y":1}]})");
    EXPECT_EQ(write_canonical(a), R"({"a":{"c":true,"d":null},"b":[{"x":2,"y":1}]})");
    EXPECT_EQ(write_canonical(a), write_canonical(b));
    EXPECT_EQ(digest(a), digest(b));
    // A record's canonical form is its compact form with sorted members.
    EXPECT_EQ(to_canonical(Port{80, {}}), R"({"id":"00000000-0000-0000-0000-000000000000","port":80})");
}

TEST(JsonWrite, CanonicalOrdersByEscapedKey) {
    // "a\n" is written a\n, whose backslash sorts after Z; a key sorts
    // before its extensions.
    EXPECT_EQ(write_canonical(parse_buffered(R"({"a\n":1,"aZ":2,"device_name":3,"device":4})")),
              R"({"aZ":2,"a\n":1,"device":4,"device_name":3})");
    // Of a key met twice, the later value stands.
    EXPECT_EQ(write_canonical(parse_buffered(R"({"k":1,"k":2})")), R"({"k":2})");
}

TEST(JsonWrite, CanonicalRecordsAreWrittenWithoutTheTree) {
    // Records, variants and held values in every nesting: the direct writer
    // reorders each object at its close, nested ones first, and gives the
    // text of the tree path.
    Deep deep;
    deep.v = parse_buffered(R"({"b":1,"a\n":{"y":[{"k":1,"k":{"q":2,"p":3}}],"x":null},"aZ":{},"b":[2]})");
    deep.d = std::vector<Deep>{Deep{std::nullopt, parse_buffered(R"({"z":"\"","a":true})")}, Deep{}};
    const std::string want = R"({"d":[{"d":null,"v":{"a":true,"z":"\""}},{"d":null,"v":null}],)"
                             R"("v":{"aZ":{},"a\n":{"x":null,"y":[{"k":{"p":3,"q":2}}]},"b":[2]}})";
    EXPECT_EQ(to_canonical(deep), want);
    EXPECT_EQ(write_canonical(to_tree(deep)), want);
    for (const Cmd& cmd : {Cmd{Ping{}}, Cmd{Set{7, "x"}}, Cmd{Inner{1, "b"}}, Cmd{ApplyNotes{2, 3}}})
        EXPECT_EQ(to_canonical(cmd), write_canonical(to_tree(cmd)));
    EXPECT_EQ(to_canonical(Cmd{ApplyNotes{2, 3}}), R"({"command":"apply_notes","x":2,"y":3})");
    // Appends to what the text holds already.
    std::string out = "[";
    write_canonical(out, Port{80, {}});
    EXPECT_EQ(out, R"([{"id":"00000000-0000-0000-0000-000000000000","port":80})");
    EXPECT_THROW(to_canonical(sample()), Error);  // its field f is floating point
}

TEST(JsonWrite, OneCanonicalWriterServesValuesInTurn) {
    // Each text stands alone: no comma, member or open object carried over
    // from the value before, nor from a write that failed half way.
    Deep deep;
    deep.v = parse_buffered(R"({"b":1,"a\n":{"y":[{"k":1,"k":{"q":2,"p":3}}],"x":null},"aZ":{}})");
    CanonicalWriter writer;
    EXPECT_EQ(writer.write(deep), to_canonical(deep));
    EXPECT_EQ(writer.write(Port{80, {}}), to_canonical(Port{80, {}}));
    EXPECT_THROW(writer.write(sample()), Error);
    EXPECT_EQ(writer.write(deep), to_canonical(deep));
    EXPECT_EQ(writer.write(Cmd{ApplyNotes{2, 3}}), R"({"command":"apply_notes","x":2,"y":3})");
}

// Records declared out of either order: keys the two orders put apart ("a!"
// and "a"), one left out when empty, one needing an escape, one met twice.
struct Shuffled {
    std::string z = "z";
    int a = 1, bang = 2, b = 3;
    std::optional<int> m;
    std::vector<Shuffled> nested;
};
constexpr auto json_record(type_t<Shuffled>) {
    return record<Shuffled>("Shuffled", field("z", &Shuffled::z), field("nested", &Shuffled::nested),
                            field("a", &Shuffled::a), defaulted("m", &Shuffled::m).omit_if_none(),
                            field("a!", &Shuffled::bang), field("b", &Shuffled::b));
}
struct Escaped {
    int n = 1, l = 2;
};
constexpr auto json_record(type_t<Escaped>) {
    return record<Escaped>("Escaped", field("n", &Escaped::n), field("a\n", &Escaped::l));
}
struct Twice {
    int first = 1, second = 2;
};
constexpr auto json_record(type_t<Twice>) {
    return record<Twice>("Twice", field("k", &Twice::first), field("k", &Twice::second));
}

TEST(JsonWrite, RecordsComeInEachWritersOrder) {
    Shuffled s;
    s.nested = {Shuffled{}, Shuffled{}};
    s.nested[1].m = 9;
    const auto sorted = [](const auto& v) {
        std::string out;
        write_sorted(out, v);
        return out;
    };
    const std::string inner = R"({"a!":2,"a":1,"b":3,"nested":[],"z":"z"})";
    EXPECT_EQ(to_canonical(s), R"({"a!":2,"a":1,"b":3,"nested":[)" + inner +
                                   R"(,{"a!":2,"a":1,"b":3,"m":9,"nested":[],"z":"z"}],"z":"z"})");
    EXPECT_EQ(sorted(Shuffled{}), R"({"a":1,"a!":2,"b":3,"nested":[],"z":"z"})");
    // Whatever the path, the text of the tree.
    const auto both = [&](const auto& v) {
        EXPECT_EQ(to_canonical(v), write_canonical(to_tree(v)));
        EXPECT_EQ(sorted(v), write_compact(to_value(v)));
    };
    both(s);
    both(Escaped{});
    both(Twice{});
    EXPECT_EQ(to_canonical(Twice{}), R"({"k":2})");
    EXPECT_EQ(to_canonical(Escaped{}), R"({"a\n":2,"n":1})");
}

// A list held in place is written and read as the array a vector is.
TEST(JsonWrite, AnInlineVectorIsTheArrayAVectorIs) {
    for (const std::vector<std::string>& list :
         {std::vector<std::string>{}, {"one"}, {"one", "two"}, {"one", "two", "three"}}) {
        using Held = InlineVector<std::string, 2>;
        Held v;
        for (const auto& s : list) v.push_back(s);
        const std::string text = to_compact(v);
        EXPECT_EQ(text, to_compact(list));
        EXPECT_EQ(from_text<Held>(text), v) << text;
    }
}

// The same keys in maps a reordering writer may take as they stand (text
// in byte order, as std::map and FlatMap hold it) and in one it may not.
struct Maps {
    std::map<std::string, int> ordered;
    FlatMap<std::string, int> flat;
    std::map<std::string, int, std::greater<>> reversed;
    std::map<Uuid, int> ids;
};
constexpr auto json_record(type_t<Maps>) {
    return record<Maps>("Maps", field("ordered", &Maps::ordered), field("flat", &Maps::flat),
                        field("reversed", &Maps::reversed), field("ids", &Maps::ids));
}

TEST(JsonWrite, MapsComeInEachWritersOrder) {
    // Keys the canonical order puts apart from their bytes' ("a!" before
    // "a", a control or a quotation mark escaped), keys it does not ("a#",
    // non-ASCII), the empty key and the empty map.
    const std::vector<std::vector<std::string>> key_sets = {
        {},
        {"DXCC", "QSL_RCVD", "LOTW_QSL_RCVD"},
        {"a", "a!"},
        {"a", "a "},
        {"a", "a\n", "aZ"},
        {"a\"b", "a", "a#"},
        {"a\\", "a]", "a"},
        {"", "b", "\x01"},
        {"\xc3\xa9", "z", "e"},
        {"a#", "a"},
    };
    const auto sorted = [](const auto& v) {
        std::string out;
        write_sorted(out, v);
        return out;
    };
    for (const auto& keys : key_sets) {
        Maps m;
        int n = 0;
        for (const std::string& k : keys) {
            m.ordered[k] = m.flat[k] = m.reversed[k] = ++n;
            Uuid id;
            id.bytes[15] = static_cast<std::uint8_t>(n * 37);
            id.bytes[0] = static_cast<std::uint8_t>(255 - n);
            m.ids[id] = n;
        }
        EXPECT_EQ(to_canonical(m), write_canonical(to_tree(m))) << ::testing::PrintToString(keys);
        EXPECT_EQ(sorted(m), write_compact(to_value(m))) << ::testing::PrintToString(keys);
    }
    EXPECT_EQ(to_canonical(std::map<std::string, int>{{"a", 1}, {"a!", 2}, {"a#", 3}}), R"({"a!":2,"a":1,"a#":3})");
}

TEST(JsonWrite, CanonicalRefusesFloatingPoint) { EXPECT_THROW(write_canonical(parse_value(R"({"a":[1.5]})")), Error); }

TEST(JsonWrite, DigestIsLowerHexSha256OfCanonical) {
    EXPECT_EQ(digest(Value::object()), "44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a");
    EXPECT_EQ(digest(parse_value(R"({"a\n":1,"aZ":2})")),
              "333b9d6e95cecd955eede5a4a283674fb14ab8d075be60618dc3efc2850f0f93");
}

TEST(JsonWrite, ValueWriterSortsMembers) {
    const Value v = to_value(sample());
    ASSERT_TRUE(v.is_object());
    std::vector<std::string> keys;
    for (const auto& m : v.members()) keys.push_back(m.key);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(v.find("inner")->members()[0].key, "a");
    // The tree form keeps declaration order.
    EXPECT_EQ(to_tree(sample()).members()[0].key, "s");
    EXPECT_EQ(write_sorted(parse_buffered(R"({"b":1,"a":{"d":1,"c":2},"b":3})")), R"({"a":{"c":2,"d":1},"b":3})");
}

TEST(JsonWrite, SortedRecordsAreWrittenWithoutTheTree) {
    // The sorted writer gives the text of the JSON-value writer's tree:
    // members by key bytes, where the canonical order would put "a\n" after
    // "aZ" and "a!" before "a"; of a key met twice the later value stands.
    Deep deep;
    deep.v = parse_buffered(R"({"b":1,"a\n":{"y":[{"k":1,"k":{"q":2,"p":3}}],"x":1.5},"aZ":{},"a!":"","a":[2]})");
    deep.d = std::vector<Deep>{Deep{std::nullopt, parse_buffered(R"({"z":"\"","a":true})")}, Deep{}};
    auto sorted = [](const auto& v) {
        std::string out;
        write_sorted(out, v);
        return out;
    };
    EXPECT_EQ(sorted(sample()), write_compact(to_value(sample())));
    EXPECT_EQ(sorted(deep), write_compact(to_value(deep)));
    std::string out;
    write_sorted(out, deep);
    EXPECT_EQ(out, R"({"d":[{"d":null,"v":{"a":true,"z":"\""}},{"d":null,"v":null}],)"
                   R"("v":{"a":[2],"a\n":{"x":1.5,"y":[{"k":{"p":3,"q":2}}]},"a!":"","aZ":{},"b":1}})");
    EXPECT_EQ(write_sorted(*deep.v), write_compact(to_value(*deep.v)));
    std::string array;
    write_sorted_array(array, std::vector<int>{2, 1},
                       [&](int n) -> const Deep& { return n == 1 ? deep : deep.d->front(); });
    EXPECT_EQ(array, "[" + write_compact(to_value(deep.d->front())) + "," + write_compact(to_value(deep)) + "]");
}

TEST(JsonWrite, WrittenValuesAreCopiedAndReadOnDemand) {
    const Value tree = to_value(sample());
    const std::string text = write_compact(tree);
    // The compact writer copies the text, also inside other values.
    Value reply = Value::object({{"n", 1}});
    reply.push_back("all", Value::written(text));
    reply.push_back("list", Value::written("[" + text + ",[]]"));
    reply.sort_members();
    EXPECT_EQ(write_compact(reply), R"({"all":)" + text + R"(,"list":[)" + text + R"(,[]],"n":1})");
    ASSERT_NE(reply.find("all")->written_text(), nullptr);
    // The other writers, readers and comparisons see the tree the text holds.
    EXPECT_EQ(write_pretty(*reply.find("all")), write_pretty(tree));
    EXPECT_EQ(write_canonical(Value::written(R"({"b":[1],"a":{}})")), R"({"a":{},"b":[1]})");
    EXPECT_EQ(to_compact(from_buffered<All>(Value::written(text))), to_compact(from_buffered<All>(tree)));
    const Value list = Value::written("[" + text + ",[]]");
    EXPECT_TRUE(list.is_array());
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(list.items().front(), tree);
    EXPECT_EQ(list.written_text(), nullptr);  // read now
    EXPECT_EQ(Value::written(text), tree);
    EXPECT_EQ(Value::written(text).find("inner")->find("a")->as_u64(), 7u);
    // Once changed, it is written as changed.
    Value changed = Value::written(R"({"a":1})");
    changed.set("b", 2);
    EXPECT_EQ(write_compact(changed), R"({"a":1,"b":2})");
    EXPECT_EQ(write_compact(Value::written("[]")), "[]");
}

// The same members as values and as texts written once.
struct Plain {
    Deep deep;
    std::optional<All> all;
    std::vector<Inner> inners;
};
struct Carried {
    Written<Deep> deep;
    std::optional<Written<All>> all;
    std::vector<Written<Inner>> inners;
    friend bool operator==(const Carried&, const Carried&) = default;
};
template <class T>
constexpr auto carried_record(std::string_view name) {
    return record<T>(name, field("deep", &T::deep), field("all", &T::all), field("inners", &T::inners));
}
constexpr auto json_record(type_t<Plain>) { return carried_record<Plain>("Plain"); }
constexpr auto json_record(type_t<Carried>) { return carried_record<Carried>("Carried"); }

TEST(JsonWrite, WrittenMembersAreCopiedWhereTheirOrderHoldsAndReadElsewhere) {
    // "a!" sorts after "a" by bytes and before it by token, as the
    // canonical order has it.
    Deep deep;
    deep.v = parse_buffered(R"({"b":[1],"a!":{"d":1,"c":"\n"},"a":null})");
    const Plain plain{deep, sample(), {{7, "x"}, {8, ""}}};
    const Carried carried{Written<Deep>(deep),
                          Written<All>(sample()),
                          {Written<Inner>({7, "x"}), Written<Inner>::of_sorted(R"({"a":8,"b":""})")}};
    std::string want;
    write_sorted(want, plain);
    std::string sorted;
    write_sorted(sorted, carried);
    EXPECT_EQ(sorted, want);
    const Value value = to_value(carried);
    EXPECT_NE(value.find("deep")->written_text(), nullptr);
    EXPECT_EQ(write_compact(value), want);
    EXPECT_EQ(value, to_value(plain));
    // A record given up gives the same tree, its texts moved into it; one
    // kept is left as it was.
    Carried kept = carried;
    EXPECT_EQ(to_value(kept), value);
    EXPECT_EQ(kept, carried);
    Carried given = carried;
    const Value taken = to_value(std::move(given));
    EXPECT_NE(taken.find("deep")->written_text(), nullptr);
    EXPECT_EQ(write_compact(taken), want);
    EXPECT_EQ(taken, value);
    EXPECT_EQ(to_compact(carried), R"({"deep":)" + carried.deep.text() + R"(,"all":)" + carried.all->text() +
                                       R"(,"inners":[{"a":7,"b":"x"},{"a":8,"b":""}]})");
    EXPECT_EQ(to_compact(Carried{Written<Deep>(), std::nullopt, {}}),
              R"({"deep":{"d":null,"v":null},"all":null,"inners":[]})");
    // The canonical and pretty writers read the text back.
    EXPECT_EQ(to_canonical(carried.deep), to_canonical(deep));
    EXPECT_EQ(to_pretty(carried.deep), write_pretty(to_value(deep)));
    // A reader reads the T and keeps its sorted text.
    EXPECT_EQ(from_text<Carried>(to_pretty(plain)), carried);
}

TEST(JsonWrite, CountingSinkStopsAtItsBudget) {
    const std::size_t size = to_compact(sample()).size();
    EXPECT_EQ(compact_size(sample(), size), size);
    EXPECT_EQ(compact_size(sample(), size - 1), std::nullopt);
    EXPECT_EQ(compact_size(sample(), 0), std::nullopt);

    // A list far larger than the budget is cut off, not written whole.
    CountingSink sink(100);
    CompactEmitter<CountingSink> e(sink);
    EXPECT_THROW(
        {
            e.begin_array();
            for (int i = 0; i < 1'000'000; ++i) e.string("0123456789");
        },
        CountingSink::Exceeded);
    EXPECT_LE(sink.count(), 100u + 12u);
}

TEST(JsonWrite, ParsedValueKeepsLaterDuplicateAndSortsMembers) {
    const Value v = parse_value(R"({"b":1,"a":2,"b":3})");
    ASSERT_EQ(v.members().size(), 2u);
    EXPECT_EQ(v.members()[0].key, "a");
    EXPECT_EQ(v.find("b")->as_u64(), 3u);
    const Value buffered = parse_buffered(R"({"b":1,"a":2,"b":3})");
    ASSERT_EQ(buffered.members().size(), 3u);
    EXPECT_EQ(buffered.members()[2].value.as_u64(), 3u);
    // The number classification: only plain integers within 64 bits.
    EXPECT_EQ(parse_value("-9223372036854775808").kind(), Value::Kind::signed_integer);
    EXPECT_EQ(parse_value("18446744073709551615").kind(), Value::Kind::unsigned_integer);
    for (const char* f : {"18446744073709551616", "-9223372036854775809", "1.0", "1e2", "-0"})
        EXPECT_EQ(parse_value(f).kind(), Value::Kind::floating) << f;
    // The request reader takes "-0" as the integer 0, and only "-0".
    EXPECT_EQ(parse_request_value("-0").kind(), Value::Kind::unsigned_integer);
    EXPECT_EQ(parse_request_value(R"({"a":[-0]})").find("a")->items()[0].as_u64(), 0u);
    for (const char* f : {"-0.0", "-0e0", "-0E-5", "-1", "0.0"})
        EXPECT_EQ(parse_request_value(f).kind(), parse_value(f).kind()) << f;
}

}  // namespace
}  // namespace korvale::json

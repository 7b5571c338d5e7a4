// Hostile documents end with a clear text, early, without growing the
// reader's memory with what they would expand to. Inputs are built here.
#include <gtest/gtest.h>

#include <string>

#include "shapes.hpp"
#include "yaml/records.hpp"
#include "yaml/value.hpp"

namespace korvale::yaml {
namespace {

template <class Read>
std::string error_of(Read&& read) {
    try {
        read();
        return "read";
    } catch (const Error& e) {
        return e.message();
    }
}

// Nine levels of ten aliases each: 10^9 texts if expanded.
std::string billion_laughs() {
    std::string t = "a: &a [lol, lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
    for (char c = 'b'; c <= 'i'; ++c) {
        t += std::string(1, c) + ": &" + c + " [";
        for (int i = 0; i < 10; ++i) t += std::string(i ? ", *" : "*") + static_cast<char>(c - 1);
        t += "]\n";
    }
    return t;
}

TEST(YamlHostile, BillionLaughsStopsAtTheRepetitionLimit) {
    const std::string text = billion_laughs();
    EXPECT_EQ(error_of([&] { parse_yaml_value(text); }), "repetition limit exceeded");
}

TEST(YamlHostile, FewAliasesOfALargeNodeStopEarly) {
    // A list of 10,000 texts, reached through an export rule 3,000 times:
    // few expansions (far under 100 per parse event), 3 * 10^7 texts.
    std::string text = "format: f\nid: i\nname: n\nversion: 1\nrole: hunter\nvalues:\n  list: &a [";
    for (int i = 0; i < 10000; ++i) text += i ? ",x" : "x";
    text += "]\nexports:\n- &e {id: a, name: b, format: adif, group_by: [], required_fields: *a}\n";
    for (int i = 0; i < 3000; ++i) text += "- *e\n";
    ASSERT_LE(text.size(), program_limits.max_text_bytes);
    EXPECT_EQ(error_of([&] { parse_document<shapes::Pack>(text, program_limits); }), "repetition limit exceeded");
    EXPECT_EQ(error_of([&] { parse_yaml_value(text); }), "repetition limit exceeded");

    // A long text copied through many aliases.
    std::string big = "a: &t " + std::string(1 << 20, 'x') + "\nb: [";
    for (int i = 0; i < 100; ++i) big += i ? ", *t" : "*t";
    big += "]\n";
    EXPECT_EQ(error_of([&] { parse_yaml_value(big, catalog_limits); }), "repetition limit exceeded");

    // Moderate use of aliases still reads.
    std::string fine =
        "format: f\nid: i\nname: n\nversion: 1\nrole: hunter\nsent: &s [serial, locator]\n"
        "scoring: {points: 1, unique_by: *s}\nexports:\n- &e {id: a, name: b, format: adif, group_by: *s}\n";
    for (int i = 0; i < 20; ++i) fine += "- *e\n";
    EXPECT_EQ(parse_document<shapes::Pack>(fine, program_limits).exports.size(), 21u);
}

TEST(YamlHostile, AnAliasInsideItsOwnNodeStops) {
    EXPECT_EQ(error_of([] { parse_yaml_value("&a [*a]"); }).substr(0, 24), "recursion limit exceeded");
    EXPECT_EQ(error_of([] { parse_yaml_value("&a {x: *a}"); }).substr(0, 24), "recursion limit exceeded");
}

TEST(YamlHostile, HugeTextsAreRefusedBeforeParsing) {
    const std::string text = "source: " + std::string(100u << 20, 'x') + "\n";
    EXPECT_EQ(error_of([&] { parse_yaml_value(text, catalog_limits); }), "the text is larger than 16777216 bytes");
    EXPECT_EQ(error_of([&] { parse_document<shapes::Pack>(text, program_limits); }),
              "the text is larger than 65536 bytes");
    // Within the bound a long scalar reads whole.
    const std::string long_text = "format: " + std::string(2u << 20, 'y') + "\n";
    EXPECT_EQ(error_of([&] { parse_document<shapes::Pack>(long_text, catalog_limits); }), "missing field `id`");
}

TEST(YamlHostile, DeepNestingStopsAtTheBudget) {
    const std::string flow = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_EQ(error_of([&] { parse_yaml_value(flow, catalog_limits); }),
              "recursion limit exceeded at line 1 column 129");
    const std::string maps = [] {
        std::string t;
        for (int i = 0; i < 100000; ++i) t += "{a: ";
        return t + "1" + std::string(100000, '}');
    }();
    EXPECT_EQ(error_of([&] { parse_yaml_value(maps, catalog_limits); }),
              "recursion limit exceeded at line 1 column 513");
    // Cut short as well: parsing stops at the depth no reading reaches.
    EXPECT_EQ(error_of([&] { parse_yaml_value(std::string(1000000, '['), catalog_limits); }),
              "recursion limit exceeded at line 1 column 129");
    const std::string in_pack = "format: f\nid: i\nname: n\nversion: 1\nrole: hunter\nvalues: {list: " + flow + "}\n";
    EXPECT_EQ(error_of([&] { parse_document<shapes::Pack>(in_pack, catalog_limits); }),
              "values.list[0]: invalid type: sequence, expected a string at line 6 column 17");
}

TEST(YamlHostile, AMillionKeys) {
    std::string text;
    text.reserve(14u << 20);
    for (int i = 0; i < 1000000; ++i) text += "k" + std::to_string(i) + ": 1\n";
    EXPECT_EQ(error_of([&] { parse_yaml_value(text); }), "the text is larger than 65536 bytes");
    EXPECT_EQ(error_of([&] { parse_document<shapes::Pack>(text, catalog_limits); }).substr(0, 22),
              "unknown field `k0`, ex");
    // The same key a million times: the second is refused.
    std::string same;
    for (int i = 0; i < 1000000; ++i) same += "{a: 1, ";
    EXPECT_EQ(error_of([&] { parse_yaml_value("a: 1\na: 2\n" + same, catalog_limits); }),
              "duplicate entry with key \"a\"");
}

TEST(YamlHostile, TooManyEventsAndLongTags) {
    std::string list = "[";
    for (int i = 0; i < 2000; ++i) list += "1,";
    list += "1]";
    EXPECT_EQ(error_of([&] {
                  parse_yaml_value(list, Limits{1u << 20, 1000});
              }),
              "the document holds more than 1000 nodes");
    EXPECT_NO_THROW(parse_yaml_value(list, Limits{1u << 20, 3000}));
    // One tag handle with a long prefix, used with many different suffixes.
    std::string tags = "%TAG !p! tag:" + std::string(30000, 'p') + "\n---\n[";
    for (int i = 0; i < 4000; ++i) tags += "!p!" + std::to_string(i) + " a, ";
    tags += "a]\n";
    EXPECT_EQ(error_of([&] { parse_yaml_value(tags, catalog_limits); }),
              "the document's tags are longer than the reader takes");
}

}  // namespace
}  // namespace korvale::yaml

// The reading frame and the key, enumeration, optional and list rules on
// small records: values as read, and every error with its path and position.
#include <gtest/gtest.h>

#include <string>

#include "shapes.hpp"
#include "yaml/records.hpp"
#include "yaml/value.hpp"

namespace korvale::yaml {
namespace {

using shapes::Pack;
using shapes::Signed;

// The five required keys, lines 1 to 5; a case's own lines start at line 6.
const std::string base = "format: f\nid: i\nname: n\nversion: 1\nrole: hunter\n";

// The member's compact JSON, or "error: " and the reader's text.
template <class T>
std::string outcome(const std::string& text, const std::string& member) {
    // Reading, the JSON tree and the writing all stand inside the try, so an Error from any of
    // them becomes a text to compare. An exception of another type passes through and fails the
    // test.
    try {
        // The tree is built from the record read, not from the YAML text, so it also shows what
        // the text left out: a bare "filter:" comes back with "confirmed_only":false and empty
        // lists.
        const json::Value tree = json::to_tree(parse_document<T>(text, program_limits));
        // Cases that expect an error leave the member empty. Should such a text be read after all,
        // the failure then prints the whole record.
        if (member.empty()) return json::write_compact(tree);
        // The pointer leads into the tree, which lives until the text has been written. A name
        // that is not found gives a text of its own instead of a null dereference, so a misspelt
        // member fails its case visibly.
        const json::Value* m = tree.find(member);
        return m ? json::write_compact(*m) : "no member " + member;
    } catch (const Error& e) {
        return "error: " + e.message();
    }
}

// Filled by position in the tables below. All three fields are strings, so exchanging member and
// expected would still compile.
struct Case {
    std::string text;
    std::string member;  // of the record read; empty: the error or the whole record
    // Compared character by character, so the order of keys in the JSON and the wording, path and
    // position of an error all count.
    std::string expected;
};

// Reads each text as a Pack; cases for the signed envelope call outcome themselves. EXPECT lets
// the table run on after a mismatch, and the text is printed because all cases report the same
// source line.
void run(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(outcome<Pack>(c.text, c.member), c.expected) << c.text;
}

// A text field takes the characters of a scalar, not its YAML type: 2024, true and ~ stay as
// written, and a missing value is the empty text. Quotes, escapes and block styles are resolved
// first, so 'a ''b''' gives a 'b', a literal block keeps its line breaks and a folded one joins
// its lines with spaces. Tags make no difference. Sequences and mappings are refused at column 9,
// behind the eight characters of "format: ".
TEST(YamlFrame, TextValuesKeepTheirWrittenText) {
    run({
        {"format: f\nid: 2024\nname: n\nversion: 1\nrole: hunter\n", "id", R"("2024")"},
        {"format: f\nid: ~\nname:\nversion: 1\nrole: hunter\n", "id", R"("~")"},
        {"format: f\nid: ~\nname:\nversion: 1\nrole: hunter\n", "name", R"("")"},
        {"format: f\nid: true\nname: 'a ''b'''\nversion: 1\nrole: hunter\n", "name", R"("a 'b'")"},
        {"format: f\nid: \"\\u00e9\\t\"\nname: n\nversion: 1\nrole: hunter\n", "id", R"("é\t")"},
        {"format: f\nid: |\n  two\n  lines\nname: >\n  folded\n  text\nversion: 1\nrole: hunter\n", "id",
         R"("two\nlines\n")"},
        {"format: f\nid: |\n  two\n  lines\nname: >\n  folded\n  text\nversion: 1\nrole: hunter\n", "name",
         R"("folded text\n")"},
        {"format: !!str f\nid: !tag i\nname: n\nversion: 1\nrole: hunter\n", "id", R"("i")"},
        {"format: [f]\nid: i\nname: n\nversion: 1\nrole: hunter\n", "",
         "error: format: invalid type: sequence, expected a string at line 1 column 9"},
        {"format: {a: 1}\nid: i\nname: n\nversion: 1\nrole: hunter\n", "",
         "error: format: invalid type: map, expected a string at line 1 column 9"},
    });
}

// Three widths are tried: version as u32, minimum_score as u64 and the dxcc entries as u16. An
// integer too large for its field but within 64 bits is an "invalid value"; a negative,
// fractional, quoted or otherwise unfit one is an "invalid type".
TEST(YamlFrame, UnsignedNumbersOfEachWidth) {
    const std::string head = "format: f\nid: i\nname: n\nrole: hunter\n";
    // Prefixes choose the number base: 0x10 is 16, 0o17 is 15 and 0b101 is 5, while 010 with its
    // bare leading zero is a text. The limits are tried on both sides: 4294967295 is the last u32
    // and 18446744073709551615 the last u64. Indexes in a path count from zero, so 65536 as the
    // second entry is dxcc[1].
    run({
        {head + "version: 3\n", "version", "3"},
        {head + "version: 0x10\n", "version", "16"},
        {head + "version: 0o17\n", "version", "15"},
        {head + "version: 0b101\n", "version", "5"},
        {head + "version: +5\n", "version", "5"},
        {head + "version: 0\n", "version", "0"},
        {head + "version: 4294967295\n", "version", "4294967295"},
        {head + "version: 4294967296\n", "",
         "error: version: invalid value: integer `4294967296`, expected u32 at line 5 column 10"},
        {head + "version: '3'\n", "", "error: version: invalid type: string \"3\", expected u32 at line 5 column 10"},
        {head + "version: 010\n", "", "error: version: invalid type: string \"010\", expected u32 at line 5 column 10"},
        {head + "version: -1\n", "", "error: version: invalid type: integer `-1`, expected u32 at line 5 column 10"},
        {head + "version: 3.0\n", "",
         "error: version: invalid type: floating point `3.0`, expected u32 at line 5 column 10"},
        {head + "version: 1e3\n", "",
         "error: version: invalid type: floating point `1000.0`, expected u32 at line 5 column 10"},
        {head + "version:\n", "", "error: version: invalid type: unit value, expected u32 at line 5 column 9"},
        {head + "version: ~\n", "", "error: version: invalid type: unit value, expected u32 at line 5 column 10"},
        {head + "version: true\n", "",
         "error: version: invalid type: boolean `true`, expected u32 at line 5 column 10"},
        {head + "version: ++5\n", "", "error: version: invalid type: string \"++5\", expected u32 at line 5 column 10"},
        {head + "version: 0x\n", "", "error: version: invalid type: string \"0x\", expected u32 at line 5 column 10"},
        {head + "version: [1]\n", "", "error: version: invalid type: sequence, expected u32 at line 5 column 10"},
        // Beyond 64 bits a number is no longer of the accepted form.
        {head + "version: 18446744073709551616\n", "",
         "error: version: invalid type: floating point `18446744073709552000.0`, expected u32 at line 5 column 10"},
        {base + "requirements: {minimum_score: 18446744073709551615}\n", "requirements",
         R"({"minimum_score":18446744073709551615,"required_calls":[]})"},
        {base + "requirements: {minimum_score: 18446744073709551616}\n", "",
         "error: requirements.minimum_score: invalid type: floating point `18446744073709552000.0`, expected u64 at "
         "line 6 column 31"},
        {base + "filter: {dxcc: [230, 65535]}\n", "filter",
         R"({"confirmed_only":false,"bands":[],"start_utc":null,"dxcc":[230,65535],"credit":[]})"},
        {base + "filter:\n  dxcc: [230, 65536]\n", "",
         "error: filter.dxcc[1]: invalid value: integer `65536`, expected u16 at line 7 column 15"},
        {base + "filter:\n  dxcc: ['230']\n", "",
         "error: filter.dxcc[0]: invalid type: string \"230\", expected u16 at line 7 column 10"},
    });
}

// A boolean is true or false in lower case, with a capital first letter or in capitals, and
// unquoted. Words such as yes and on are plain texts here, and 1 is an integer.
TEST(YamlFrame, BooleansAreTheSixWordsOnly) {
    // Whatever the spelling, the value is stored as a boolean and comes back as JSON in lower
    // case.
    for (const char* yes : {"true", "True", "TRUE"})
        EXPECT_EQ(outcome<Pack>(base + "retired: " + yes + "\n", "retired"), "true");
    for (const char* no : {"false", "False", "FALSE"})
        EXPECT_EQ(outcome<Pack>(base + "retired: " + no + "\n", "retired"), "false");
    // The value starts at column 10, behind "retired: "; the case without a value points at column
    // 9.
    run({
        {base + "retired: yes\n", "",
         "error: retired: invalid type: string \"yes\", expected a boolean at line 6 column 10"},
        {base + "retired: on\n", "",
         "error: retired: invalid type: string \"on\", expected a boolean at line 6 column 10"},
        {base + "retired: 'true'\n", "",
         "error: retired: invalid type: string \"true\", expected a boolean at line 6 column 10"},
        {base + "retired: 1\n", "",
         "error: retired: invalid type: integer `1`, expected a boolean at line 6 column 10"},
        {base + "retired:\n", "", "error: retired: invalid type: unit value, expected a boolean at line 6 column 9"},
    });
}

// The pair is optional: ~ and a missing key both give null. A wrong count is reported at the
// sequence itself (column 17), with one wording for too few numbers and another for too many. A
// bad element has its own path and place: in {range: [1, x]} the x is values.range[1] at column
// 21.
TEST(YamlFrame, PairsHoldExactlyTwoNumbers) {
    run({
        {base + "values: {range: [1, 5]}\n", "values", R"({"range":[1,5],"list":[],"pattern":null})"},
        {base + "values:\n  range:\n  - 1\n  - 5\n", "values", R"({"range":[1,5],"list":[],"pattern":null})"},
        {base + "values:\n", "values", R"({"range":null,"list":[],"pattern":null})"},
        {base + "values: {range: ~}\n", "values", R"({"range":null,"list":[],"pattern":null})"},
        {base + "values: {range: [1]}\n", "",
         "error: values.range: invalid length 1, expected an array of length 2 at line 6 column 17"},
        {base + "values: {range: []}\n", "",
         "error: values.range: invalid length 0, expected an array of length 2 at line 6 column 17"},
        {base + "values: {range: [1, 2, 3]}\n", "",
         "error: values.range: invalid length 3, expected sequence of 2 elements at line 6 column 17"},
        {base + "values: {range: [1, x]}\n", "",
         "error: values.range[1]: invalid type: string \"x\", expected u32 at line 6 column 21"},
        {base + "values: {range: 5}\n", "",
         "error: values.range: invalid type: integer `5`, expected an array of length 2 at line 6 column 17"},
        {base + "values: {range: {a: 1}}\n", "",
         "error: values.range: invalid type: map, expected an array of length 2 at line 6 column 17"},
    });
}

TEST(YamlFrame, RecordKeysAreExactRequiredFirstAndNeverRepeated) {
    // The keys in the order the errors list them. A key added to the record changes this text and
    // also the lists written out in full in the alias and document tests below.
    const std::string all_keys =
        "one of `format`, `id`, `name`, `version`, `role`, `based_on`, `filter`, `scoring`, `requirements`, "
        "`values`, `received`, `sent`, `exports`, `retired`";
    run({
        // Keys in any order, block or flow, quoted keys are the same keys.
        {"{role: hunter, \"version\": 2, 'name': n, id: i, format: f}", "version", "2"},
        {"Name: n\n", "", "error: unknown field `Name`, expected " + all_keys},
        {base + "Name: n\n", "", "error: unknown field `Name`, expected " + all_keys + " at line 6 column 1"},
        {base + "scoring: {points: 1, Points: 2}\n", "",
         "error: scoring: unknown field `Points`, expected one of `points`, `unique_by`, `multiplier` at line 6 column 22"},
        {base + "requirements: {minimum_scor: 1}\n", "",
         "error: requirements: unknown field `minimum_scor`, expected `minimum_score` or `required_calls` at line 6 "
         "column 16"},
        {base + "format: g\n", "", "error: duplicate field `format`"},
        {base + "'format': g\n", "", "error: duplicate field `format`"},
        // The repeat is found before its malformed value is read.
        {base + "version: [\n", "", "error: duplicate field `version`"},
        {"id: i\nversion: 1\n", "", "error: missing field `format`"},
        {"format: f\nname: n\nrole: hunter\n", "", "error: missing field `id`"},
        {"format: f\nbogus: 1\n", "", "error: unknown field `bogus`, expected " + all_keys + " at line 2 column 1"},
        {"\n\nformat: f\n", "", "error: missing field `id` at line 3 column 1"},
        {base + "scoring: {}\n", "", "error: scoring: missing field `points` at line 6 column 10"},
        {base + "scoring:\n  unique_by: []\n", "", "error: scoring: missing field `points` at line 7 column 3"},
        {base + "[a]: 1\n", "", "error: invalid type: sequence, expected field identifier at line 6 column 1"},
        {base + "? {a: 1}\n: 1\n", "", "error: invalid type: map, expected field identifier at line 6 column 3"},
        // A mapping in a record's place, whatever its tag.
        {base + "scoring: !x {points: 3}\n", "scoring", R"({"points":3,"unique_by":[],"multiplier":null})"},
        {base + "filter: ~\n", "",
         "error: filter: invalid type: unit value, expected struct Filter at line 6 column 9"},
        {base + "filter: []\n", "", "error: filter: invalid type: sequence, expected struct Filter at line 6 column 9"},
        {base + "filter: x\n", "",
         "error: filter: invalid type: string \"x\", expected struct Filter at line 6 column 9"},
        {base + "filter:\n", "filter", R"({"confirmed_only":false,"bands":[],"start_utc":null,"dxcc":[],"credit":[]})"},
        {base + "filter: {}\n", "filter",
         R"({"confirmed_only":false,"bands":[],"start_utc":null,"dxcc":[],"credit":[]})"},
        {"[1, 2]", "", "error: invalid type: sequence, expected struct RulePack"},
        {"~", "", "error: invalid type: unit value, expected struct RulePack"},
        {"hello", "", "error: invalid type: string \"hello\", expected struct RulePack"},
    });
}

// An enumeration value is either a scalar with the variant's name or a tag with that name and
// nothing, or null, behind it. In the scalar form the text is taken literally, so ~ is an unknown
// variant and not a null.
TEST(YamlFrame, EnumerationsInPlainAndTagForm) {
    const std::string head = "format: f\nid: i\nname: n\nversion: 1\n";
    const std::string roles = "one of `hunter`, `activator`, `participant`";
    // Seven spellings of one variant, of which the last must fail: quotes make the value behind
    // the tag an empty text, which is not null.
    for (const char* r : {"hunter", "'hunter'", "\"hunter\"", "!hunter", "!hunter ~", "!hunter null", "!hunter ''"}) {
        const std::string text = head + "role: " + r + "\n";
        // Wrapped in a std::string because comparing two char pointers would compare addresses,
        // not characters.
        if (std::string(r) == "!hunter ''")
            EXPECT_EQ(outcome<Pack>(text, "role"),
                      "error: role: invalid value: string \"\", expected null at line 5 column 7");
        else
            EXPECT_EQ(outcome<Pack>(text, "role"), R"("hunter")") << r;
    }
    // The tag counts after it is resolved: the verbatim !<!hunter> is !hunter, and the %TAG line
    // turns !r!activator into !activator. The core tag !!str names no variant and leaves the
    // scalar form in force. An error in a tagged value points at the tag, here column 7.
    run({
        {head + "role: !activator\n", "role", R"("activator")"},
        {head + "role: Hunter\n", "",
         "error: role: unknown variant `Hunter`, expected " + roles + " at line 5 column 7"},
        {head + "role: ~\n", "", "error: role: unknown variant `~`, expected " + roles + " at line 5 column 7"},
        {head + "role:\n", "", "error: role: unknown variant ``, expected " + roles + " at line 5 column 6"},
        {head + "role: !hunter x\n", "", "error: role: invalid value: string \"x\", expected null at line 5 column 7"},
        {head + "role: !hunter 5\n", "", "error: role: invalid value: integer `5`, expected null at line 5 column 7"},
        {head + "role: {hunter: ~}\n", "",
         "error: role: invalid type: map, expected a YAML tag starting with '!' at line 5 column 7"},
        {head + "role: [hunter]\n", "",
         "error: role: invalid type: sequence, expected a YAML tag starting with '!' at line 5 column 7"},
        {head + "role: !hunter {}\n", "", "error: role: invalid type: map, expected unit at line 5 column 7"},
        {head + "role: !Hunter\n", "",
         "error: role: unknown variant `Hunter`, expected " + roles + " at line 5 column 7"},
        {head + "role: !\n", "", "error: role: unknown variant `!`, expected " + roles + " at line 5 column 7"},
        {head + "role: !!str hunter\n", "role", R"("hunter")"},
        {head + "role: !<!hunter>\n", "role", R"("hunter")"},
        {"%TAG !r! !\n---\n" + head + "role: !r!activator\n", "role", R"("activator")"},
        {base + "exports: [{id: a, name: b, format: ADIF, group_by: []}]\n", "",
         "error: exports[0].format: unknown variant `ADIF`, expected `adif` at line 6 column 36"},
        {base + "exports: [{id: a, name: b, format: !adif, group_by: []}]\n", "exports",
         R"([{"id":"a","name":"b","format":"adif","group_by":[],"required_fields":[]}])"},
    });
}

// An optional value is absent when nothing follows the colon or when an unquoted ~, null, Null or
// NULL does. Other spellings and quoted words go on to the rules of the type inside: 'null' is a
// text for based_on but an unknown variant for received.
TEST(YamlFrame, OptionalValuesTakeNullWordsAsAbsent) {
    const std::string parts = "one of `serial`, `cq_zone`, `itu_zone`, `locator`";
    // Each entry brings its own leading space, since YAML needs one between the colon and a value;
    // the first entry is the case with nothing at all behind the colon.
    for (const char* absent : {"", " ~", " null", " Null", " NULL", " !!null ~", " !!null null"})
        EXPECT_EQ(outcome<Pack>(base + "received:" + absent + "\n", "received"), "null") << absent;
    // A !!null tag demands a null value: with ~ or null behind it the value is absent, but with
    // nothing behind it the empty text is refused. An optional record that is present must be
    // complete, so "scoring: ~" is null while "scoring: {}" lacks its points.
    run({
        {base + "received: nULL\n", "",
         "error: received: unknown variant `nULL`, expected " + parts + " at line 6 column 11"},
        {base + "received: 'null'\n", "",
         "error: received: unknown variant `null`, expected " + parts + " at line 6 column 11"},
        {base + "received: !serial\n", "received", R"("serial")"},
        {base + "received: !!null\n", "",
         "error: received: invalid value: string \"\", expected null at line 6 column 11"},
        {base + "received: !!null x\n", "",
         "error: received: invalid value: string \"x\", expected null at line 6 column 11"},
        {base + "based_on: 'null'\n", "based_on", R"("null")"},
        {base + "based_on: ~\n", "based_on", "null"},
        {base + "based_on: abc\n", "based_on", R"("abc")"},
        {base + "scoring: ~\n", "scoring", "null"},
        {base + "scoring: {}\n", "", "error: scoring: missing field `points` at line 6 column 10"},
        {base + "filter: {start_utc: ~}\n", "filter",
         R"({"confirmed_only":false,"bands":[],"start_utc":null,"dxcc":[],"credit":[]})"},
        {base + "filter: {start_utc: 2024-01-01}\n", "filter",
         R"({"confirmed_only":false,"bands":[],"start_utc":"2024-01-01","dxcc":[],"credit":[]})"},
    });
}

// A list may be left empty behind its colon, but unlike an optional value it does not accept ~,
// and a single value is not taken as a list of one. Order and repeats are kept, and a tag on the
// sequence is ignored.
TEST(YamlFrame, ListsAreSequencesOrNothing) {
    // Errors in an element carry its index, and nested lists add theirs: exports[1].group_by[0] is
    // the first entry of the second rule. An empty "-" is read as a mapping without entries, so it
    // lacks its id, with the position right behind the dash.
    run({
        {base + "sent:\n", "sent", "[]"},
        {base + "sent: []\n", "sent", "[]"},
        {base + "sent: !seq [serial]\n", "sent", R"(["serial"])"},
        {base + "sent: [serial, serial]\n", "sent", R"(["serial","serial"])"},
        {base + "sent: [cq_zone, !serial ]\n", "sent", R"(["cq_zone","serial"])"},
        {base + "sent:\n- locator\n- !itu_zone ~\n", "sent", R"(["locator","itu_zone"])"},
        {base + "sent: ~\n", "", "error: sent: invalid type: unit value, expected a sequence at line 6 column 7"},
        {base + "sent: serial\n", "",
         "error: sent: invalid type: string \"serial\", expected a sequence at line 6 column 7"},
        {base + "sent: ''\n", "", "error: sent: invalid type: string \"\", expected a sequence at line 6 column 7"},
        {base + "sent: {a: 1}\n", "", "error: sent: invalid type: map, expected a sequence at line 6 column 7"},
        {base + "sent: [serial, ~]\n", "",
         "error: sent[1]: unknown variant `~`, expected one of `serial`, `cq_zone`, `itu_zone`, `locator` at line 6 "
         "column 16"},
        {base + "filter: {bands: [20m, 20m]}\n", "filter",
         R"({"confirmed_only":false,"bands":["20m","20m"],"start_utc":null,"dxcc":[],"credit":[]})"},
        {base + "exports:\n-\n", "", "error: exports[0]: missing field `id` at line 7 column 2"},
        {base + "exports:\n- id: a\n  name: b\n  format: adif\n", "",
         "error: exports[0]: missing field `group_by` at line 7 column 3"},
        {base + "exports:\n- id: a\n  format: adif\n", "",
         "error: exports[0]: missing field `name` at line 7 column 3"},
        {base + "exports:\n- x\n", "",
         "error: exports[0]: invalid type: string \"x\", expected struct ExportRule at line 7 column 3"},
        {base + "exports:\n- {id: a, name: b, format: adif, group_by: [serial]}\n- {id: c, name: d, format: adif, "
                "group_by: [x]}\n",
         "",
         "error: exports[1].group_by[0]: unknown variant `x`, expected one of `serial`, `cq_zone`, `itu_zone`, "
         "`locator` at line 8 column 45"},
    });
}

TEST(YamlFrame, AliasesAreReadByTheRulesOfTheirPlace) {
    // An anchored node starts at its & sign. In "&k role: &r activator" the value is therefore at
    // column 10, which is where the error for received points. An unknown anchor has no node to
    // point at, so the alias's own place is given, without a path.
    run({
        // One anchored mapping as two different records.
        {base + "scoring: &s {points: 5}\nrequirements: *s\n", "",
         "error: requirements: unknown field `points`, expected `minimum_score` or `required_calls` at line 6 column 14"},
        {base + "scoring: &s {points: 5}\nrequirements: {minimum_score: *n}\n", "",
         "error: unknown anchor at line 7 column 31"},
        // One anchored scalar as a text here and a number there.
        {"format: &v 7\nid: *v\nname: *v\nversion: *v\nrole: hunter\n", "version", "7"},
        {"format: &v 7\nid: *v\nname: *v\nversion: *v\nrole: hunter\n", "id", R"("7")"},
        // Keys, enumeration values, optional values and lists through aliases.
        {"format: f\nid: i\nname: n\nversion: 1\n&k role: &r activator\nbased_on: *k\nreceived: *r\n", "",
         "error: received: unknown variant `activator`, expected one of `serial`, `cq_zone`, `itu_zone`, `locator` at "
         "line 5 column 10"},
        {"x: &k role\nformat: f\n", "",
         "error: unknown field `x`, expected one of `format`, `id`, `name`, `version`, "
         "`role`, `based_on`, `filter`, `scoring`, `requirements`, `values`, "
         "`received`, `sent`, `exports`, `retired`"},
        {base + "sent: &l [serial]\nfilter: {credit: *l}\n", "filter",
         R"({"confirmed_only":false,"bands":[],"start_utc":null,"dxcc":[],"credit":["serial"]})"},
        // Errors inside an aliased node: the anchored node's position, the
        // alias's path.
        {base + "based_on: &b [x]\nscoring: {points: 1, multiplier: *b}\n", "",
         "error: based_on: invalid type: sequence, expected a string at line 6 column 11"},
        {base + "sent: &b [x]\nscoring: {points: 1, unique_by: *b}\n", "",
         "error: sent[0]: unknown variant `x`, expected one of `serial`, `cq_zone`, `itu_zone`, `locator` at line 6 "
         "column 11"},
        {base + "values: &b {range: [1, 2, 3]}\n", "",
         "error: values.range: invalid length 3, expected sequence of 2 elements at line 6 column 20"},
        {base + "x: &b {range: [1]}\nvalues: *b\n", "",
         "error: unknown field `x`, expected one of `format`, `id`, "
         "`name`, `version`, `role`, `based_on`, `filter`, `scoring`, "
         "`requirements`, `values`, `received`, `sent`, `exports`, "
         "`retired` at line 6 column 1"},
    });
}

// Uses the signed envelope, where the anchored list is valid in its first place and the error can
// arise only through the alias.
TEST(YamlFrame, AliasedErrorsNameThePlaceOfTheAlias) {
    // The list reads as texts inside the body; through the alias it is no
    // text: the anchored node's position under the alias's path.
    const std::string text =
        "body: {format: f, id: i, name: n, version: 1, role: hunter, values: {list: &v [a]}}\nsigner: *v\n";
    EXPECT_EQ(outcome<Signed>(text, ""),
              "error: signer: invalid type: sequence, expected a string at line 1 column 76");
    EXPECT_EQ(outcome<Signed>("signer: s\nsignature: s\nx: 1\n", ""),
              "error: unknown field `x`, expected one of `body`, `signer`, `signature` at line 3 column 1");
    EXPECT_EQ(outcome<Signed>("signer: s\nsignature: s\n", ""), "error: missing field `body`");
    // An empty body is a mapping without entries, so the error comes from the record inside and
    // its path starts with body. A body left out altogether, as just above, is missing from the
    // envelope itself.
    EXPECT_EQ(outcome<Signed>("signer: s\nsignature: s\nbody:\n", ""),
              "error: body: missing field `format` at line 3 column 6");
    // An explicit null is no mapping, so it is refused as a whole before any field is looked for.
    EXPECT_EQ(outcome<Signed>("signer: s\nsignature: s\nbody: ~\n", ""),
              "error: body: invalid type: unit value, expected struct RulePack at line 3 column 7");
    const std::string pack_error =
        "signer: s\nsignature: s\nbody:\n  format: f\n  id: i\n  name: n\n  version: &v '1'\n  role: hunter\n";
    EXPECT_EQ(outcome<Signed>(pack_error, ""),
              "error: body.version: invalid type: string \"1\", expected u32 at line 7 column 12");
}

// A text holds one document at most. An empty one counts as a mapping without entries and so lacks
// its first required field; only with a "---" line does that error have a position. An end marker
// may follow, but a second "---" is refused even when nothing comes after it.
TEST(YamlFrame, DocumentRule) {
    run({
        {"", "", "error: missing field `format`"},
        {"# only a comment\n", "", "error: missing field `format`"},
        {"#", "", "error: missing field `format`"},
        {"---\n", "", "error: missing field `format` at line 2 column 1"},
        {"--- # start\n...\n", "", "error: missing field `format` at line 2 column 1"},
        {base + "...\n", "version", "1"},
        {"---\n" + base + "...\n", "version", "1"},
        {base + "---\n", "", "error: deserializing from YAML containing more than one document is not supported"},
        {base + "---\nother: 1\n", "",
         "error: deserializing from YAML containing more than one document is not supported"},
        {base + "...\n---\n", "", "error: deserializing from YAML containing more than one document is not supported"},
        // A record problem met before a syntax error wins; a syntax error
        // after the root is still reported.
        {base + "format: g\nx: [\n", "", "error: duplicate field `format`"},
        {base + "x: [\n", "",
         "error: unknown field `x`, expected one of `format`, `id`, `name`, `version`, `role`, "
         "`based_on`, `filter`, `scoring`, `requirements`, `values`, `received`, `sent`, "
         "`exports`, `retired` at line 6 column 1"},
        {base + "sent: [serial\n", "",
         "error: did not find expected ',' or ']' at line 7 column 1, while parsing a flow sequence at line 6 column 7"},
        {"{format: f, id: i, name: n, version: 1, role: hunter}\n]\n", "",
         "error: did not find expected <document start> at line 2 column 1"},
        {"format: \"unterminated\n", "",
         "error: found unexpected end of stream at line 2 column 1, while scanning a quoted scalar at line 1 column 9"},
        {"format: b: c\n", "", "error: mapping values are not allowed in this context at line 1 column 10"},
        {"format: \x7f\n", "", "error: control characters are not allowed at position 8"},
        // A JSON key whose colon stands on the next line is no key to the
        // parser; a long quoted key in a flow mapping is read whole.
        {"{\"format\"\n: \"f\"}", "",
         "error: did not find expected ',' or '}' at line 2 column 1, while parsing a flow mapping"},
        {"{\"" + std::string(1100, 'k') + "\": 1}", "",
         "error: unknown field `" + std::string(1100, 'k') +
             "`, expected one of `format`, `id`, `name`, `version`, `role`, `based_on`, `filter`, `scoring`, "
             "`requirements`, `values`, `received`, `sent`, `exports`, `retired` at line 1 column 2"},
    });
}

// JSON goes through the same reader and the same rules, with no easier treatment: a quoted "3" is
// still no number, and null is no more a filter than ~ is.
TEST(YamlFrame, JsonTextsReadAsTheSameYaml) {
    const std::string yaml =
        "format: darered/1\nid: 2024\nname: N\nversion: 3\nrole: activator\nbased_on: ~\nfilter:\n  bands: [20m]\n"
        "  dxcc: [230]\nscoring:\n  points: 2\n  unique_by: [cq_zone]\nexports:\n- id: e\n  name: E\n  format: adif\n"
        "  group_by: [locator]\n";
    // The pieces join into one text of three lines. The breaks come from the ordinary "\n"
    // literals between them, because a raw string would keep a backslash and an n as two
    // characters.
    const std::string json =
        R"({"format": "darered/1", "id": 2024, "name": "N", "version": 3, "role": "activator", "based_on": null,)"
        "\n"
        R"("filter": {"bands": ["20m"], "dxcc": [230]}, "scoring": {"points": 2, "unique_by": ["cq_zone"]},)"
        "\n"
        R"("exports": [{"id": "e", "name": "E", "format": "adif", "group_by": ["locator"]}]})";
    // Compares whole records, so the number as id and the ~ against null must also come out alike.
    EXPECT_EQ(outcome<Pack>(yaml, ""), outcome<Pack>(json, ""));
    // Two equal error texts would satisfy the comparison above; this shows that the record was
    // really read.
    EXPECT_EQ(outcome<Pack>(yaml, "id"), R"("2024")");
    run({
        {R"({"format": "f", "id": "i", "name": "n", "version": "3", "role": "hunter"})", "",
         "error: version: invalid type: string \"3\", expected u32 at line 1 column 52"},
        {R"({"format": "f", "id": "i", "name": "n", "version": 3, "role": "hunter", "filter": null})", "",
         "error: filter: invalid type: unit value, expected struct Filter at line 1 column 83"},
    });
}

// Both sides of the limit are tried, 128 levels read and 129 refused, so a shift by one in either
// direction fails.
TEST(YamlFrame, NestingBudgetOf128Levels) {
    // Gives n opening brackets and then n closing ones: nested(3) is "[[[]]]". All stand on one
    // line, so the column of a bracket is its depth.
    const auto nested = [](std::size_t n) { return std::string(n, '[') + std::string(n, ']'); };
    EXPECT_NO_THROW(parse_yaml_value(nested(128)));
    // Caught by hand because the message matters as well as the type of the exception.
    try {
        parse_yaml_value(nested(129));
        // Without this a reader that accepted the text would reach no check at all, and the test
        // would pass.
        ADD_FAILURE() << "129 levels read";
    } catch (const Error& e) {
        // Column 129 is the first bracket beyond the limit, so reading stops there and not at the
        // end of the text.
        EXPECT_EQ(e.message(), "recursion limit exceeded at line 1 column 129");
    }
    // A signed envelope's body takes one level more than the envelope.
    std::string deep =
        "signer: s\nsignature: s\nbody: {format: f, id: i, name: n, version: 1, role: hunter, values: "
        "{list: [";
    EXPECT_NO_THROW(parse_document<Signed>(deep + "a]}}", program_limits));
}

// Reads text without a record type, so each node keeps the kind its own spelling gives it. A
// mapping's items hold keys and values in turn.
TEST(YamlFrame, GenericValues) {
    const Value v = parse_yaml_value("a: [1, -2, 1.5, true, ~, 'x', !t y]\n? [k]\n: v\n");
    // ASSERT rather than EXPECT, here and for the sizes, because the lines below index into the
    // items and would run past the end of a shorter list.
    ASSERT_EQ(v.kind, Value::Kind::mapping);
    // Two entries make four items: the key a, its list, the key [k] and its value v.
    ASSERT_EQ(v.items.size(), 4u);
    const Value& list = v.items[1];
    ASSERT_EQ(list.items.size(), 7u);
    EXPECT_EQ(list.items[0].kind, Value::Kind::unsigned_integer);
    // A negative integer is read from the signed member i; the 1 before it has the kind
    // unsigned_integer.
    EXPECT_EQ(list.items[1].i, -2);
    EXPECT_EQ(list.items[2].f, 1.5);
    EXPECT_TRUE(list.items[3].boolean);
    EXPECT_EQ(list.items[4].kind, Value::Kind::null);
    EXPECT_EQ(list.items[5].text, "x");
    EXPECT_EQ(list.items[6].kind, Value::Kind::tagged);
    // A tagged value keeps its tag in text, with the exclamation mark.
    EXPECT_EQ(list.items[6].text, "!t");
    // The second key: outside a record a key may be a sequence, which the record reader refuses as
    // a field identifier.
    EXPECT_EQ(v.items[2].kind, Value::Kind::sequence);

    // The search looks through a tag at the mapping beneath it. As the next three lines show, a
    // quoted key with no value is found, but neither a key one level down nor an element of a
    // sequence is.
    EXPECT_TRUE(has_text_key(parse_yaml_value("!env {signature: x}"), "signature"));
    EXPECT_TRUE(has_text_key(parse_yaml_value("{'body': }"), "body"));
    EXPECT_FALSE(has_text_key(parse_yaml_value("{x: {body: 1}}"), "body"));
    EXPECT_FALSE(has_text_key(parse_yaml_value("[body]"), "body"));

    // Gives "read" when nothing is thrown, so the same comparison serves both results. Both
    // returns must have one type, hence the std::string around the literal.
    const auto error_of = [](const std::string& text) {
        try {
            parse_yaml_value(text);
            return std::string("read");
        } catch (const Error& e) {
            return e.message();
        }
    };
    // Keys are compared by value, not spelling, so a and 'a' are the same key.
    EXPECT_EQ(error_of("a: 1\n'a': 2\n"), "duplicate entry with key \"a\"");
    EXPECT_EQ(error_of("x:\n  5: 1\n  0x5: 2\n"), "x: duplicate entry with key 5 at line 2 column 3");
    EXPECT_EQ(error_of("{true: 1, True: 2}"), "duplicate entry with key `true`");
    EXPECT_EQ(error_of("{~: 1, null: 2}"), "duplicate entry with null key");
    // Sequences and tagged keys are compared too, but the message does not write them out.
    EXPECT_EQ(error_of("{[a]: 1, [a]: 2}"), "duplicate entry in YAML map");
    EXPECT_EQ(error_of("{!t a: 1, !t a: 2}"), "duplicate entry in YAML map");
    // The tag is part of the key, so !t a and a can stand side by side.
    EXPECT_EQ(error_of("{!t a: 1, a: 2}"), "read");
    // The key holds a real line break, and the message shows it escaped as a backslash and an n.
    EXPECT_EQ(error_of("{\"a\\nb\": 1, \"a\\nb\": 2}"), "duplicate entry with key \"a\\nb\"");
    EXPECT_EQ(error_of("a: *x\n"), "unknown anchor at line 1 column 4");
    EXPECT_EQ(error_of("a: 1\n---\n"), "deserializing from YAML containing more than one document is not supported");
}

}  // namespace
}  // namespace korvale::yaml

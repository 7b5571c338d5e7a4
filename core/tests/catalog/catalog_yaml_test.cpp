// Reference catalogs read from YAML: the YAML twin of the hand-written
// catalog reads to the record of its JSON file, a JSON catalog reads alike
// through the YAML reader, and each refusal names its path and position.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/files.hpp"
#include "catalog/catalog.hpp"
#include "catalog/catalog_yaml.hpp"
#include "json/json.hpp"
#include "support/paths.hpp"

namespace korvale::catalog {
namespace {

// The JSON and YAML twins share a base name, so the extension alone picks between them.
std::string fixture(const std::string& ext) {
    return files::read_capped(
        testing_support::source_dir().string() + "/core/tests/rules/fixtures/pota_parks.catalog." + ext, 1 << 16);
}

// Folds both results into one string so that a table row needs a single expected value. A written
// catalog begins with a brace and a refusal with "error: ", so the two cannot be mistaken for each
// other. An exception that is not an Error passes through and fails the test.
std::string outcome(const std::string& text) {
    try {
        return json::to_compact(parse_catalog_yaml(text));
    } catch (const Error& e) {
        return "error: " + e.message();
    }
}

TEST(CatalogYaml, TheFixtureReadsAsItsJsonFile) {
    // The JSON reader's record is the reference for this test. Writing it out again turns the
    // array-form entry into an object, which is why the pretty text reads through the YAML reader
    // while the raw JSON file is refused.
    const Catalog parks = read_catalog(fixture("json"));
    EXPECT_EQ(parse_catalog_yaml(fixture("yaml")), parks);
    // The JSON writer's text through the YAML reader.
    EXPECT_EQ(parse_catalog_yaml(json::to_pretty(parks)), parks);
    // The JSON file holds an entry in array form, which the JSON reader
    // takes and the YAML reader, strict about records, does not.
    EXPECT_EQ(outcome(fixture("json")),
              "error: entries[8]: invalid type: sequence, expected struct Entry at line 17 column 5");
}

// The field being filled decides how a plain scalar is read. In a text field 0042 keeps its zeros
// and ~ stays a tilde, while in the version field 0x10 becomes 16. A key with nothing after it
// gives an empty entries list. The reader accepts such a catalog; refusing an empty one is left to
// validate_catalog.
TEST(CatalogYaml, ValuesAsWritten) {
    const std::string head = "format: zudererodi/1\nid: c\nname: C\nprogram: POTA\n";
    struct Case {
        std::string text, expected;
    };
    const std::vector<Case> cases = {
        {head + "version: 0x10\nentries:\n",
         R"({"format":"zudererodi/1","id":"c","name":"C","program":"POTA","version":16,"entries":[]})"},
        {head + "version: 3\nsource: ~\nentries:\n- code: 0042\n- {code: 0042, retired: TRUE}\n",
         R"({"format":"zudererodi/1","id":"c","name":"C","program":"POTA","version":3,"source":"~","entries":[{"code":"0042"},{"code":"0042","retired":true}]})"},
        {R"({"format": "zudererodi/1", "id": "c", "name": "C", "program": "POTA", "version": 3, "entries": [{"code": "A", "name": "N", "group": "G"}]})",
         R"({"format":"zudererodi/1","id":"c","name":"C","program":"POTA","version":3,"entries":[{"code":"A","name":"N","group":"G"}]})"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(c.text), c.expected) << c.text;
}

// Rows that fail on the top-level record as a whole, such as a missing field, carry neither path
// nor position. An empty document counts as a record without fields, so its first field is
// reported missing, but a lone ~ is a unit value and is refused by type. Likewise a blank entries
// key is fine and entries: ~ is not.
TEST(CatalogYaml, Refusals) {
    const std::string head = "format: zudererodi/1\nid: c\nname: C\nprogram: POTA\n";
    // The names come in the order of the record's fields, so a new or moved field in Catalog
    // changes this text.
    const std::string catalog_keys = "one of `format`, `id`, `name`, `program`, `version`, `source`, `entries`";
    struct Case {
        std::string text, expected;
    };
    // A value of the wrong kind is reported where it starts, column 10 after "version: ", and a
    // blank one just after the colon, column 9. 4294967296 is 2^32, one more than a u32 holds, and
    // is an invalid value, whereas -1 is an invalid type. A repeated key is reported at the start
    // of its mapping, column 3, not at the key itself.
    const std::vector<Case> cases = {
        {"#", "error: missing field `format`"},
        {"# only comments\n# here\n", "error: missing field `format`"},
        {head + "version: 1\n", "error: missing field `entries`"},
        {"format: f\nname: C\nprogram: P\nentries: []\n", "error: missing field `id`"},
        {"~\n", "error: invalid type: unit value, expected struct Catalog"},
        {"[a]\n", "error: invalid type: sequence, expected struct Catalog"},
        {head + "Entries: []\n", "error: unknown field `Entries`, expected " + catalog_keys + " at line 5 column 1"},
        {head + "version: '3'\nentries:\n",
         "error: version: invalid type: string \"3\", expected u32 at line 5 column 10"},
        {head + "version: 3.0\nentries:\n",
         "error: version: invalid type: floating point `3.0`, expected u32 at line 5 column 10"},
        {head + "version: -1\nentries:\n",
         "error: version: invalid type: integer `-1`, expected u32 at line 5 column 10"},
        {head + "version:\nentries:\n", "error: version: invalid type: unit value, expected u32 at line 5 column 9"},
        {head + "version: 4294967296\nentries:\n",
         "error: version: invalid value: integer `4294967296`, expected u32 at line 5 column 10"},
        {head + "version: 1\nentries: ~\n",
         "error: entries: invalid type: unit value, expected a sequence at line 6 column 10"},
        {head + "version: 1\nentries:\n-\n", "error: entries[0]: missing field `code` at line 7 column 2"},
        {head + "version: 1\nentries:\n- x\n",
         "error: entries[0]: invalid type: string \"x\", expected struct Entry at line 7 column 3"},
        {head + "version: 1\nentries:\n- {code: a}\n- {code: b}\n- {Code: c}\n",
         "error: entries[2]: unknown field `Code`, expected one of `code`, `name`, `group`, `retired` at line 9 column 4"},
        {head + "version: 1\nentries:\n- {code: a, code: b}\n",
         "error: entries[0]: duplicate field `code` at line 7 column 3"},
        {head + "version: 1\nentries:\n- {code: a, retired: yes}\n",
         "error: entries[0].retired: invalid type: string \"yes\", expected a boolean at line 7 column 22"},
        {head + "version: 1\nentries:\n- {code: [a]}\n",
         "error: entries[0].code: invalid type: sequence, expected a string at line 7 column 10"},
        {head + "version: 1\nentries: []\n---\n",
         "error: deserializing from YAML containing more than one document is not supported"},
        {R"({"format": "f", "id": "c", "name": "C", "program": "P", "version": "3", "entries": []})",
         "error: version: invalid type: string \"3\", expected u32 at line 1 column 68"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(c.text), c.expected) << c.text;
    try {
        // This is 16777217 spaces, one byte over the limit.
        parse_catalog_yaml(std::string((16u << 20) + 1, ' '));
        // Reached when the read does not throw; without it an accepted text would pass unnoticed.
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "the text is larger than 16777216 bytes");
    }
}

}  // namespace
}  // namespace korvale::catalog

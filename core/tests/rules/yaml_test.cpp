// Rule packs read from YAML: the YAML twins of the hand-written packs read
// to the same records as their JSON files, the same packs written as YAML
// and as JSON read alike, and each refusal names its path and position.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/files.hpp"
#include "fixtures.hpp"
#include "json/json.hpp"
#include "rules/checks.hpp"
#include "rules/rule_pack_json.hpp"
#include "rules/rule_pack_yaml.hpp"
#include "rules/signatures.hpp"
#include "support/paths.hpp"

namespace korvale::rules {
namespace {

std::string yaml_fixture(const std::string& name) {
    return files::read_capped(testing_support::test_dir().string() + "/fixtures/" + name + ".yaml", 1 << 16);
}

template <class Read>
std::string outcome(Read&& read) {
    try {
        return json::to_compact(read());
    } catch (const Error& e) {
        return "error: " + e.message();
    }
}

std::string yaml_outcome(const std::string& text) {
    return outcome([&] { return parse_rule_pack_yaml(text); });
}

TEST(RulePackYaml, FixturesReadAsTheirJsonFiles) {
    for (const std::string& name : testing::fixture_names()) {
        SCOPED_TRACE(name);
        const RulePack from_json = testing::load_fixture(name);
        EXPECT_EQ(parse_rule_pack_yaml(yaml_fixture(name)), from_json);
        // The JSON file through the YAML reader too.
        EXPECT_EQ(parse_rule_pack_yaml(testing::fixture_text(name)), from_json);
        EXPECT_NO_THROW(validate_rule_pack(parse_rule_pack_yaml(yaml_fixture(name))));
    }
}

TEST(RulePackYaml, YamlAndJsonFormsReadTheSame) {
    struct Pair {
        std::string yaml, json;
    };
    const std::string head = "format: darered/3\nid: x\nname: X\nversion: 2\nrole: hunter\n";
    const std::string jhead = R"({"format":"darered/3","id":"x","name":"X","version":2,"role":"hunter")";
    const std::vector<Pair> pairs = {
        {head, jhead + "}"},
        {head + "filter:\n", jhead + R"(,"filter":{}})"},
        {head + "reference_program: ~\nbased_on:\n", jhead + R"(,"reference_program":null,"based_on":null})"},
        {head + "presentation: {unit: u, icon: i}\n",
         jhead + R"(,"presentation":{"unit":"u","icon":"i","description":"","notes":[]}})"},
        {head + "logging:\n  contest_id: C\n  sent: [!serial , locator]\n  received: !itu_zone\n",
         jhead + R"(,"logging":{"contest_id":"C","sent":["serial","locator"],"received":"itu_zone"}})"},
        {head + "field: {adif: CQZ, label: Zone, values: }\n",
         jhead + R"(,"field":{"adif":"CQZ","label":"Zone","values":{}}})"},
        {head + "field: {adif: CQZ, label: Zone, values: {range: [0x1, 40]}}\n",
         jhead + R"(,"field":{"adif":"CQZ","label":"Zone","values":{"range":[1,40]}}})"},
        {head + "filter:\n  credit: [lotw, !eqsl ]\n  dxcc: [230, 65535]\n  start_utc: 2024-01-01T00:00:00Z\n",
         jhead + R"(,"filter":{"credit":["lotw","eqsl"],"dxcc":[230,65535],"start_utc":"2024-01-01T00:00:00Z"}})"},
        {head + "scoring: &s\n  points: 2\n  unique_by: [dxcc, band, dxcc]\nrequirements:\n  minimum_score: "
                "18446744073709551615\n  activation_unique_by: [mode]\n",
         jhead + R"(,"scoring":{"points":2,"unique_by":["dxcc","band","dxcc"]},)" +
             R"("requirements":{"minimum_score":18446744073709551615,"activation_unique_by":["mode"]}})"},
        {head + "exports:\n- name: N\n  group_by: [activity]\n  format: !adif\n  id: e\n",
         jhead + R"(,"exports":[{"id":"e","name":"N","format":"adif","group_by":["activity"]}]})"},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.yaml);
        const RulePack from_json = read_rule_pack_from_text(p.json);
        EXPECT_EQ(parse_rule_pack_yaml(p.yaml), from_json);
        EXPECT_EQ(parse_rule_pack_yaml(p.json), from_json);
    }
    // A JSON number for a text is its text in the YAML reader, and the JSON
    // reader refuses it; a quoted number for a number is refused by both.
    EXPECT_EQ(parse_rule_pack_yaml(R"({"format":"darered/3","id":2024,"name":"X","version":2,"role":"hunter"})").id,
              "2024");
    EXPECT_EQ(yaml_outcome(R"({"format":"darered/3","id":"x","name":"X","version":"2","role":"hunter"})"),
              "error: version: invalid type: string \"2\", expected u32 at line 1 column 53");
}

TEST(RulePackYaml, RefusalsNameThePathAndPosition) {
    const std::string head = "format: darered/3\nid: x\nname: X\nversion: 2\nrole: hunter\n";
    const std::string pack_keys =
        "one of `format`, `id`, `name`, `presentation`, `logging`, `reference_format`, `field`, `version`, `role`, "
        "`reference_program`, `based_on`, `filter`, `scoring`, `requirements`, `exports`";
    const std::string channels = "one of `card`, `lotw`, `eqsl`, `qrz`, `qsl_file`";
    const std::string roles = "one of `hunter`, `activator`, `participant`";
    struct Case {
        std::string text, expected;
    };
    const std::vector<Case> cases = {
        {"# nothing yet\n", "error: missing field `format`"},
        {"Name: X\n", "error: unknown field `Name`, expected " + pack_keys},
        {"id: x\nname: X\n", "error: missing field `format`"},
        {"format: f\nname: X\nrole: hunter\n", "error: missing field `id`"},
        {"format: f\nbogus: 1\n", "error: unknown field `bogus`, expected " + pack_keys + " at line 2 column 1"},
        {head + "format: f\n", "error: duplicate field `format`"},
        {"format: darered/3\nid: x\nname: X\nversion: 2\nrole: Hunter\n",
         "error: role: unknown variant `Hunter`, expected " + roles + " at line 5 column 7"},
        {"format: darered/3\nid: x\nname: X\nversion: 2\nrole: !hunter x\n",
         "error: role: invalid value: string \"x\", expected null at line 5 column 7"},
        {"format: darered/3\nid: x\nname: X\nversion: 4294967296\nrole: hunter\n",
         "error: version: invalid value: integer `4294967296`, expected u32 at line 4 column 10"},
        {head + "presentation: {}\n", "error: presentation: missing field `unit` at line 6 column 15"},
        {head + "presentation: {unit: u}\n", "error: presentation: missing field `icon` at line 6 column 15"},
        {head + "presentation: {unit: u, icon: i, Notes: []}\n",
         "error: presentation: unknown field `Notes`, expected one of `unit`, `icon`, `description`, `notes` at line "
         "6 column 34"},
        {head + "reference_format: {example: US-1234, patern: x}\n",
         "error: reference_format: unknown field `patern`, expected `example` or `pattern` at line 6 column 38"},
        {head + "field: {adif: A, label: L}\n", "error: field: missing field `values` at line 6 column 8"},
        {head + "field: {adif: A, label: L, values: {range: [1]}}\n",
         "error: field.values.range: invalid length 1, expected an array of length 2 at line 6 column 44"},
        {head + "field: {adif: A, label: L, values: {range: [1, 2, 3]}}\n",
         "error: field.values.range: invalid length 3, expected sequence of 2 elements at line 6 column 44"},
        {head + "filter: ~\n", "error: filter: invalid type: unit value, expected struct Filter at line 6 column 9"},
        {head + "filter: []\n", "error: filter: invalid type: sequence, expected struct Filter at line 6 column 9"},
        {head + "filter:\n  Bands: []\n",
         "error: filter: unknown field `Bands`, expected one of `confirmed_only`, `bands`, `modes`, `start_utc`, "
         "`end_utc`, `dxcc`, `credit` at line 7 column 3"},
        {head + "filter:\n  bands: []\n  bands: [20m]\n", "error: filter: duplicate field `bands` at line 7 column 3"},
        {head + "filter:\n  dxcc: [230, 65536]\n",
         "error: filter.dxcc[1]: invalid value: integer `65536`, expected u16 at line 7 column 15"},
        {head + "filter:\n  dxcc: ['230']\n",
         "error: filter.dxcc[0]: invalid type: string \"230\", expected u16 at line 7 column 10"},
        {head + "filter:\n  credit: [lotw, LOTW]\n",
         "error: filter.credit[1]: unknown variant `LOTW`, expected " + channels + " at line 7 column 18"},
        {head + "filter:\n  credit: [~]\n",
         "error: filter.credit[0]: unknown variant `~`, expected " + channels + " at line 7 column 12"},
        {head + "filter:\n  confirmed_only: yes\n",
         "error: filter.confirmed_only: invalid type: string \"yes\", expected a boolean at line 7 column 19"},
        {head + "scoring:\n  points: '10'\n",
         "error: scoring.points: invalid type: string \"10\", expected u32 at line 7 column 11"},
        {head + "scoring:\n  points: 010\n",
         "error: scoring.points: invalid type: string \"010\", expected u32 at line 7 column 11"},
        {head + "scoring:\n  points: -1\n",
         "error: scoring.points: invalid type: integer `-1`, expected u32 at line 7 column 11"},
        {head + "scoring:\n  points:\n",
         "error: scoring.points: invalid type: unit value, expected u32 at line 7 column 10"},
        {head + "scoring: {points: 1, multiplier: [dxcc]}\n",
         "error: scoring.multiplier: invalid type: sequence, expected a YAML tag starting with '!' at line 6 column 34"},
        {head + "requirements: {minimum_score: 18446744073709551616}\n",
         "error: requirements.minimum_score: invalid type: floating point `18446744073709552000.0`, expected u64 at "
         "line 6 column 31"},
        {head + "logging: {contest_id: C, sent: ~}\n",
         "error: logging.sent: invalid type: unit value, expected a sequence at line 6 column 32"},
        {head + "logging: {contest_id: C, sent: serial}\n",
         "error: logging.sent: invalid type: string \"serial\", expected a sequence at line 6 column 32"},
        {head + "logging: {contest_id: C, received: 'null'}\n",
         "error: logging.received: unknown variant `null`, expected one of `serial`, `cq_zone`, `itu_zone`, "
         "`locator` at line 6 column 36"},
        {head + "exports:\n-\n", "error: exports[0]: missing field `id` at line 7 column 2"},
        {head + "exports:\n- {id: e, name: N, format: adif}\n",
         "error: exports[0]: missing field `group_by` at line 7 column 3"},
        {head + "exports:\n- {id: e, format: adif}\n", "error: exports[0]: missing field `name` at line 7 column 3"},
        {head + "exports:\n- {id: e, name: N, format: ADIF, group_by: []}\n",
         "error: exports[0].format: unknown variant `ADIF`, expected `adif` at line 7 column 28"},
        {head + "exports:\n- {id: a, name: A, format: adif, group_by: []}\n- {id: b, name: B, format: adif, "
                "group_by: [station_call, day]}\n",
         "error: exports[1].group_by[1]: unknown variant `day`, expected one of `station_call`, `utc_date`, "
         "`local_reference`, `activity` at line 8 column 59"},
        {head + "exports:\n- plain\n",
         "error: exports[0]: invalid type: string \"plain\", expected struct ExportRule at line 7 column 3"},
        {head + "scoring: &s {points: 1}\nrequirements: *s\n",
         "error: requirements: unknown field `points`, expected one of `minimum_score`, `required_calls`, "
         "`activation_unique_by` at line 6 column 14"},
        {head + "based_on: *nowhere\n", "error: unknown anchor at line 6 column 11"},
        {head + "---\n", "error: deserializing from YAML containing more than one document is not supported"},
    };
    for (const Case& c : cases) EXPECT_EQ(yaml_outcome(c.text), c.expected) << c.text;
}

TEST(RulePackYaml, SignedEnvelopes) {
    const std::string secret(64, '1');
    const SignedRulePack signed_pack = sign_rule_pack(testing::load_fixture("pota_activator"), secret);
    // The file the signing hands back, read again, verifies.
    const SignedRulePack again = parse_signed_rule_pack_yaml(json::to_pretty(signed_pack));
    EXPECT_EQ(again, signed_pack);
    EXPECT_NO_THROW(verify_rule_pack(again));
    // The same envelope written as YAML, keys in another order, verifies:
    // the signature covers the body's canonical text, not the file.
    const std::string yaml =
        "signature: " + signed_pack.signature + "\nsigner: " + signed_pack.signer + "\nbody:\n" + [] {
            std::string indented;
            for (const char c : yaml_fixture("pota_activator")) {
                if (indented.empty() || indented.back() == '\n') indented += "  ";
                indented += c;
            }
            return indented;
        }();
    const SignedRulePack from_yaml = parse_signed_rule_pack_yaml(yaml);
    EXPECT_EQ(from_yaml, signed_pack);
    EXPECT_NO_THROW(verify_rule_pack(from_yaml));

    const auto envelope_outcome = [](const std::string& text) {
        return outcome([&] { return parse_signed_rule_pack_yaml(text); });
    };
    EXPECT_EQ(envelope_outcome("# only a comment\n"), "error: missing field `body`");
    EXPECT_EQ(envelope_outcome("signer: s\nsignature: t\nbody:\n"),
              "error: body: missing field `format` at line 3 column 6");
    EXPECT_EQ(envelope_outcome("signer: s\nsignature: t\nbody: {}\n"),
              "error: body: missing field `format` at line 3 column 7");
    EXPECT_EQ(envelope_outcome("signer: s\nsignature: t\nbody: ~\n"),
              "error: body: invalid type: unit value, expected struct RulePack at line 3 column 7");
    EXPECT_EQ(envelope_outcome("signer: s\nsignature: t\nkey: k\n"),
              "error: unknown field `key`, expected one of `body`, `signer`, `signature` at line 3 column 1");
    EXPECT_EQ(envelope_outcome("body: {format: f, id: i, name: n, version: 1, role: hunter}\nsignature: t\n"),
              "error: missing field `signer`");
    EXPECT_EQ(envelope_outcome("signer: s\nsignature: t\nbody:\n  exports:\n  - {id: e, name: N, format: adif, "
                               "group_by: [x]}\n"),
              "error: body.exports[0].group_by[0]: unknown variant `x`, expected one of `station_call`, `utc_date`, "
              "`local_reference`, `activity` at line 5 column 47");
    EXPECT_EQ(envelope_outcome(R"({"signer": "s", "signature": "t", "body": null})"),
              "error: body: invalid type: unit value, expected struct RulePack at line 1 column 43");
}

TEST(RulePackYaml, GenericValueChoosesTheMessage) {
    EXPECT_TRUE(yaml::has_text_key(parse_yaml_value("signature: x\n"), "signature"));
    EXPECT_TRUE(yaml::has_text_key(parse_yaml_value("!envelope\nbody: {}\n"), "body"));
    EXPECT_FALSE(yaml::has_text_key(parse_yaml_value(yaml_fixture("dxcc_mixed")), "body"));
    try {
        parse_yaml_value("a: 1\na: 2\n");
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "duplicate entry with key \"a\"");
    }
    try {
        parse_yaml_value(std::string(70000, ' '));
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "the text is larger than 65536 bytes");
    }
}

TEST(RulePackYaml, ExportRulesFromYamlSources) {
    const ResolvedRules resolved = resolve_rule_source(YamlRuleSource{yaml_fixture("pota_activator")});
    EXPECT_EQ(resolved.pack, testing::load_fixture("pota_activator"));
    EXPECT_EQ(resolved.trust, kLocalTrust);
    try {
        resolve_rule_source(YamlRuleSource{"format: darered/3\nid: [x]\n"});
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.full_text(),
                  "invalid Darered YAML: id: invalid type: sequence, expected a string at line 2 column 5");
    }
}

}  // namespace
}  // namespace korvale::rules

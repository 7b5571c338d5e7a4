// The writers of the rule-pack records: which members each writes, in which
// order, and that reading what was written gives the same record and the
// same canonical text.
#include <string>

#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "json/value.hpp"
#include "reading.hpp"
#include "rules/rule_pack.hpp"
#include "rules/rule_pack_json.hpp"

namespace korvale::rules {
namespace {

template <class T>
std::string compact(const T& x) {
    return json::to_compact(x);
}
template <class T>
std::string canonical(const T& x) {
    return json::to_canonical(x);
}

TEST(RulePackWrite, MinimalPackTexts) {
    const auto pack =
        read_rule_pack_from_text(R"({"format":"darered/2","id":"x","name":"X","version":1,"role":"participant"})");
    EXPECT_EQ(
        canonical(pack),
        R"({"based_on":null,"filter":{"bands":[],"end_utc":null,"modes":[],"start_utc":null},"format":"darered/2",)"
        R"("id":"x","name":"X","reference_program":null,"role":"participant","version":1})");
    EXPECT_EQ(compact(pack),
              R"({"format":"darered/2","id":"x","name":"X","version":1,"role":"participant","reference_program":null,)"
              R"("based_on":null,"filter":{"bands":[],"modes":[],"start_utc":null,"end_utc":null}})");
    // The value writer keeps every object in key order.
    EXPECT_EQ(json::write_compact(write_rule_pack_value(pack)), canonical(pack));
    std::string appended = "[";
    write_rule_pack_json(appended, pack);
    EXPECT_EQ(appended, "[" + compact(pack));
}

// Each part alone: compact (declaration order), canonical (key order), and
// what is left out or written as null.
TEST(RulePackWrite, PartTexts) {
    const struct {
        std::string compact, canonical;
        std::string (*compact_of)(std::string_view);
        std::string (*canonical_of)(std::string_view);
        const char* input;
    } rows[] = {
#define ROW(T, input, c, k)                                                   \
    {c, k, [](std::string_view s) { return compact(json::from_text<T>(s)); }, \
     [](std::string_view s) { return canonical(json::from_text<T>(s)); }, input}
        ROW(Logging, R"({"contest_id":"A","exchange_label":null,"sent":[],"received":null})", R"({"contest_id":"A"})",
            R"({"contest_id":"A"})"),
        ROW(Logging, R"({"received":"cq_zone","sent":["locator","serial"],"exchange_label":"","contest_id":"A"})",
            R"({"contest_id":"A","exchange_label":"","sent":["locator","serial"],"received":"cq_zone"})",
            R"({"contest_id":"A","exchange_label":"","received":"cq_zone","sent":["locator","serial"]})"),
        ROW(Presentation, R"({"unit":"u","icon":"map"})", R"({"unit":"u","icon":"map","description":"","notes":[]})",
            R"({"description":"","icon":"map","notes":[],"unit":"u"})"),
        ROW(ReferenceFormat, R"({"example":"US-1234","pattern":null})", R"({"example":"US-1234"})",
            R"({"example":"US-1234"})"),
        ROW(CountedField, R"({"values":{"list":["A"]},"example":"A","label":"L","adif":"STATE"})",
            R"({"adif":"STATE","label":"L","values":{"list":["A"]},"example":"A"})",
            R"({"adif":"STATE","example":"A","label":"L","values":{"list":["A"]}})"),
        ROW(CountedField, R"({"adif":"CQZ","label":"Zone","values":{"range":[1,40],"list":[],"pattern":null}})",
            R"({"adif":"CQZ","label":"Zone","values":{"range":[1,40]}})",
            R"({"adif":"CQZ","label":"Zone","values":{"range":[1,40]}})"),
        ROW(FieldValues, R"({"pattern":"^A$","range":[5,4],"list":["B"]})",
            R"({"range":[5,4],"list":["B"],"pattern":"^A$"})", R"({"list":["B"],"pattern":"^A$","range":[5,4]})"),
        ROW(FieldValues, "{}", "{}", "{}"),
        ROW(Filter, R"({"confirmed_only":false,"dxcc":[],"credit":[]})",
            R"({"bands":[],"modes":[],"start_utc":null,"end_utc":null})",
            R"({"bands":[],"end_utc":null,"modes":[],"start_utc":null})"),
        ROW(Filter, R"({"credit":["lotw","card"],"dxcc":[291,6],"confirmed_only":true})",
            R"({"confirmed_only":true,"bands":[],"modes":[],"start_utc":null,"end_utc":null,"dxcc":[291,6],)"
            R"("credit":["lotw","card"]})",
            R"({"bands":[],"confirmed_only":true,"credit":["lotw","card"],"dxcc":[291,6],"end_utc":null,"modes":[],)"
            R"("start_utc":null})"),
        ROW(Scoring, R"({"points":1,"unique_by":["remote_call","band"]})",
            R"({"points":1,"unique_by":["remote_call","band"],"multiplier":null})",
            R"({"multiplier":null,"points":1,"unique_by":["remote_call","band"]})"),
        ROW(Scoring, R"({"multiplier":{"mode":null},"points":2})", R"({"points":2,"unique_by":[],"multiplier":"mode"})",
            R"({"multiplier":"mode","points":2,"unique_by":[]})"),
        ROW(Requirements, R"({"minimum_score":10,"activation_unique_by":[]})",
            R"({"minimum_score":10,"required_calls":[]})", R"({"minimum_score":10,"required_calls":[]})"),
        ROW(Requirements, R"({"activation_unique_by":["remote_call","band"],"minimum_score":10})",
            R"({"minimum_score":10,"required_calls":[],"activation_unique_by":["remote_call","band"]})",
            R"({"activation_unique_by":["remote_call","band"],"minimum_score":10,"required_calls":[]})"),
        ROW(ExportRule, R"({"group_by":["station_call"],"format":"adif","name":"N","id":"i"})",
            R"({"id":"i","name":"N","format":"adif","group_by":["station_call"],"required_fields":[]})",
            R"({"format":"adif","group_by":["station_call"],"id":"i","name":"N","required_fields":[]})"),
#undef ROW
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.input);
        EXPECT_EQ(r.compact_of(r.input), r.compact);
        EXPECT_EQ(r.canonical_of(r.input), r.canonical);
    }
}

TEST(RulePackWrite, PrettyLayout) {
    const auto pack = read_rule_pack_from_text(
        R"({"format":"darered/2","id":"x","name":"X","version":1,"role":"hunter","presentation":{"unit":"","icon":"map"}})");
    EXPECT_EQ(write_rule_pack_pretty(pack), R"({
  "format": "darered/2",
  "id": "x",
  "name": "X",
  "presentation": {
    "unit": "",
    "icon": "map",
    "description": "",
    "notes": []
  },
  "version": 1,
  "role": "hunter",
  "reference_program": null,
  "based_on": null,
  "filter": {
    "bands": [],
    "modes": [],
    "start_utc": null,
    "end_utc": null
  }
})");
}

// Key order, white space, the array form and nulls for absent members do
// not change the canonical text or the digest.
TEST(RulePackWrite, CanonicalTextIgnoresTheSourceLayout) {
    const char* a = R"({"format":"darered/2","id":"x","name":"X","version":1,"role":"participant"})";
    const char* b = R"( {"role":{"participant":null},"version":1,
        "name":"X","id":"x","format":"darered/2","scoring":null,"exports":[],"filter":{"dxcc":[]}} )";
    const char* c = R"(["darered/2","x","X",null,null,null,null,1,"participant",null,null,[false,[],[],null,null]])";
    const auto pa = read_rule_pack_from_text(a);
    EXPECT_EQ(json_value_digest(read_rule_pack_from_text(b)), json_value_digest(pa));
    EXPECT_EQ(json_value_digest(read_rule_pack_from_text(c)), json_value_digest(pa));
    EXPECT_EQ(json_value_digest(pa).size(), 64u);
    auto changed = pa;
    changed.version = 2;
    EXPECT_NE(json_value_digest(changed), json_value_digest(pa));
}

// Every fixture and every writer: reading the written text gives the same
// record and the same canonical text.
TEST(RulePackWrite, FixturesRoundTrip) {
    for (const auto& name : testing::fixture_names()) {
        SCOPED_TRACE(name);
        const RulePack pack = testing::load_fixture(name);
        const std::string canon = canonical(pack);
        const std::string texts[] = {compact(pack), write_rule_pack_pretty(pack), canon,
                                     json::write_compact(write_rule_pack_value(pack))};
        for (const auto& t : texts) {
            const auto back = read_rule_pack_from_text(t);
            EXPECT_EQ(back, pack);
            EXPECT_EQ(canonical(back), canon);
            EXPECT_EQ(read_rule_pack_from_bytes(as_bytes(t)), pack);
            EXPECT_EQ(read_rule_pack_from_content(json::parse_buffered(t)), pack);
        }
        // The value writer's text is the canonical text: every object sorted.
        EXPECT_EQ(json::write_compact(write_rule_pack_value(pack)), canon);
        EXPECT_EQ(json_value_canonical_bytes(pack), canon);
    }
}

}  // namespace
}  // namespace korvale::rules

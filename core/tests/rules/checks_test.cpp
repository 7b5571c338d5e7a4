// The rule-pack checks: every fixture passes, and each rule refuses with its
// own message, in the order the checks run.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "rules/checks.hpp"

namespace korvale::rules {
namespace {

// Several features share this one refusal, so the rows that expect it differ only in which feature
// they add to a `darered/2` pack. The adjacent pieces join into a single line, and the space at
// the end of a piece is part of the compared text.
const char* kV3Only =
    "counted fields, the DXCC filter, credited channels, the sent and received exchange, the field and wpx_prefix "
    "dimensions and activation_unique_by require darered/3";

// A pack that passes all checks, so that a row's edit is the sole cause of its refusal. Scoring
// and requirements are both set because one without the other is refused. The unique key is
// `dxcc`, which `darered/1` does not admit; rows that aim at another rule of that format replace
// the key with `band` first.
RulePack base(const char* format = "darered/3") {
    RulePack p;
    p.format = format;
    p.id = "test-pack";
    p.name = "Test";
    p.version = 1;
    p.role = Role::hunter;
    p.scoring = Scoring{1, {Field::dxcc}, std::nullopt};
    p.requirements = Requirements{10, {}, {}};
    return p;
}

// The smallest recipe that passes: grouping by `station_call` is mandatory and nothing else is
// demanded. The id is a parameter because ids must differ within a pack.
ExportRule recipe(std::string id) {
    return ExportRule{std::move(id), "Log", model::OutputFormat::adif, {model::GroupBy::station_call}, {}};
}

// An empty list leaves the field with no values at all. That is a refusal in itself, and also the
// starting point for rows that then set a pattern, as exactly one kind of value may be given.
CountedField list_field(std::vector<std::string> list) {
    CountedField f;
    f.adif = "STATE";
    f.label = "State";
    f.values.list = std::move(list);
    return f;
}
// Both ends belong to the range: 3 and 5 stand for 3, 4 and 5. The order is not checked here, so a
// descending pair can be built and handed to the checks.
CountedField range_field(std::uint32_t low, std::uint32_t high) {
    CountedField f;
    f.adif = "CQZ";
    f.label = "Zone";
    f.values.range = std::array<std::uint32_t, 2>{low, high};
    return f;
}

// The check returns an empty optional when nothing is wrong. Folding that into "ok" lets accepted
// and refused packs be compared as plain texts.
std::string problem(const RulePack& p) { return rule_pack_problem(p).value_or("ok"); }

// Both entry points are tried on each fixture: one returns the problem as text, the other throws.
// The trace adds the fixture's name to a failure, which would otherwise not tell which pack it
// was.
TEST(RulePackChecks, FixturesPass) {
    for (const auto& name : testing::fixture_names()) {
        SCOPED_TRACE(name);
        const auto pack = testing::load_fixture(name);
        EXPECT_EQ(problem(pack), "ok");
        EXPECT_NO_THROW(validate_rule_pack(pack));
    }
    // The tables below rest on this: if the unedited pack were refused, a row could see that
    // refusal and not the one its edit provokes.
    EXPECT_EQ(problem(base()), "ok");
}

// The first check that fails supplies the message, so a row with a single fault pins the wording
// and a row with several also pins the order of the checks. Reordering the checks can break rows
// here even when the same packs are still refused.
TEST(RulePackChecks, EachRuleRefuses) {
    using Edit = std::function<void(RulePack&)>;
    const struct {
        const char* what;
        Edit edit;
        std::string expected;
    } rows[] = {
        // Formats and what they admit.
        {"v2 counted field",
         [](RulePack& p) {
             p.format = "darered/2";
             p.field = range_field(1, 40);
             p.scoring->unique_by = {Field::field};
         },
         kV3Only},
        {"v2 dxcc filter",
         [](RulePack& p) {
             p.format = "darered/2";
             p.filter.dxcc = {291};
         },
         kV3Only},
        {"v2 wpx multiplier",
         [](RulePack& p) {
             p.format = "darered/2";
             // The multiplier counts as a use of the dimension just as a unique key does, so
             // `wpx_prefix` needs `darered/3` in either place.
             p.scoring->multiplier = Field::wpx_prefix;
         },
         kV3Only},
        {"v2 sent",
         [](RulePack& p) {
             p.format = "darered/2";
             p.logging = Logging{"A", {}, {ExchangePart::serial}, {}};
         },
         kV3Only},
        {"unknown format with logging",
         [](RulePack& p) {
             // The pack has two faults, an unknown format and a logging block. The logging rule
             // answers first, which is why the message names `darered/2`; without logging, an
             // unknown format gets "unsupported rule format".
             p.format = "darered/9";
             p.logging = Logging{"A", {}, {}, {}};
         },
         "logging fields require darered/2"},
        {"unknown format", [](RulePack& p) { p.format = "darered/4"; }, "unsupported rule format"},
        {"empty format",
         [](RulePack& p) {
             p.format = "";
             p.scoring->unique_by = {Field::band};
         },
         "unsupported rule format"},
        {"v1 without scoring",
         [](RulePack& p) {
             p.format = "darered/1";
             p.scoring.reset();
             // Both parts are removed so that the pairing rule holds and the demand of `darered/1`
             // for scoring is reached. The next row removes scoring alone and is stopped by the
             // pairing rule, which therefore runs earlier.
             p.requirements.reset();
         },
         "darered/1 requires scoring and does not support exports"},
        {"v1 requirements alone",
         [](RulePack& p) {
             p.format = "darered/1";
             p.scoring.reset();
         },
         "scoring and requirements must appear together"},
        {"v1 dxcc key", [](RulePack& p) { p.format = "darered/1"; }, "DXCC and confirmation rules require darered/2"},
        {"v1 confirmed only",
         [](RulePack& p) {
             p.format = "darered/1";
             p.filter.confirmed_only = true;
             // The DXCC key and `confirmed_only` share one message. With `dxcc` left as the key
             // the row would pass even if `confirmed_only` were not checked.
             p.scoring->unique_by = {Field::band};
         },
         "DXCC and confirmation rules require darered/2"},
        {"v1 exports",
         [](RulePack& p) {
             p.format = "darered/1";
             p.scoring->unique_by = {Field::band};
             p.exports = {recipe("a")};
         },
         "darered/1 requires scoring and does not support exports"},
        {"v1 presentation",
         [](RulePack& p) {
             p.format = "darered/1";
             p.presentation = Presentation{"u", "map", "", {}};
         },
         "presentation requires darered/2"},
        {"v2 scoring alone",
         [](RulePack& p) {
             p.format = "darered/2";
             p.requirements.reset();
         },
         "scoring and requirements must appear together"},
        {"v2 nothing",
         [](RulePack& p) {
             p.format = "darered/2";
             p.requirements.reset();
             // With scoring, requirements and exports all absent, nothing is left for the pack to
             // do. A single recipe is enough to avoid this refusal, as the table of accepted packs
             // shows.
             p.scoring.reset();
         },
         "empty rule pack"},
        {"17 exports",
         [](RulePack& p) {
             // The ids run from r0 to r16 and are distinct, so the count is the fault and not a
             // repeated id. Sixteen recipes are accepted.
             for (int i = 0; i < 17; ++i) p.exports.push_back(recipe("r" + std::to_string(i)));
         },
         "too many export recipes"},
        // Activation keys.
        {"activation by a hunter", [](RulePack& p) { p.requirements->activation_unique_by = {Field::remote_call}; },
         "activation_unique_by belongs to an activator program with a reference_program"},
        {"activation without remote_call",
         [](RulePack& p) {
             p.role = Role::activator;
             p.reference_program = "POTA";
             // Role and reference program are set so that the rule about activators is met. `band`
             // and `mode` are both permitted keys; what is missing is `remote_call`, which must
             // always be among them.
             p.requirements->activation_unique_by = {Field::band, Field::mode};
         },
         "activation_unique_by takes remote_call and any of band, mode and remote_reference, each once"},
        {"activation twice",
         [](RulePack& p) {
             p.role = Role::activator;
             p.reference_program = "POTA";
             p.requirements->activation_unique_by = {Field::remote_call, Field::remote_call};
         },
         "activation_unique_by takes remote_call and any of band, mode and remote_reference, each once"},
        // Credit channels and the DXCC filter.
        {"credit without confirmed_only", [](RulePack& p) { p.filter.credit = {Channel::lotw}; },
         "credited channels need confirmed_only"},
        {"credit twice",
         [](RulePack& p) {
             // Credited channels are refused without `confirmed_only`, so it has to be on before
             // the repeated channel can be what is reported.
             p.filter.confirmed_only = true;
             p.filter.credit = {Channel::lotw, Channel::lotw};
         },
         "a credited channel is named twice"},
        {"dxcc 0", [](RulePack& p) { p.filter.dxcc = {0}; }, "invalid DXCC filter"},
        {"dxcc 1000", [](RulePack& p) { p.filter.dxcc = {1000}; }, "invalid DXCC filter"},
        {"dxcc twice",
         [](RulePack& p) {
             // 291 lies within the accepted 1 to 999, so the repetition alone makes the filter
             // invalid.
             p.filter.dxcc = {291, 291};
         },
         "invalid DXCC filter"},
        // Counted fields.
        {"field and reference",
         [](RulePack& p) {
             p.field = range_field(1, 40);
             p.reference_program = "POTA";
         },
         "a program has either a reference field or a counted field, not both"},
        {"lower-case adif",
         [](RulePack& p) {
             p.field = list_field({"A"});
             p.field->adif = "pota_ref";
         },
         "counted field must be an ADIF name of up to 32 characters A-Z, 0-9 and _"},
        {"a _REF name",
         [](RulePack& p) {
             p.field = list_field({"A"});
             // The name satisfies the rule on characters and length, so it reaches the later check
             // that keeps out fields the contact already holds. The refusal starts with the
             // offending name, unlike the fixed text for a malformed one.
             p.field->adif = "POTA_REF";
         },
         "POTA_REF cannot be a counted field: the contact already holds it elsewhere"},
        {"MY_SIG",
         [](RulePack& p) {
             p.field = list_field({"A"});
             p.field->adif = "MY_SIG";
         },
         "MY_SIG cannot be a counted field: the contact already holds it elsewhere"},
        {"own metadata",
         [](RulePack& p) {
             p.field = list_field({"A"});
             p.field->adif = "APP_KORVALE_X";
         },
         "APP_KORVALE_X cannot be a counted field: the contact already holds it elsewhere"},
        {"GRIDSQUARE",
         [](RulePack& p) {
             p.field = list_field({"A"});
             p.field->adif = "GRIDSQUARE";
         },
         "GRIDSQUARE cannot be a counted field: the contact already holds it elsewhere"},
        {"blank label",
         [](RulePack& p) {
             p.field = list_field({"A"});
             // A space and an ideographic space take four bytes in UTF-8, well within 1-32. The
             // label is still refused, so the length is measured after trimming, and the trimming
             // covers white space beyond ASCII.
             p.field->label = " \u3000";
         },
         "counted field label must have 1-32 bytes"},
        {"range and list",
         [](RulePack& p) {
             p.field = range_field(1, 2);
             // The range is valid and so is the list; having both is the fault. Exactly one of
             // range, list and pattern may be given.
             p.field->values.list = {"A"};
         },
         "counted field values must be exactly one of range, list or pattern"},
        {"nothing given", [](RulePack& p) { p.field = list_field({}); },
         "counted field values must be exactly one of range, list or pattern"},
        {"descending range", [](RulePack& p) { p.field = range_field(5, 4); },
         "counted field range must be ascending within 0-100000"},
        {"range too high", [](RulePack& p) { p.field = range_field(0, 100001); },
         "counted field range must be ascending within 0-100000"},
        {"long list", [](RulePack& p) { p.field = list_field(std::vector<std::string>(1025, "A")); },
         "counted field list is too long"},
        {"lower-case value", [](RulePack& p) { p.field = list_field({"ab"}); },
         "counted field values must be uppercase ASCII without spaces or commas"},
        {"value with a comma", [](RulePack& p) { p.field = list_field({"A,B"}); },
         "counted field values must be uppercase ASCII without spaces or commas"},
        {"value twice",
         [](RulePack& p) {
             p.field = list_field({"A", "A"});
         },
         "duplicate counted field value"},
        {"example outside range",
         [](RulePack& p) {
             p.field = range_field(1, 50);
             p.field->example = "51";
         },
         "counted field example is not one of its values"},
        {"negative example",
         [](RulePack& p) {
             p.field = range_field(1, 50);
             // A minus sign is no part of a value, although a leading plus is accepted, as in the
             // padded example among the accepted packs.
             p.field->example = "-1";
         },
         "counted field example is not one of its values"},
        {"long example",
         [](RulePack& p) {
             p.field = list_field({"A"});
             // The text is 33 characters long and also missing from the list. The length is what
             // gets reported, so it is checked before membership.
             p.field->example = std::string(33, 'A');
         },
         "counted field example must have 1-32 characters"},
        {"bad field pattern",
         [](RulePack& p) {
             p.field = list_field({});
             // The patterns of counted fields go through the check used for reference formats,
             // which is why the message speaks of a reference pattern. The list stays empty, since
             // a list and a pattern together would be refused first.
             p.field->values.pattern = "[A-Z]+";
         },
         "reference pattern must be anchored with ^ and $"},
        {"field dimension alone", [](RulePack& p) { p.scoring->unique_by = {Field::field}; },
         "the field dimension requires a counted field"},
        // Logging.
        {"contest id",
         [](RulePack& p) {
             p.logging = Logging{"cq-ww", {}, {}, {}};
         },
         "invalid contest identifier"},
        {"blank label",
         [](RulePack& p) {
             p.logging = Logging{"CQ-WW", " ", {}, {}};
         },
         "invalid exchange label"},
        {"part twice",
         [](RulePack& p) {
             p.logging = Logging{"CQ-WW", {}, {ExchangePart::serial, ExchangePart::serial}, {}};
         },
         "a sent exchange part is named twice"},
        {"received serial",
         [](RulePack& p) {
             // `serial` may be sent but not received: the received exchange accepts nothing but a
             // zone.
             p.logging = Logging{"CQ-WW", {}, {}, ExchangePart::serial};
         },
         "the received exchange can only name a zone"},
        // Reference format and presentation.
        {"v1 reference format",
         [](RulePack& p) {
             // This pack breaks more than one rule: its `dxcc` key is not allowed in `darered/1`
             // and it names no reference program. The format demand of `reference_format` is
             // reported ahead of both.
             p.format = "darered/1";
             p.reference_format = ReferenceFormat{"US-1234", {}};
         },
         "reference_format requires darered/2"},
        {"reference format alone",
         [](RulePack& p) {
             p.reference_format = ReferenceFormat{"US-1234", {}};
         },
         "reference_format requires reference_program"},
        {"lower-case example",
         [](RulePack& p) {
             p.reference_program = "POTA";
             p.reference_format = ReferenceFormat{"us-1234", {}};
         },
         "reference example must be uppercase ASCII without spaces or commas"},
        {"unit 65 bytes",
         [](RulePack& p) {
             p.presentation = Presentation{std::string(65, 'u'), "map", "", {}};
         },
         "presentation is too large"},
        {"17 notes",
         [](RulePack& p) {
             // The notes are seventeen empty texts, so their number is at fault and not their
             // size.
             p.presentation = Presentation{"u", "map", "", std::vector<std::string>(17)};
         },
         "presentation is too large"},
        {"icon Globe",
         [](RulePack& p) {
             p.presentation = Presentation{"u", "Globe", "", {}};
         },
         "unsupported program icon"},
        // Export recipes.
        {"recipe id", [](RulePack& p) { p.exports = {recipe("a b")}; }, "invalid export recipe id"},
        {"recipe name",
         [](RulePack& p) {
             p.exports = {recipe("a")};
             p.exports[0].name = "\t";
         },
         "invalid export recipe name"},
        {"recipe without station",
         [](RulePack& p) {
             p.exports = {recipe("a")};
             p.exports[0].group_by = {model::GroupBy::utc_date};
         },
         "export must group by station_call"},
        {"recipe grouping twice",
         [](RulePack& p) {
             p.exports = {recipe("a")};
             p.exports[0].group_by.push_back(model::GroupBy::station_call);
         },
         "invalid export grouping"},
        {"recipe reference group",
         [](RulePack& p) {
             p.exports = {recipe("a")};
             // This adds to the `station_call` grouping already in the recipe, so the rule on
             // mandatory grouping is met and the absent reference program is what remains.
             p.exports[0].group_by.push_back(model::GroupBy::local_reference);
         },
         "local_reference grouping requires reference_program"},
        {"recipe metadata",
         [](RulePack& p) {
             p.exports = {recipe("a")};
             // The name is well formed as an ADIF field, unlike the lower-case `call` of the next
             // row, and is refused for what it denotes.
             p.exports[0].required_fields = {"APP_KORVALE_ID"};
         },
         "internal metadata is not an export requirement"},
        {"recipe field",
         [](RulePack& p) {
             p.exports = {recipe("a")};
             p.exports[0].required_fields = {"call"};
         },
         "invalid required ADIF field"},
        {"recipe twice",
         [](RulePack& p) {
             p.exports = {recipe("a"), recipe("a")};
         },
         "duplicate export recipe id"},
        // Identity and limits.
        {"empty id", [](RulePack& p) { p.id = ""; }, "invalid program id"},
        {"id with slash", [](RulePack& p) { p.id = "a/b"; }, "invalid program id"},
        {"version 0", [](RulePack& p) { p.version = 0; }, "invalid name/version"},
        {"name 257 bytes", [](RulePack& p) { p.name = std::string(257, 'n'); }, "invalid name/version"},
        {"points 0", [](RulePack& p) { p.scoring->points = 0; }, "invalid scoring limits"},
        {"points 1000001", [](RulePack& p) { p.scoring->points = 1000001; }, "invalid scoring limits"},
        {"five keys",
         [](RulePack& p) {
             // The five keys all differ, so the fault is their number and not a repetition.
             p.scoring->unique_by = {Field::band, Field::mode, Field::dxcc, Field::utc_date, Field::remote_call};
         },
         "invalid scoring limits"},
        {"score too high", [](RulePack& p) { p.requirements->minimum_score = 1000000000001ULL; },
         "invalid requirements"},
        {"65 calls", [](RulePack& p) { p.requirements->required_calls = std::vector<std::string>(65, "W1AW"); },
         "invalid requirements"},
        {"band twice",
         [](RulePack& p) {
             p.filter.bands = {"20m", "20m"};
         },
         "duplicate filter/requirement value"},
        {"empty mode", [](RulePack& p) { p.filter.modes = {""}; }, "invalid filter/requirement values"},
        {"empty call", [](RulePack& p) { p.requirements->required_calls = {""}; }, "invalid filter/requirement values"},
        // Dates.
        {"offset date", [](RulePack& p) { p.filter.start_utc = "2025-01-01T00:00:00+01:00"; },
         "rule dates must be UTC"},
        {"no such day", [](RulePack& p) { p.filter.start_utc = "2025-02-30T00:00:00Z"; }, "input is out of range"},
        {"equal dates", [](RulePack& p) { p.filter.start_utc = p.filter.end_utc = "2025-01-01T00:00:00Z"; },
         "empty rule time interval"},
        // based_on.
        {"62 digits", [](RulePack& p) { p.based_on = std::string(62, 'a'); }, "based_on must be a SHA-256 digest"},
        {"63 digits", [](RulePack& p) { p.based_on = std::string(63, 'a'); }, "Odd number of digits"},
        {"not hex", [](RulePack& p) { p.based_on = "zz" + std::string(62, 'a'); },
         "Invalid character 'z' at position 0"},
        {"empty reference program", [](RulePack& p) { p.reference_program = ""; }, "invalid reference program"},
        // Reference dimensions.
        {"reference without program", [](RulePack& p) { p.scoring->unique_by = {Field::remote_reference}; },
         "reference field requires reference_program"},
        {"two references",
         [](RulePack& p) {
             p.reference_program = "POTA";
             // Two reference fields cannot share the unique key. One of them as key and the other
             // as multiplier is accepted.
             p.scoring->unique_by = {Field::local_reference, Field::remote_reference};
         },
         "only one reference dimension supported in a unique key"},
    };
    // A failing row does not stop the loop, and its label is printed because many rows expect the
    // same message.
    for (const auto& r : rows) {
        RulePack p = base();
        // An edit may reach through `scoring` and `requirements` because the base pack sets both.
        // `field`, `logging` and `presentation` start empty, so a row has to assign them before
        // changing a member. The pack is built anew for each row and no edit carries over.
        r.edit(p);
        EXPECT_EQ(problem(p), r.expected) << r.what;
    }
}

// What the checks accept at their limits.
TEST(RulePackChecks, AcceptedAtTheLimits) {
    using Edit = std::function<void(RulePack&)>;
    // These rows sit just inside limits whose far side is refused in the table above, such as 16
    // recipes against 17, a unit of 64 bytes against 65, or a minimum score of 10^12 against one
    // more. Together they fix each such limit from both sides.
    const struct {
        const char* what;
        Edit edit;
    } rows[] = {
        {"v2 exports only",
         [](RulePack& p) {
             p.format = "darered/2";
             p.scoring.reset();
             p.requirements.reset();
             p.exports = {recipe("a")};
         }},
        {"16 exports",
         [](RulePack& p) {
             for (int i = 0; i < 16; ++i) p.exports.push_back(recipe("r" + std::to_string(i)));
         }},
        {"MY_STATE",
         [](RulePack& p) {
             p.field = list_field({"CT"});
             // The ban on fields the contact already holds does not cover every `MY_` name:
             // `MY_SIG` is refused, `MY_STATE` is accepted.
             p.field->adif = "MY_STATE";
         }},
        {"CNTY",
         [](RulePack& p) {
             p.field = list_field({"HARTFORD"});
             p.field->adif = "CNTY";
         }},
        {"range 1-100000", [](RulePack& p) { p.field = range_field(1, 100000); }},
        {"pattern without example",
         [](RulePack& p) {
             p.field = list_field({});
             p.field->values.pattern = "^[0-9]+$";
         }},
        {"padded example",
         [](RulePack& p) {
             p.field = range_field(1, 50);
             // The example is normalized before it is looked up: the spaces are trimmed, the plus
             // sign and the leading zero dropped, and the resulting 7 lies within 1 to 50.
             p.field->example = " +07 ";
         }},
        {"upper-case based_on", [](RulePack& p) { p.based_on = std::string(64, 'A'); }},
        {"dxcc 1 and 999",
         [](RulePack& p) {
             p.filter.dxcc = {1, 999};
         }},
        {"score 10^12", [](RulePack& p) { p.requirements->minimum_score = 1000000000000ULL; }},
        {"unit 64 bytes",
         [](RulePack& p) {
             p.presentation = Presentation{std::string(64, 'u'), "trophy", "", {}};
         }},
        {"one reference and a multiplier",
         [](RulePack& p) {
             p.reference_program = "POTA";
             p.scoring->unique_by = {Field::local_reference};
             p.scoring->multiplier = Field::remote_reference;
         }},
        {"reference group with program",
         [](RulePack& p) {
             p.reference_program = "POTA";
             p.exports = {recipe("a")};
             p.exports[0].group_by.push_back(model::GroupBy::local_reference);
         }},
        {"t separator and fraction",
         [](RulePack& p) {
             p.filter.start_utc = "2025-01-01t00:00:00.5Z";
             // The dates have to be compared as instants. The start is half a second before the
             // end, so the interval is not empty, yet as texts they would sort the other way
             // round, because a space comes before the letter t.
             p.filter.end_utc = "2025-01-01 00:00:01Z";
         }},
    };
    for (const auto& r : rows) {
        RulePack p = base();
        r.edit(p);
        EXPECT_EQ(problem(p), "ok") << r.what;
    }
    RulePack bad = base("darered/4");
    // The same fault that is returned as text by the one function must be thrown as an Error by
    // the other.
    EXPECT_THROW(validate_rule_pack(bad), Error);
}

// "ok" does not mean that the example matches the pattern: `US-1234` is accepted beside
// `^[A-Z0-9]+$`, which has no hyphen. The pattern is tested for its anchors, its length, syntax
// the entry form cannot run, and whether it parses. The lookahead row shows that unsupported
// syntax has its own message and is not called invalid.
TEST(ReferenceFormatChecks, ExampleAndPattern) {
    const struct {
        const char* example;
        std::optional<std::string> pattern;
        const char* expected;
    } rows[] = {
        {"US-1234", std::nullopt, "ok"},
        {"US-1234", "^[A-Z0-9]{1,4}-[0-9]{4,5}$", "ok"},
        {"AB-1234", "^(?:AB|CD)-[0-9]{4}$", "ok"},
        {"US-1234", "^(?i)ab$", "reference pattern uses syntax the entry form cannot run"},
        {"US-1234", "^(?P<x>A)$", "reference pattern uses syntax the entry form cannot run"},
        {"US-1234", "^(?=A)A$", "reference pattern uses syntax the entry form cannot run"},
        {"US-1234", "^[[:alpha:]]+$", "reference pattern uses syntax the entry form cannot run"},
        {"US-1234", "^\\AX$", "reference pattern uses syntax the entry form cannot run"},
        {"US-1234", "^X\\z$", "reference pattern uses syntax the entry form cannot run"},
        {"US-1234", "^[A-Z$", "reference pattern is not a valid expression"},
        {"US-1234", "^\\p{L}+$", "reference pattern is not a valid expression"},
        {"US-1234", "^(A$", "reference pattern is not a valid expression"},
        {"US-1234", "^A)$", "reference pattern is not a valid expression"},
        {"US-1234", "^A|*B$", "reference pattern is not a valid expression"},
        {"US-1234", "^A{3,2}$", "reference pattern is not a valid expression"},
        {"US-1234", "^[Z-A]$", "reference pattern is not a valid expression"},
        {"US-1234", "^(A)\\1$", "reference pattern is not a valid expression"},
        {"US-1234", "^[A-Z0-9]+$", "ok"},
        {"US-1234", "^\\d{2}\\x41[^,\\s]\\.$", "ok"},
        {"US-1234", "^[a-z&&[^x]]|[0-9--5]?$", "ok"},
        {"US-1234", "^[]a]$", "ok"},
        {"US-1234", "[A-Z]+", "reference pattern must be anchored with ^ and $"},
        {"US-1234", "", "reference pattern must be anchored with ^ and $"},
        {"US-1234", "^" + std::string(255, 'A') + "$", "reference pattern is too long"},
        {"us-1234", std::nullopt, "reference example must be uppercase ASCII without spaces or commas"},
        {"US 1234", std::nullopt, "reference example must be uppercase ASCII without spaces or commas"},
        {"", std::nullopt, "reference example must have 1-32 characters"},
        {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", std::nullopt, "reference example must have 1-32 characters"},
    };
    for (const auto& r : rows) {
        // A missing pattern is allowed and leaves only the example to be judged. An empty pattern
        // is not the same as a missing one: it lacks the anchors and is refused.
        EXPECT_EQ(reference_format_problem({r.example, r.pattern}).value_or("ok"), r.expected)
            << r.example << " " << r.pattern.value_or("(none)");
    }
    // 250 levels of groups parse; 251 do not.
    EXPECT_TRUE(reference_pattern_parses("^" + std::string(250, '(') + "A" + std::string(250, ')') + "$"));
    // The parser is called directly because these patterns exceed 500 characters, and
    // `reference_format_problem` would refuse them as too long before their depth mattered.
    EXPECT_FALSE(reference_pattern_parses("^" + std::string(251, '(') + "A" + std::string(251, ')') + "$"));
}

// An empty optional is the answer for a text that is not a valid value; nothing is thrown. Input
// is trimmed and raised to upper case before it is compared, so " abc " finds `ABC`, and a text of
// spaces alone is no value.
TEST(CountedFieldValues, NormalizeAndList) {
    const auto abc = list_field({"ABC"});
    EXPECT_EQ(normalize_reference_code(abc, " abc "), "ABC");
    EXPECT_EQ(normalize_reference_code(abc, "ABD"), std::nullopt);
    EXPECT_EQ(normalize_reference_code(abc, "  "), std::nullopt);
    const auto zones = range_field(1, 50);
    // Numbers come back in one canonical spelling, so "7", "07" and "+7" cannot be counted as
    // three different zones.
    EXPECT_EQ(normalize_reference_code(zones, " +07 "), "7");
    EXPECT_EQ(normalize_reference_code(zones, "51"), std::nullopt);
    EXPECT_EQ(normalize_reference_code(zones, "+"), std::nullopt);
    EXPECT_EQ(normalize_reference_code(zones, "7a"), std::nullopt);
    // This is 2^32, one more than the 32-bit bounds can hold. Overflow is treated as no match.
    EXPECT_EQ(normalize_reference_code(zones, "4294967296"), std::nullopt);
    auto pattern = list_field({});
    pattern.values.pattern = "^[A-Z]+$";
    // The pattern is not applied when a value is normalized: the result contains a space, which
    // `^[A-Z]+$` does not admit. The length limit still holds, as the 33 characters of the next
    // line show.
    EXPECT_EQ(normalize_reference_code(pattern, "any thing"), "ANY THING");
    EXPECT_EQ(normalize_reference_code(pattern, std::string(33, 'a')), std::nullopt);

    EXPECT_EQ(counted_field_value_set(range_field(3, 5)), (std::vector<std::string>{"3", "4", "5"}));
    EXPECT_EQ(counted_field_value_set(abc), std::vector<std::string>{"ABC"});
    // An empty optional says that the values cannot be enumerated, which differs from the empty
    // list returned for the oversized range below. Callers must keep the two apart.
    EXPECT_EQ(counted_field_value_set(pattern), std::nullopt);
    // An unchecked range is not listed number by number.
    EXPECT_EQ(counted_field_value_set(range_field(0, 4294967295u)), std::vector<std::string>{});

    // The spaces are trimmed, the letters raised to upper case and the locator cut to its first
    // four characters, so `jo91AB` counts as `JO91`. What remains must be two letters from A to R
    // and two digits: `JS91` fails on its S, and the other two are a character short.
    EXPECT_EQ(normalize_field_value(" jo91AB "), "JO91");
    EXPECT_EQ(normalize_field_value("JS91"), std::nullopt);
    EXPECT_EQ(normalize_field_value("J91"), std::nullopt);
    EXPECT_EQ(normalize_field_value("JO9"), std::nullopt);
}

}  // namespace
}  // namespace korvale::rules

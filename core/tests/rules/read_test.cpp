// The readers of the rule-pack records: what each accepts, and every
// refusal with its text, from JSON text (with the place) and from buffered
// content (without).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reading.hpp"
#include "rules/rule_pack.hpp"
#include "rules/rule_pack_json.hpp"

namespace korvale::rules {
namespace {

using testing::check_rows;
using testing::read_all_same;
using testing::Row;

// The fifteen keys in the order the reader knows them, written out in the wording of the refusal
// for an unknown key. The same order gives the positions of the array form: counting from zero,
// `version` is element 7 and `role` element 8. Adding, renaming or moving a member of RulePack
// changes this text and can change the lengths expected in the array rows below.
const std::string kPackKeys =
    "one of `format`, `id`, `name`, `presentation`, `logging`, `reference_format`, `field`, `version`, `role`, "
    "`reference_program`, `based_on`, `filter`, `scoring`, `requirements`, `exports`";
// A pack with just the five members that may not be left out. The text stops before the closing
// brace so that a test can either end it or go on with more members. It is 74 characters long, and
// the expected columns of the rows built from it count on that, those of the signed envelope
// included; a longer id or name here would move them all.
const std::string kMinimal = R"({"format":"darered/2","id":"x","name":"X","version":1,"role":"participant")";

// The comma lands in column 75, so `more` starts in column 76. With `"rules":[]` the key fills
// columns 76 to 82, and the refusal names column 82, the closing quote of the key. `more` must
// hold at least one member, since an empty one would leave a comma right before the brace, which
// the reader refuses.
std::string pack_with(const std::string& more) { return kMinimal + "," + more + "}"; }

// Comparing with a pack built member by member shows that an optional member left out, one given
// as null and an empty `exports` list all end as what a fresh RulePack holds. Code behind the
// reader therefore cannot tell from the pack which of these forms the text used.
TEST(RulePackRead, AcceptsTheShapes) {
    RulePack minimal;
    minimal.format = "darered/2";
    minimal.id = "x";
    minimal.name = "X";
    minimal.version = 1;
    minimal.role = Role::participant;

    EXPECT_EQ(read_all_same<RulePack>(kMinimal + "}"), minimal);
    // Keys in another order, white space, nulls for the optional members.
    EXPECT_EQ(read_all_same<RulePack>(R"( { "role" : "participant", "version":1, "name":"X", "id":"x",
        "format":"darered/2", "presentation":null, "scoring":null, "reference_program":null,
        "based_on":null, "exports":[] } )"),
              minimal);
    // The array form reaches based_on; the sections are null.
    EXPECT_EQ(read_all_same<RulePack>(R"(["darered/2","x","X",null,null,null,null,1,"participant",null,null])"),
              minimal);
    // The single-key object form of an enumeration.
    EXPECT_EQ(
        read_all_same<RulePack>(R"({"format":"","id":"x","name":"X","version":1,"role":{"participant":null}})").role,
        Role::participant);
    // 4294967295 is the largest `version` that fits its 32 bits; the refusals below try the next
    // number up. The empty `format` does not get in the way, because the reader takes it as plain
    // text.
    EXPECT_EQ(
        read_all_same<RulePack>(R"({"format":"","id":"x","name":"X","version":4294967295,"role":"activator"})").version,
        4294967295u);
    // Any format reads; only the checks refuse it.
    EXPECT_EQ(read_all_same<RulePack>(R"({"format":"darered/9","id":"","name":"","version":0,"role":"hunter"})").format,
              "darered/9");
}

// The place in a text refusal shows how far the reader had come. In these rows a value of the
// wrong type is named at its last character, an unknown or repeated key at its closing quote, and
// a missing member at the closing brace, once no more keys can follow. In
// `{"format":null,"id":"x"}` the null fills columns 11 to 14, so the place is column 14 and the
// members still missing are not mentioned.
TEST(RulePackRead, Refusals) {
    // A row is the input, the outcome from JSON text and the outcome from buffered content. The
    // last has no place and sometimes other words: null becomes `unit value`, and surplus elements
    // are counted (16 against 15) where the text reader just meets trailing characters. Input that
    // is not valid JSON fails while it is being buffered, so in those rows both outcomes are the
    // same and both carry a place.
    const Row rows[] = {
        {R"("x")", R"(invalid type: string "x", expected struct RulePack at line 1 column 3)",
         R"(invalid type: string "x", expected struct RulePack)"},
        {"null", "invalid type: null, expected struct RulePack at line 1 column 4",
         "invalid type: unit value, expected struct RulePack"},
        {R"({"format":"darered/2","id":"x","name":"X","version":1})", "missing field `role` at line 1 column 54",
         "missing field `role`"},
        {R"({"format":"darered/2","id":"x","version":1})", "missing field `name` at line 1 column 43",
         "missing field `name`"},
        {pack_with(R"("rules":[])"), "unknown field `rules`, expected " + kPackKeys + " at line 1 column 82",
         "unknown field `rules`, expected " + kPackKeys},
        {pack_with(R"("Format":"x")"), "unknown field `Format`, expected " + kPackKeys + " at line 1 column 83",
         "unknown field `Format`, expected " + kPackKeys},
        {pack_with(R"("id":"y")"), "duplicate field `id` at line 1 column 79", "duplicate field `id`"},
        {pack_with(R"("presentation":null,"presentation":null)"), "duplicate field `presentation` at line 1 column 109",
         "duplicate field `presentation`"},
        {R"({"format":"darered/2","id":"x","name":"X","version":4294967296,"role":"hunter"})",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 62",
         "invalid value: integer `4294967296`, expected u32"},
        {R"({"format":"darered/2","id":"x","name":"X","version":-1,"role":"hunter"})",
         "invalid value: integer `-1`, expected u32 at line 1 column 54", "invalid value: integer `-1`, expected u32"},
        {R"({"format":"darered/2","id":"x","name":"X","version":1.0,"role":"hunter"})",
         "invalid type: floating point `1.0`, expected u32 at line 1 column 55",
         "invalid type: floating point `1.0`, expected u32"},
        {R"({"format":null,"id":"x"})", "invalid type: null, expected a string at line 1 column 14",
         "invalid type: unit value, expected a string"},
        {R"({"format":"darered/2","id":"x","name":"X","version":1,"role":"Hunter"})",
         "unknown variant `Hunter`, expected one of `hunter`, `activator`, `participant` at line 1 column 69",
         "unknown variant `Hunter`, expected one of `hunter`, `activator`, `participant`"},
        {pack_with(R"("filter":null)"), "invalid type: null, expected struct Filter at line 1 column 88",
         "invalid type: unit value, expected struct Filter"},
        {pack_with(R"("exports":null)"), "invalid type: null, expected a sequence at line 1 column 89",
         "invalid type: unit value, expected a sequence"},
        {R"(["darered/2","x","X"])", "invalid length 7, expected struct RulePack with 15 elements at line 1 column 21",
         "invalid length 7, expected struct RulePack with 15 elements"},
        {R"(["darered/2","x","X",null,null,null,null,1,"hunter",null])",
         "invalid length 10, expected struct RulePack with 15 elements at line 1 column 57",
         "invalid length 10, expected struct RulePack with 15 elements"},
        {R"(["darered/2","x","X",null,null,null,null,1,"hunter",null,null,{},null,null,[],1])",
         "trailing characters at line 1 column 79", "invalid length 16, expected 15 elements in sequence"},
        {kMinimal + "} x", "trailing characters at line 1 column 77", "trailing characters at line 1 column 77"},
        {R"({"format":nul})", "expected ident at line 1 column 14", "expected ident at line 1 column 14"},
        {R"({"format":"x",})", "trailing comma at line 1 column 15", "trailing comma at line 1 column 15"},
        {R"({"format":"x")", "EOF while parsing an object at line 1 column 13",
         "EOF while parsing an object at line 1 column 13"},
    };
    // In the array rows the three strings give length 7, not 3: elements 3 to 6 may be missing,
    // and `version` at position 7 is the first that may not. Ten elements give length 10 because
    // `based_on` has to be written out in the array form, if only as null, although the object
    // form may leave it out.
    check_rows<RulePack>(rows);
}

// An enumeration value is a string, or an object with one key whose value is null. The two ways of
// reading part at that value: the text reader wants null itself, while buffered content also takes
// an empty object. So `{"hunter":{}}` is refused by the first and accepted by the second, and a
// change that buffers a value before reading it also changes what is accepted.
TEST(RulePackRead, RoleForms) {
    // For an object where something else is wanted, the place is the character before its brace:
    // in `{"hunter":{}}` the inner brace is in column 11 and the refusal says 10. A value that is
    // neither a string nor an object is refused at its first character, with `expected value` and
    // no type named. A second key is noticed by the text reader right after the first null, in
    // column 14, while the buffered reader sees the whole map and refuses its size.
    const Row rows[] = {
        {R"("activator")", "ok", "ok"},
        {R"({"hunter":null})", "ok", "ok"},
        {R"({"hunter":{}})", "invalid type: map, expected unit at line 1 column 10", "ok"},
        {R"({"hunter":1})", "invalid type: integer `1`, expected unit at line 1 column 11",
         "invalid type: integer `1`, expected unit"},
        {R"({"hunter":null,"x":1})", "expected value at line 1 column 14",
         "invalid value: map, expected map with a single key"},
        {"{}", "expected value at line 1 column 2", "invalid value: map, expected map with a single key"},
        {"1", "expected value at line 1 column 1", "invalid type: integer `1`, expected string or map"},
        {"null", "expected value at line 1 column 1", "invalid type: unit value, expected string or map"},
        {R"("Hunter")",
         "unknown variant `Hunter`, expected one of `hunter`, `activator`, `participant` at line 1 column 8",
         "unknown variant `Hunter`, expected one of `hunter`, `activator`, `participant`"},
    };
    check_rows<Role>(rows);
}

// `contest_id` is the one required member. `exchange_label` and `received` take null as absent,
// but `sent` is a plain list: it may be left out or empty, and null is refused.
TEST(LoggingRead, AcceptsAndRefuses) {
    Logging only_id;
    only_id.contest_id = "CQ-WW";
    EXPECT_EQ(read_all_same<Logging>(R"({"contest_id":"CQ-WW"})"), only_id);
    EXPECT_EQ(read_all_same<Logging>(R"({"contest_id":"CQ-WW","exchange_label":null,"sent":[],"received":null})"),
              only_id);
    // One element is enough here, because the three members after `contest_id` all have a fallback
    // in the array form, the two optional ones included. That differs from `reference_program` and
    // `based_on` of the pack.
    EXPECT_EQ(read_all_same<Logging>(R"(["CQ-WW"])"), only_id);
    const auto full = read_all_same<Logging>(
        R"({"received":{"cq_zone":null},"sent":["locator","serial","serial"],"exchange_label":"","contest_id":"A"})");
    // An empty label is a value of its own and stays apart from an absent one, so a test for a
    // missing label must ask whether the optional holds a value, not whether the text is empty.
    EXPECT_EQ(full.exchange_label, "");
    // Order and repeats survive: `serial` given twice stays twice. The reader treats the list as a
    // sequence, not as a set.
    EXPECT_EQ(full.sent, (std::vector{ExchangePart::locator, ExchangePart::serial, ExchangePart::serial}));
    EXPECT_EQ(full.received, ExchangePart::cq_zone);

    const std::string keys = "one of `contest_id`, `exchange_label`, `sent`, `received`";
    const std::string parts = "one of `serial`, `cq_zone`, `itu_zone`, `locator`";
    // A key counts as given even when its value was null, so `received` as null and then as
    // `cq_zone` is a duplicate, refused at the second key in column 44 before its value is read. A
    // list in place of the single part fails at its bracket, column 30, since it can start neither
    // form of an enumeration.
    const Row rows[] = {
        {R"({"sent":[]})", "missing field `contest_id` at line 1 column 11", "missing field `contest_id`"},
        {R"({"contest_id":null})", "invalid type: null, expected a string at line 1 column 18",
         "invalid type: unit value, expected a string"},
        {R"({"contest_id":"A","sent":null})", "invalid type: null, expected a sequence at line 1 column 29",
         "invalid type: unit value, expected a sequence"},
        {R"({"contest_id":"A","sent":"serial"})",
         R"(invalid type: string "serial", expected a sequence at line 1 column 33)",
         R"(invalid type: string "serial", expected a sequence)"},
        {R"({"contest_id":"A","received":["serial"]})", "expected value at line 1 column 30",
         "invalid type: sequence, expected string or map"},
        {R"({"contest_id":"A","sent":["SERIAL"]})",
         "unknown variant `SERIAL`, expected " + parts + " at line 1 column 34",
         "unknown variant `SERIAL`, expected " + parts},
        {R"({"contest_id":"A","sent":[{}]})", "expected value at line 1 column 28",
         "invalid value: map, expected map with a single key"},
        {R"({"contest_id":"A","sent":[{"serial":{}}]})", "invalid type: map, expected unit at line 1 column 36", "ok"},
        {R"({"contest_id":"A","Received":null})", "unknown field `Received`, expected " + keys + " at line 1 column 28",
         "unknown field `Received`, expected " + keys},
        {R"({"contest_id":"A","received":null,"received":"cq_zone"})", "duplicate field `received` at line 1 column 44",
         "duplicate field `received`"},
        {"[]", "invalid length 0, expected struct Logging with 4 elements at line 1 column 2",
         "invalid length 0, expected struct Logging with 4 elements"},
        {R"(["A",null,[],null,1])", "trailing characters at line 1 column 19",
         "invalid length 5, expected 4 elements in sequence"},
        {"7", "invalid type: integer `7`, expected struct Logging at line 1 column 1",
         "invalid type: integer `7`, expected struct Logging"},
    };
    check_rows<Logging>(rows);
}

// `unit` and `icon` are required and are looked for in that order, so `{}` names `unit` alone.
// `description` and `notes` fall back to empty text and an empty list, which is why the
// two-element array and the object with both written out empty give the same value. Neither is
// optional in the sense of taking null.
TEST(PresentationRead, AcceptsAndRefuses) {
    Presentation p;
    p.unit = "entities";
    p.icon = "globe";
    EXPECT_EQ(read_all_same<Presentation>(R"({"unit":"entities","icon":"globe"})"), p);
    EXPECT_EQ(read_all_same<Presentation>(R"(["entities","globe"])"), p);
    EXPECT_EQ(read_all_same<Presentation>(R"({"notes":[],"icon":"globe","description":"","unit":"entities"})"), p);

    const std::string keys = "one of `unit`, `icon`, `description`, `notes`";
    // A bad element inside `notes` is refused with the place of that element, column 39 for the 1
    // in `["a",1]`, and the text does not say which member the list belongs to. From buffered
    // content, where there is no place, the message alone cannot tell it apart from a bad `unit`
    // or `icon`.
    const Row rows[] = {
        {"{}", "missing field `unit` at line 1 column 2", "missing field `unit`"},
        {R"({"unit":"x"})", "missing field `icon` at line 1 column 12", "missing field `icon`"},
        {R"({"unit":"x","icon":"map","description":null})", "invalid type: null, expected a string at line 1 column 43",
         "invalid type: unit value, expected a string"},
        {R"({"unit":"x","icon":"map","notes":null})", "invalid type: null, expected a sequence at line 1 column 37",
         "invalid type: unit value, expected a sequence"},
        {R"({"unit":"x","icon":"map","notes":["a",1]})",
         "invalid type: integer `1`, expected a string at line 1 column 39",
         "invalid type: integer `1`, expected a string"},
        {R"({"unit":"x","icon":"map","icon":"map"})", "duplicate field `icon` at line 1 column 31",
         "duplicate field `icon`"},
        {R"({"Unit":"x"})", "unknown field `Unit`, expected " + keys + " at line 1 column 7",
         "unknown field `Unit`, expected " + keys},
        {R"(["x"])", "invalid length 1, expected struct Presentation with 4 elements at line 1 column 5",
         "invalid length 1, expected struct Presentation with 4 elements"},
        {R"(["x","map","",[],1])", "trailing characters at line 1 column 18",
         "invalid length 5, expected 4 elements in sequence"},
    };
    check_rows<Presentation>(rows);
}

// `pattern` is optional, and an empty pattern is kept as an empty string instead of turning into
// an absent one. In the array form it may simply be missing.
TEST(ReferenceFormatRead, AcceptsAndRefuses) {
    ReferenceFormat f;
    f.example = "US-1234";
    EXPECT_EQ(read_all_same<ReferenceFormat>(R"({"example":"US-1234"})"), f);
    EXPECT_EQ(read_all_same<ReferenceFormat>(R"({"example":"US-1234","pattern":null})"), f);
    EXPECT_EQ(read_all_same<ReferenceFormat>(R"(["US-1234"])"), f);
    EXPECT_EQ(read_all_same<ReferenceFormat>(R"({"pattern":"","example":"A"})").pattern, "");

    // The wording of the key list follows its length: two names are joined by `or`, three or more
    // come after `one of`, and a single name stands alone, as with the export format. A third
    // member in this record would change the phrase as well as the names.
    const Row rows[] = {
        {R"({"pattern":"^[A-Z0-9]{1,4}-[0-9]{4,5}$"})", "missing field `example` at line 1 column 40",
         "missing field `example`"},
        {"[]", "invalid length 0, expected struct ReferenceFormat with 2 elements at line 1 column 2",
         "invalid length 0, expected struct ReferenceFormat with 2 elements"},
        {R"({"example":"A","pattern":null,"pattern":"^A$"})", "duplicate field `pattern` at line 1 column 39",
         "duplicate field `pattern`"},
        {R"({"example":"A","patern":"^A$"})",
         "unknown field `patern`, expected `example` or `pattern` at line 1 column 23",
         "unknown field `patern`, expected `example` or `pattern`"},
        {R"(["A",null,null])", "trailing characters at line 1 column 11",
         "invalid length 3, expected 2 elements in sequence"},
    };
    check_rows<ReferenceFormat>(rows);
}

// `values` has to be present but may say nothing: the members of FieldValues can all be missing,
// so an empty object, an empty array and `[null]` read as the same value. Null in place of the
// record is still refused.
TEST(CountedFieldRead, AcceptsAndRefuses) {
    const auto empty_values = read_all_same<CountedField>(R"({"adif":"MY_STATE","label":"State","values":{}})");
    EXPECT_EQ(empty_values.values, FieldValues{});
    EXPECT_EQ(empty_values.example, std::nullopt);
    EXPECT_EQ(read_all_same<CountedField>(R"(["MY_STATE","State",{}])"), empty_values);
    EXPECT_EQ(read_all_same<CountedField>(R"({"adif":"MY_STATE","label":"State","values":[],"example":null})"),
              empty_values);
    // A range and a list in the same record read together without complaint; the reader does not
    // pick one of them. The range runs over the full 32 bits, with both 0 and 4294967295 allowed.
    const auto both = read_all_same<FieldValues>(R"({"range":[0,4294967295],"list":["A",""],"pattern":null})");
    EXPECT_EQ(both.range, (std::array<std::uint32_t, 2>{0, 4294967295u}));
    EXPECT_EQ(both.list, (std::vector<std::string>{"A", ""}));
    EXPECT_EQ(read_all_same<FieldValues>("[null]"), FieldValues{});
    // The order of the two numbers is not looked at: `[9,2]` comes back as 9 and 2, neither
    // swapped nor refused. Code that walks from the first to the second cannot rely on reading
    // alone to have put the smaller one first.
    EXPECT_EQ(read_all_same<FieldValues>(R"({"range":[9,2]})").range, (std::array<std::uint32_t, 2>{9, 2}));

    const std::string keys = "one of `adif`, `label`, `values`, `example`";
    // `["A","B"]` stops at position 2 because `values` has no fallback, while `example` behind it
    // does, as the accepted array of three elements shows.
    const Row rows[] = {
        {R"({"values":{}})", "missing field `adif` at line 1 column 13", "missing field `adif`"},
        {R"({"adif":"A","label":"B","values":null})",
         "invalid type: null, expected struct FieldValues at line 1 column 37",
         "invalid type: unit value, expected struct FieldValues"},
        {R"({"Adif":"A"})", "unknown field `Adif`, expected " + keys + " at line 1 column 7",
         "unknown field `Adif`, expected " + keys},
        {R"(["A","B"])", "invalid length 2, expected struct CountedField with 4 elements at line 1 column 9",
         "invalid length 2, expected struct CountedField with 4 elements"},
        {R"(["A","B",{},null,1])", "trailing characters at line 1 column 18",
         "invalid length 5, expected 4 elements in sequence"},
    };
    check_rows<CountedField>(rows);

    const std::string vkeys = "one of `range`, `list`, `pattern`";
    // A range is exactly two numbers, and the two ways to miss that are found at different points.
    // With `[1]` the closing bracket in column 12 comes too early, giving `invalid length 1`. With
    // `[1,2,3]` the text reader has its two numbers and wants the bracket, so the 3 in column 15
    // is trailing characters. A negative number is refused as a value out of range, one with a
    // decimal point as a wrong type.
    const Row value_rows[] = {
        {R"({"range":[1]})", "invalid length 1, expected an array of length 2 at line 1 column 12",
         "invalid length 1, expected an array of length 2"},
        {R"({"range":[1,2,3]})", "trailing characters at line 1 column 15",
         "invalid length 3, expected 2 elements in sequence"},
        {R"({"range":[1,4294967296]})", "invalid value: integer `4294967296`, expected u32 at line 1 column 22",
         "invalid value: integer `4294967296`, expected u32"},
        {R"({"range":[-1,2]})", "invalid value: integer `-1`, expected u32 at line 1 column 12",
         "invalid value: integer `-1`, expected u32"},
        {R"({"range":[1.5,2]})", "invalid type: floating point `1.5`, expected u32 at line 1 column 13",
         "invalid type: floating point `1.5`, expected u32"},
        {R"({"list":null})", "invalid type: null, expected a sequence at line 1 column 12",
         "invalid type: unit value, expected a sequence"},
        {R"({"list":["A"],"list":["A"]})", "duplicate field `list` at line 1 column 20", "duplicate field `list`"},
        {R"({"ranges":[1,2]})", "unknown field `ranges`, expected " + vkeys + " at line 1 column 9",
         "unknown field `ranges`, expected " + vkeys},
        {R"([null,[],null,1])", "trailing characters at line 1 column 15",
         "invalid length 4, expected 3 elements in sequence"},
        {R"("x")", R"(invalid type: string "x", expected struct FieldValues at line 1 column 3)",
         R"(invalid type: string "x", expected struct FieldValues)"},
    };
    check_rows<FieldValues>(value_rows);
}

// Each member can be left out of the object form, so `{}` is a fresh Filter: nothing limited and
// `confirmed_only` false. Writing out false and empty lists gives an equal value.
TEST(FilterRead, AcceptsAndRefuses) {
    EXPECT_EQ(read_all_same<Filter>("{}"), Filter{});
    EXPECT_EQ(read_all_same<Filter>(R"({"confirmed_only":false,"dxcc":[],"credit":[]})"), Filter{});
    // Five elements are the shortest array that reads. `start_utc` and `end_utc`, at positions 3
    // and 4, must be written even when null, and only `dxcc` and `credit` after them may be
    // missing.
    EXPECT_EQ(read_all_same<Filter>("[false,[],[],null,null]"), Filter{});
    const auto full =
        read_all_same<Filter>(R"([true,["20M","20m"],["CW"],null,"",[291,65535],["card",{"eqsl":null}]])");
    EXPECT_TRUE(full.confirmed_only);
    // Texts are kept as written: `20M` and `20m` stay two entries, since the reader neither folds
    // case nor drops repeats. Likewise the empty `end_utc` is a present value. For `dxcc`, 65535
    // is the top of its 16 bits.
    EXPECT_EQ(full.bands, (std::vector<std::string>{"20M", "20m"}));
    EXPECT_EQ(full.end_utc, "");
    EXPECT_EQ(full.dxcc, (std::vector<std::uint16_t>{291, 65535}));
    EXPECT_EQ(full.credit, (std::vector{Channel::card, Channel::eqsl}));

    const std::string keys = "one of `confirmed_only`, `bands`, `modes`, `start_utc`, `end_utc`, `dxcc`, `credit`";
    const std::string channels = "one of `card`, `lotw`, `eqsl`, `qrz`, `qsl_file`";
    // The length in the refusal is the position of the first missing element that has no fallback,
    // not the count of elements given. `[]` says 3 because `confirmed_only`, `bands` and `modes`
    // can be filled in and `start_utc` cannot. With a null there, the reader gets one further and
    // says 4 for `end_utc`.
    const Row rows[] = {
        {"[]", "invalid length 3, expected struct Filter with 7 elements at line 1 column 2",
         "invalid length 3, expected struct Filter with 7 elements"},
        {"[true,[],[],null]", "invalid length 4, expected struct Filter with 7 elements at line 1 column 17",
         "invalid length 4, expected struct Filter with 7 elements"},
        {R"({"dxcc":[65536]})", "invalid value: integer `65536`, expected u16 at line 1 column 14",
         "invalid value: integer `65536`, expected u16"},
        {R"({"dxcc":[291.0]})", "invalid type: floating point `291.0`, expected u16 at line 1 column 14",
         "invalid type: floating point `291.0`, expected u16"},
        {R"({"credit":["LOTW"]})", "unknown variant `LOTW`, expected " + channels + " at line 1 column 17",
         "unknown variant `LOTW`, expected " + channels},
        {R"({"bands":[],"bands":[]})", "duplicate field `bands` at line 1 column 19", "duplicate field `bands`"},
        {R"({"start_utc":null,"start_utc":null})", "duplicate field `start_utc` at line 1 column 29",
         "duplicate field `start_utc`"},
        {R"({"Bands":[]})", "unknown field `Bands`, expected " + keys + " at line 1 column 8",
         "unknown field `Bands`, expected " + keys},
        {R"({"confirmed_only":null})", "invalid type: null, expected a boolean at line 1 column 22",
         "invalid type: unit value, expected a boolean"},
        {R"("x")", R"(invalid type: string "x", expected struct Filter at line 1 column 3)",
         R"(invalid type: string "x", expected struct Filter)"},
        {"[false,[],[],null,null,[],[],1]", "trailing characters at line 1 column 30",
         "invalid length 8, expected 7 elements in sequence"},
    };
    check_rows<Filter>(rows);
}

// `points` is the one required member, and 0 is accepted for it. `multiplier` is optional and
// takes either form of an enumeration; `unique_by` is a list that keeps repeats, so `band` twice
// has two entries.
TEST(ScoringRead, AcceptsAndRefuses) {
    Scoring one;
    one.points = 1;
    EXPECT_EQ(read_all_same<Scoring>(R"({"points":1})"), one);
    EXPECT_EQ(read_all_same<Scoring>(R"({"points":1,"multiplier":null,"unique_by":[]})"), one);
    // In the array `unique_by` comes before `multiplier`, whatever order an object uses. The
    // closing null is needed here, though the object form can leave `multiplier` out.
    EXPECT_EQ(read_all_same<Scoring>(R"([1,[],null])"), one);
    EXPECT_EQ(read_all_same<Scoring>(R"({"points":0,"multiplier":{"mode":null}})").multiplier, Field::mode);
    EXPECT_EQ(read_all_same<Scoring>(R"({"points":4294967295,"unique_by":["band","band"]})").unique_by,
              (std::vector{Field::band, Field::band}));

    const std::string fields =
        "one of `dxcc`, `remote_call`, `station_call`, `band`, `mode`, `utc_date`, `local_reference`, "
        "`remote_reference`, `gridsquare`, `field`, `wpx_prefix`";
    // `[5]` and `[2,["dxcc"]]` both report length 2. In the first, `unique_by` is filled in as
    // empty, and in the second it is given; either way the reader then stops at `multiplier`,
    // position 2. Names are matched with their case, so `WPX_PREFIX` is not `wpx_prefix`.
    const Row rows[] = {
        {"{}", "missing field `points` at line 1 column 2", "missing field `points`"},
        {R"({"points":4294967296})", "invalid value: integer `4294967296`, expected u32 at line 1 column 20",
         "invalid value: integer `4294967296`, expected u32"},
        {R"({"points":1.5})", "invalid type: floating point `1.5`, expected u32 at line 1 column 13",
         "invalid type: floating point `1.5`, expected u32"},
        {R"({"points":1,"unique_by":null})", "invalid type: null, expected a sequence at line 1 column 28",
         "invalid type: unit value, expected a sequence"},
        {R"({"points":1,"unique_by":["WPX_PREFIX"]})",
         "unknown variant `WPX_PREFIX`, expected " + fields + " at line 1 column 37",
         "unknown variant `WPX_PREFIX`, expected " + fields},
        {R"({"points":1,"multiplier":{"band":1}})", "invalid type: integer `1`, expected unit at line 1 column 34",
         "invalid type: integer `1`, expected unit"},
        {R"({"points":1,"multiplier":{"band":null,"mode":null}})", "expected value at line 1 column 37",
         "invalid value: map, expected map with a single key"},
        {R"({"points":1,"Points":1})",
         "unknown field `Points`, expected one of `points`, `unique_by`, `multiplier` at line 1 column 20",
         "unknown field `Points`, expected one of `points`, `unique_by`, `multiplier`"},
        {R"({"points":1,"points":1})", "duplicate field `points` at line 1 column 20", "duplicate field `points`"},
        {"[]", "invalid length 0, expected struct Scoring with 3 elements at line 1 column 2",
         "invalid length 0, expected struct Scoring with 3 elements"},
        {"[5]", "invalid length 2, expected struct Scoring with 3 elements at line 1 column 3",
         "invalid length 2, expected struct Scoring with 3 elements"},
        {R"([2,["dxcc"]])", "invalid length 2, expected struct Scoring with 3 elements at line 1 column 12",
         "invalid length 2, expected struct Scoring with 3 elements"},
    };
    check_rows<Scoring>(rows);
}

// A bare `[10]` reads, because both lists after `minimum_score` fall back to empty. As with the
// other lists, null is no way to say empty.
TEST(RequirementsRead, AcceptsAndRefuses) {
    Requirements ten;
    ten.minimum_score = 10;
    EXPECT_EQ(read_all_same<Requirements>(R"({"minimum_score":10})"), ten);
    EXPECT_EQ(read_all_same<Requirements>(R"({"minimum_score":10,"activation_unique_by":[]})"), ten);
    EXPECT_EQ(read_all_same<Requirements>("[10]"), ten);
    // 18446744073709551615 is 2^64 - 1, the largest unsigned 64-bit number. A reader that passed
    // it through a double would round it up to 2^64, which no longer fits, so integers have to
    // stay integers on the way. The calls keep their case, and the empty one is not dropped.
    EXPECT_EQ(
        read_all_same<Requirements>(R"({"minimum_score":18446744073709551615,"required_calls":["W1AW","w1aw",""]})")
            .required_calls,
        (std::vector<std::string>{"W1AW", "w1aw", ""}));
    // 2.0 is refused although it is a whole number: what is written with a decimal point is
    // floating point and is not turned into an integer. The same holds for `version` 1.0 and
    // `dxcc` 291.0 in the tests above.
    const Row rows[] = {
        {R"({"minimum_score":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 19",
         "invalid value: integer `-1`, expected u64"},
        {R"({"minimum_score":2.0})", "invalid type: floating point `2.0`, expected u64 at line 1 column 20",
         "invalid type: floating point `2.0`, expected u64"},
        {R"({"minimum_score":1,"required_calls":null})", "invalid type: null, expected a sequence at line 1 column 40",
         "invalid type: unit value, expected a sequence"},
        {R"({"minimum_score":1,"required_calls":[],"required_calls":[]})",
         "duplicate field `required_calls` at line 1 column 55", "duplicate field `required_calls`"},
        {"[]", "invalid length 0, expected struct Requirements with 3 elements at line 1 column 2",
         "invalid length 0, expected struct Requirements with 3 elements"},
        {"[1,[],[],1]", "trailing characters at line 1 column 10", "invalid length 4, expected 3 elements in sequence"},
    };
    check_rows<Requirements>(rows);
}

TEST(ExportRuleRead, AcceptsAndRefuses) {
    // Four elements are enough, since `required_fields` falls back to an empty list. `group_by`
    // has no fallback in either form: the array of three below fails with length 3 and the object
    // without it with a missing field. Repeated groups are kept, as the size of 2 shows.
    const auto r = read_all_same<ExportRule>(R"(["pota","POTA upload",{"adif":null},["station_call"]])");
    EXPECT_EQ(r.group_by, std::vector{model::GroupBy::station_call});
    EXPECT_TRUE(r.required_fields.empty());
    EXPECT_EQ(read_all_same<ExportRule>(R"({"id":"a","name":"b","format":"adif","group_by":["utc_date","utc_date"]})")
                  .group_by.size(),
              2u);
    const std::string keys = "one of `id`, `name`, `format`, `group_by`, `required_fields`";
    // When several members are missing, the refusal names the first in the order of the keys:
    // `{"name":"b"}` also lacks `format` and `group_by`, yet only `id` is reported. The row with
    // `{"adif":{}}` shows again that buffered content takes an empty object where the text reader
    // wants null.
    const Row rows[] = {
        {R"({"id":"a","name":"b","format":"adif","group_by":"station_call"})",
         R"(invalid type: string "station_call", expected a sequence at line 1 column 62)",
         R"(invalid type: string "station_call", expected a sequence)"},
        {R"({"id":"a","name":"b","format":"ADIF","group_by":[]})",
         "unknown variant `ADIF`, expected `adif` at line 1 column 36", "unknown variant `ADIF`, expected `adif`"},
        {R"({"id":"a","name":"b","format":{"adif":{}},"group_by":[]})",
         "invalid type: map, expected unit at line 1 column 38", "ok"},
        {R"({"id":"a","name":"b","format":0,"group_by":[]})", "expected value at line 1 column 31",
         "invalid type: integer `0`, expected string or map"},
        {R"({"id":"a","name":"b","format":"adif","group_by":[0]})", "expected value at line 1 column 50",
         "invalid type: integer `0`, expected string or map"},
        {R"({"name":"b"})", "missing field `id` at line 1 column 12", "missing field `id`"},
        {R"({"id":"a","name":"b","format":"adif"})", "missing field `group_by` at line 1 column 37",
         "missing field `group_by`"},
        {R"({"id":"a","title":"b"})", "unknown field `title`, expected " + keys + " at line 1 column 17",
         "unknown field `title`, expected " + keys},
        {R"(["a","b","adif"])", "invalid length 3, expected struct ExportRule with 5 elements at line 1 column 16",
         "invalid length 3, expected struct ExportRule with 5 elements"},
    };
    check_rows<ExportRule>(rows);
}

// Only the shape is read here. `signer` and `signature` are taken as plain strings, so `a` and `b`
// pass, and a successful read says nothing about whether the signature fits the body.
TEST(SignedRulePackRead, EnvelopeShape) {
    const std::string body = kMinimal + "}";
    // The body is 75 characters long. In the array of two elements that puts the closing bracket
    // in column 1 + 75 + 1 + 3 + 1 = 81, the place of the refusal. The messages call the record
    // `struct Signed`, not SignedRulePack, so a search for the type's name will not find them.
    const Row rows[] = {
        {R"({"body":)" + body + R"(,"signer":"a","signature":"b"})", "ok", "ok"},
        {R"({"signer":"a","signature":"b"})", "missing field `body` at line 1 column 30", "missing field `body`"},
        {R"({"body":)" + body + R"(,"signature":"b"})", "missing field `signer` at line 1 column 100",
         "missing field `signer`"},
        {R"({"body":)" + body + R"(,"signer":"a","signer":"a"})", "duplicate field `signer` at line 1 column 105",
         "duplicate field `signer`"},
        {R"({"key":1})", "unknown field `key`, expected one of `body`, `signer`, `signature` at line 1 column 6",
         "unknown field `key`, expected one of `body`, `signer`, `signature`"},
        {"[" + body + R"(,"a"])", "invalid length 2, expected struct Signed with 3 elements at line 1 column 81",
         "invalid length 2, expected struct Signed with 3 elements"},
        {"[" + body + R"(,"a","b","c"])", "trailing characters at line 1 column 86",
         "invalid length 4, expected 3 elements in sequence"},
    };
    check_rows<SignedRulePack>(rows);
}

// The reading rules that come from the text itself.
TEST(RulePackRead, DocumentLimits) {
    // Nesting: the body's filter holds arrays 127 deep only through an
    // unknown member, so count on the list of a counted field instead.
    std::string deep = std::string(127, '[') + std::string(127, ']');
    // 127 open brackets are the deepest nesting accepted. One more pair is refused as soon as the
    // 128th bracket opens, in column 128, before anything inside it is read, which keeps the depth
    // of the reader's recursion bounded for any input.
    EXPECT_EQ(testing::read_outcome<json::Value>(0, deep), "ok");
    EXPECT_EQ(testing::read_outcome<json::Value>(0, "[" + deep + "]"), "recursion limit exceeded at line 1 column 128");
    // Bytes that are not UTF-8 inside a string.
    const std::string bad = R"({"format":"darered/2","id":"x)" + std::string("\xff") + R"(","name":"X"})";
    // The stray byte is in column 30, but the place is column 31, the closing quote: the string is
    // checked once its end has been found.
    EXPECT_EQ(testing::read_outcome<RulePack>(1, bad), "invalid unicode code point at line 1 column 31");
    // White space and line ends after the document are allowed; the refusals above show that
    // another character there is not.
    EXPECT_EQ(testing::read_outcome<RulePack>(0, kMinimal + "}\n \t\r\n"), "ok");
    EXPECT_EQ(read_rule_pack_from_bytes(as_bytes(kMinimal + "}")).id, "x");
}

// The matchers look up a single name and give either a result or the refusal text. That text is
// the reader's own without the place, so code that reads packs by another route can refuse with
// the same words. Case counts here too.
TEST(RulePackRead, MatchersGiveTheReadersTexts) {
    // For record keys the result is a position counted from zero: `exports` is the last of fifteen
    // keys, hence 14, and `received` the last of four, hence 3. For enumerations it is the value
    // itself.
    EXPECT_EQ(match_rule_pack_key("exports"), 14u);
    EXPECT_EQ(match_rule_pack_key("rules").error(), "unknown field `rules`, expected " + kPackKeys);
    EXPECT_EQ(match_logging_key("received"), 3u);
    EXPECT_EQ(match_reference_format_key("x").error(), "unknown field `x`, expected `example` or `pattern`");
    EXPECT_EQ(match_field_name("wpx_prefix"), Field::wpx_prefix);
    EXPECT_EQ(match_exchange_part_name("Serial").error(),
              "unknown variant `Serial`, expected one of `serial`, `cq_zone`, `itu_zone`, `locator`");
    EXPECT_EQ(match_channel_name("qsl_file"), Channel::qsl_file);
    EXPECT_EQ(match_output_format_name("ADIF").error(), "unknown variant `ADIF`, expected `adif`");
    EXPECT_EQ(exchange_part_name(ExchangePart::itu_zone), "itu_zone");
    EXPECT_EQ(record_keys<Filter>().size(), 7u);
}

// The named forms of optional members and lists.
TEST(RulePackRead, OptionalAndListForms) {
    // For an optional, null is a good value that reads as nothing, and white space around it does
    // not matter. The lists below have no such form: for them null is a wrong type, and an empty
    // list has to be written `[]`.
    EXPECT_EQ(read_optional_presentation_from_text(" null "), std::nullopt);
    EXPECT_EQ(read_optional_scoring_from_content(json::parse_buffered(R"({"points":3})"))->points, 3u);
    EXPECT_EQ(read_optional_field_from_bytes(as_bytes(R"("band")")), Field::band);
    EXPECT_EQ(read_field_list_from_text(R"(["dxcc",{"mode":null}])"), (std::vector{Field::dxcc, Field::mode}));
    EXPECT_EQ(testing::read_outcome<std::vector<Field>>(0, "null"),
              "invalid type: null, expected a sequence at line 1 column 4");
    // `{"card":{}}` passes because it comes from buffered content; from text the empty object
    // would be refused.
    EXPECT_EQ(read_channel_list_from_content(json::parse_buffered(R"(["qrz",{"card":{}}])")),
              (std::vector{Channel::qrz, Channel::card}));
    EXPECT_EQ(read_exchange_part_list_from_text("[]"), std::vector<ExchangePart>{});
    EXPECT_EQ(read_export_rule_list_from_text(R"([["a","b","adif",["station_call"]]])").at(0).id, "a");
    // The place of a map is the character before its brace, and here the brace is the very first
    // character, so the column is 0. Code that shows or uses the place must not assume that
    // columns start at 1.
    EXPECT_EQ(testing::read_outcome<std::vector<ExportRule>>(0, "{}"),
              "invalid type: map, expected a sequence at line 1 column 0");
}

}  // namespace
}  // namespace korvale::rules

/*
 * Checks how a single contact is turned into the values and keys that a rule pack scores, and
 * whether its confirmations count for that pack. Raw log text is cleaned into values for each
 * dimension, and the values of several dimensions are then combined into scoring keys. Most tests
 * are tables of inputs with expected results, with a label in the failure message to show which
 * row broke. Some tests change one pack step by step, so their checks depend on the order of the
 * lines.
 */
#include "programs/rule_inputs.hpp"

#include <gtest/gtest.h>

#include "support/contacts.hpp"

namespace korvale::programs {
namespace {

using namespace testing;
using rules::Field;

TEST(WpxPrefix, CallsignsAndDesignators) {
    // A suffix such as P or QRP is ignored, a number replaces the digit (W1AW/3 gives W3, K1ABC/10
    // gives K10), and a prefix without a digit gets a 0 (PA gives PA0). The shorter part wins on
    // either side of the slash; with equal lengths, as in VP2E/W1AW and W1AW/VP2E, the second part
    // does. Two slashes, a hyphen or a letter outside ASCII give no prefix.
    const struct {
        const char* call;
        std::optional<std::string> prefix;
    } cases[] = {
        {"W1AW", "W1"},
        {"w1aw", "W1"},
        {"9A1A", "9A1"},
        {"2E0ABC", "2E0"},
        {"W1AW/P", "W1"},
        {"W1AW/QRP", "W1"},
        {"W1AW/KH6", "KH6"},
        {"KH6/W1AW", "KH6"},
        {"PA/W1AW", "PA0"},
        {"W1AW/3", "W3"},
        {"3/W1AW", "W3"},
        {"K1ABC/10", "K10"},
        {"VP2E/W1AW", "W1"},
        {"W1AW/VP2E", "VP2"},
        {" W1AW ", "W1"},
        {"JY1", std::nullopt},
        {"RAEM", std::nullopt},
        {"JY1/5", std::nullopt},
        {"DL/W1AW/3", std::nullopt},
        {"W1AW-1", std::nullopt},
        {"", std::nullopt},
        {"W1ÄW", std::nullopt},
        {"/P", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(wpx_prefix(c.call), c.prefix) << c.call;
}

TEST(QsoRuleInputs, DimensionValues) {
    rules::RulePack pack = counting_pack({Field::remote_call});
    pack.reference_program = "WWFF";
    pack.field = listed_field("STATE", {"CT", "NY"});
    // The fields are untidy on purpose. The entity loses its space, plus sign and leading zero. Of
    // the squares, ZZ12 is no valid locator and JO9 is too short, so both drop out. The state is
    // read under the name in capitals, so NY under the other spelling is not used.
    model::Qso q =
        qso(" dl1xyz", "20m", "SSB", "2024-05-01T10:00:00+02:00",
            {{"DXCC", " +0291"}, {"VUCC_GRIDS", "JO91,JO92, jo93x,ZZ12,JO9"}, {"STATE", " ct"}, {"state", "NY"}});
    q.submode = "USB";
    // Cut to four characters this is JO91, which the grid list already holds, and the result must
    // name it once.
    q.gridsquare = "jo91ab";
    // Under WWFF the national programs SPFF and DLFF match too, and references come out in
    // capitals. The local reference and the POTA one must stay out of the remote values.
    q.references = {{"SPFF", "spff-0001", model::Side::remote},
                    {"wwff", "DLFF-0002", model::Side::remote},
                    {"WWFF", "onff-1", model::Side::local},
                    {"POTA", "K-1", model::Side::remote}};
    const struct {
        Field field;
        std::vector<std::string> values;
    } cases[] = {
        {Field::dxcc, {"291"}},
        {Field::remote_call, {" dl1xyz"}},
        {Field::station_call, {"SP5ABC"}},
        {Field::band, {"20m"}},
        {Field::mode, {"SSB"}},
        {Field::utc_date, {"2024-05-01"}},
        {Field::remote_reference, {"SPFF-0001", "DLFF-0002"}},
        {Field::local_reference, {"ONFF-1"}},
        {Field::gridsquare, {"JO91", "JO92", "JO93"}},
        {Field::field, {"CT"}},
        {Field::wpx_prefix, {"DL1"}},
    };
    // The call is returned as logged, with its leading space, while the prefix taken from the same
    // call is trimmed and in capitals.
    for (const auto& c : cases) EXPECT_EQ(qso_rule_inputs(pack, c.field, q), c.values) << json::name_of(c.field);

    // A national pack matches only its own name; without a reference program
    // there are no references at all.
    pack.reference_program = "SPFF";
    EXPECT_EQ(qso_rule_inputs(pack, Field::remote_reference, q), std::vector<std::string>{"SPFF-0001"});
    pack.reference_program.reset();
    EXPECT_TRUE(qso_rule_inputs(pack, Field::remote_reference, q).empty());
    pack.field.reset();
    EXPECT_TRUE(qso_rule_inputs(pack, Field::field, q).empty());
}

TEST(QsoRuleInputs, DxccFieldValues) {
    const rules::RulePack pack = counting_pack({Field::dxcc});
    // The three accepted texts all become 291. Zero, 1000, a negative number, a lone plus sign and
    // trailing letters give no value, and 70000 checks a number that would not fit in 16 bits.
    const struct {
        const char* text;
        std::optional<std::string> entity;
    } cases[] = {{"291", "291"}, {"+291", "291"}, {" 0291", "291"}, {"0", {}},    {"1000", {}},
                 {"-5", {}},     {"+", {}},       {"29a", {}},      {"70000", {}}};
    for (const auto& c : cases) {
        const auto values =
            qso_rule_inputs(pack, Field::dxcc, qso("DL1XYZ", "20m", "CW", "2024-05-01T10:00:00Z", {{"DXCC", c.text}}));
        EXPECT_EQ(values, c.entity ? std::vector<std::string>{*c.entity} : std::vector<std::string>{}) << c.text;
    }
}

TEST(ProgramRuleInputs, KeysAreTheProductOfTheDimensions) {
    rules::RulePack pack = counting_pack({Field::remote_reference, Field::band});
    pack.reference_program = "POTA";
    model::Qso q = qso("DL1XYZ", "20m", "CW", "2024-05-01T10:00:00Z", {{"DXCC", "230"}});
    q.references = {{"POTA", "K-1", model::Side::remote}, {"POTA", "K-2", model::Side::remote}};
    const Uuid id = id_of(7);
    // Two references times one band make two keys, so one contact can score twice. Once the call
    // replaces the reference as a dimension, a single key is left.
    EXPECT_EQ(program_rule_inputs(pack, q, id), (std::vector<ScoringKey>{{"K-1", "20m"}, {"K-2", "20m"}}));
    pack.scoring->unique_by = {Field::remote_call, Field::band};
    EXPECT_EQ(program_rule_inputs(pack, q, id), (std::vector<ScoringKey>{{"DL1XYZ", "20m"}}));
    // With no dimensions the key is the contact's own id, so no two contacts can be duplicates of
    // each other.
    pack.scoring->unique_by = {};
    EXPECT_EQ(program_rule_inputs(pack, q, id), (std::vector<ScoringKey>{{id.to_string()}}));
    pack.scoring->unique_by = {Field::band, Field::dxcc};
    // Clearing the fields takes the entity away. A dimension without values empties the whole
    // product, even though the band is still known.
    q.fields.clear();
    EXPECT_TRUE(program_rule_inputs(pack, q, id).empty());
    pack.scoring.reset();
    EXPECT_TRUE(program_rule_inputs(pack, q, id).empty());
}

TEST(ContactConfirmedForRule, CreditedChannelsAndSources) {
    rules::RulePack any = counting_pack({Field::remote_call});
    rules::RulePack lotw = any;
    lotw.filter.confirmed_only = true;
    lotw.filter.credit = {model::Channel::lotw};
    rules::RulePack file = lotw;
    file.filter.credit = {model::Channel::qsl_file};
    // Contact 2 has a source label that counts as a QSL file. Contact 3 is listed without labels,
    // which confirms it in general but for no particular channel.
    const ConfirmationSources sources{{id_of(2), {"Plik"}}, {id_of(3), {}}};
    const struct {
        // The last three columns give the expected answer for each of the packs above. Y and V
        // count in either case and with spaces around them, but the word YES does not.
        const char* name;
        model::QsoView v;
        bool any, lotw, file;
    } cases[] = {
        {"paper card y", view(1, qso("A1A", "20m", "CW", "2024-05-01T10:00:00Z", {{"QSL_RCVD", " y"}})), true, false,
         false},
        {"lotw V", view(1, qso("A1A", "20m", "CW", "2024-05-01T10:00:00Z", {{"LOTW_QSL_RCVD", "V"}})), true, true,
         false},
        {"lotw YES", view(1, qso("A1A", "20m", "CW", "2024-05-01T10:00:00Z", {{"LOTW_QSL_RCVD", "YES"}})), false, false,
         false},
        {"eqsl y", view(1, qso("A1A", "20m", "CW", "2024-05-01T10:00:00Z", {{"EQSL_QSL_RCVD", "y "}})), true, false,
         false},
        {"a QSL file", view(2, qso("A1A")), true, false, true},
        {"listed without labels", view(3, qso("A1A")), true, false, false},
        {"nothing", view(4, qso("A1A")), false, false, false},
    };
    for (const auto& c : cases) {
        const model::Qso& q = *c.v.variants.front().change.contact();
        EXPECT_EQ(contact_confirmed_for_rule(any, c.v, q, sources), c.any) << c.name;
        EXPECT_EQ(contact_confirmed_for_rule(lotw, c.v, q, sources), c.lotw) << c.name;
        EXPECT_EQ(contact_confirmed_for_rule(file, c.v, q, sources), c.file) << c.name;
        // Both answers at once: the credited one as above, the other whatever the pack credits.
        for (const rules::RulePack* pack : {&any, &lotw, &file}) {
            const Confirmations both = contact_confirmations(*pack, c.v, q, sources);
            EXPECT_EQ(both.credited, contact_confirmed_for_rule(*pack, c.v, q, sources)) << c.name;
            EXPECT_EQ(both.any, c.any) << c.name;
        }
    }
}

TEST(ReferencePrograms, FamilyAndMatching) {
    // A WWFF pack accepts national names that end in FF, but not FF alone, a name as long as
    // ABCDEFF, or one with a hyphen. It does not work the other way: a SPFF pack refuses WWFF.
    const struct {
        const char* pack;
        const char* reference;
        bool matches;
    } cases[] = {{"POTA", "pota", true},  {"WWFF", "spff", true},     {"wwff", "DLFF", true},
                 {"WWFF", "FF", false},   {"WWFF", "ABCDEFF", false}, {"WWFF", "S-FF", false},
                 {"SPFF", "WWFF", false}, {"SPFF", "spff", true},     {"WWFF", "POTA", false}};
    for (const auto& c : cases)
        EXPECT_EQ(reference_program_matches(c.pack, c.reference), c.matches) << c.pack << " " << c.reference;
    model::Qso q = qso("A1A");
    // The first reference is local and matches despite its small letters. The second has the right
    // program and code but is on the remote side, so it must not be found.
    q.references = {{"pota", "k-1", model::Side::local}, {"POTA", "K-2", model::Side::remote}};
    EXPECT_TRUE(qso_has_local_reference(q, "POTA", "K-1"));
    EXPECT_FALSE(qso_has_local_reference(q, "POTA", "K-2"));
}

}  // namespace
}  // namespace korvale::programs

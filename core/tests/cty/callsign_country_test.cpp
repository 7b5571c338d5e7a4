/*
 * Checks how a callsign is placed in a DXCC entity and how the blank country fields of a contact
 * are filled from that entity. The detailed cases run against fixture(), a small table parsed
 * once, and fixture_names(), which maps DXCC codes to names; overloads called without these use
 * the built-in tables. Lookup cases shrink the found entry to a Placed before comparing it. Fill
 * cases build a contact, let the fill change it in place, then compare both the returned flag and
 * the contact.
 */
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "fixtures.hpp"

#include "cty/callsign_country.hpp"

namespace korvale::cty {
namespace {

using namespace cty::testing;

// A small table in the cty.csv format; its texts live as long as the test
// program, as the built-in one does.
constexpr std::string_view kFixture =
    "SP,Poland,269,EU,15,28,52.28,-18.67,-1.0,3Z SN SO SP SQ SR =SP1ZZ/LH(16);\r\n"
    "DL,Fed. Rep. of Germany,230,EU,14,28,51.00,-10.00,-1.0,DA DL =SP3XYZ/P =SP3ABC =SP4XYZ/MM =DL1QRP/QRP[99];\r\n"
    "K,United States,291,NA,5,8,37.60,91.87,5.0,AA AB K N W;\r\n"
    "CE,Chile,112,SA,12,14,-30.00,71.00,4.0,CD CE;\r\n"
    "GM,Scotland,279,EU,14,27,56.82,4.18,0.0,GM MM;\r\n"
    "VK,Australia,150,OC,30,59,-23.70,-132.33,-10.0,VK VK4[55] VK9[60];\r\n"
    "FT5W,Crozet Island,41,AF,39,68,-46.42,-51.75,-5.0,=FT5WQ;\r\n";

// The static is parsed at the first call and then shared as const, so no test can change what
// another one sees.
const CountryTable& fixture() {
    static const CountryTable t = parse_country_table(kFixture);
    return t;
}

const DxccNames& fixture_names() {
    // Code 2 has a name but no row in kFixture, and Chile's 112 has a row but no name, so each
    // source is also tried where the other has nothing.
    static const DxccNames n{{"2", "ABU AIL IS."},
                             {"230", "FEDERAL REPUBLIC OF GERMANY"},
                             {"269", "POLAND"},
                             {"291", "UNITED STATES OF AMERICA"}};
    return n;
}

// What a lookup gives, in short: entity number and ITU zone (the VK cases
// differ only there), CQ zone where an exact call overrides it.
struct Placed {
    std::uint16_t dxcc;
    std::uint8_t cq, itu;
    bool operator==(const Placed&) const = default;
};
// googletest finds this by argument-dependent lookup, so it must stay in the namespace of Placed.
// A uint8_t streams as a character, so the zones are widened to int; CQ 15 would otherwise print
// as a control character.
void PrintTo(const Placed& p, std::ostream* os) {
    *os << "DXCC " << p.dxcc << " CQ " << int(p.cq) << " ITU " << int(p.itu);
}
// Drops the continent and the position. An empty lookup stays empty, so a case can expect
// std::nullopt and "no entity" never looks like an entity of zeros.
std::optional<Placed> placed(std::optional<CountryEntry> e) {
    if (!e) return std::nullopt;
    return Placed{e->dxcc, e->cq_zone, e->itu_zone};
}

// The plain values of the rows. Calls with an override, such as SP1ZZ/LH with CQ zone 16, differ
// from these and are spelled out in their cases.
constexpr Placed kPoland{269, 15, 28}, kGermany{230, 14, 28}, kUsa{291, 5, 8}, kScotland{279, 14, 27};

// Suffixes such as P, QRP, QRPP, LH and M fall off the end one after another; of the parts left,
// the shorter gives the prefix. For SP9XYZ/DL/P the P goes, DL with 2 characters beats SP9XYZ with
// 6, and the DL row gives 230.
TEST(EntityForCall, PlacesCallsignsByTheirParts) {
    struct Case {
        std::string_view call;
        std::optional<Placed> out;
    };
    // VK2A4B/9 pins down which digit moves: had the first one moved, VK9A4B would match VK9 and
    // give ITU zone 60 instead of 59. SP9XYZ/MM/P shows that the maritime rule looks at the last
    // part before suffixes are dropped: MM ends up last once P is gone, yet it is still read as a
    // prefix.
    const Case cases[] = {
        {"SP9XYZ", kPoland},
        {" sp9xyz\t", kPoland},           // trimmed, upper-cased
        {"\u3000SP9XYZ\u00A0", kPoland},  // trimmed of Unicode white space
        {"SP9XYZ/P", kPoland},
        {"SP9XYZ/QRP", kPoland},
        {"SP9XYZ/P/P", kPoland},
        {"SP9XYZ/QRPP/LH/M", kPoland},
        {"SP9XYZ/MM", std::nullopt},  // maritime mobile: no entity
        {"SP9XYZ/AM", std::nullopt},
        {"SP9XYZ/MM/P", kScotland},  // MM is maritime only as the last part; here the shorter part
        {"MM", kScotland},           // alone it is a prefix like any other
        {"MM0ABC", kScotland},
        {"DL/SP9XYZ", kGermany},  // the shorter part decides, wherever it stands
        {"SP9XYZ/DL", kGermany},
        {"SP9XYZ/DL/P", kGermany},
        {"VK2XYZ", Placed{150, 30, 59}},
        {"VK4XYZ", Placed{150, 30, 55}},    // the longer prefix wins
        {"VK2XYZ/4", Placed{150, 30, 55}},  // another call area: the area digit moves
        {"VK2A4B/9", Placed{150, 30, 59}},  // the last digit moves, giving VK2A9B
        {"VK9XYZ/P", Placed{150, 30, 60}},
        {"XYZ/4", std::nullopt},  // no digit to replace
        {"SP9XYZ/10", kPoland},   // an all-digit part is never chosen
        {"SP9XYZ/", kPoland},     // nor an empty one
        {"/SP9XYZ", kPoland},
        {"AB12/CD34", kUsa},  // equally short: the earlier decides
        {"CD34/AB12", Placed{112, 12, 14}},
        {"12/34", std::nullopt},
        {"/P", std::nullopt},
        {"SP9-XYZ", std::nullopt},
        {"SP9 XYZ", std::nullopt},
        {"SP9XYŻ", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"/", std::nullopt},
        {"//", std::nullopt},
        {"QQ1ABC", std::nullopt},  // no prefix covers it
        {"FT5W", std::nullopt},    // an entity with exact calls only
        {"FT5WQ", Placed{41, 39, 68}},
        {"FT5WQ/P", Placed{41, 39, 68}},
    };
    for (const auto& c : cases) {
        // A failed EXPECT lets the loop go on, so the trace has to tell which callsign it was.
        SCOPED_TRACE(std::string(c.call));
        // Two empty optionals are equal and an empty one never equals a filled one, so this
        // catches a wrong entity as well as an entity where none is due.
        EXPECT_EQ(placed(cty_entity_for_call(fixture(), c.call)), c.out);
    }
}

// Exact calls are tried on the whole text first and again once suffixes are dropped. sp3abc/p/qrp
// is upper-cased, is not listed as it stands, loses /QRP and /P, and then hits =SP3ABC in the DL
// row: 230, although the SP prefix alone would give 269.
TEST(EntityForCall, ExactCallsComeBeforeEverySuffixRule) {
    struct Case {
        std::string_view call;
        std::optional<Placed> out;
    };
    // SP4XYZ/MM is the counterpart of SP9XYZ/MM in the test above: the same suffix, but the listed
    // call gives 230 and the other nothing. If the maritime rule ran first, that listing could
    // never take effect.
    const Case cases[] = {
        {"SP1ZZ/LH", Placed{269, 16, 28}},  // found whole, with its own zone
        {"SP1ZZ", kPoland},
        {"SP3XYZ/P", kGermany},  // listed with its suffix
        {"SP3XYZ", kPoland},
        {"SP3XYZ/QRP", kPoland},  // the suffix goes, and SP3XYZ is no exact call
        {"SP3ABC/P", kGermany},   // listed without it: found once the suffix goes
        {"sp3abc/p/qrp", kGermany},
        {"SP4XYZ/MM", kGermany},  // listed: found before the maritime rule
        {"DL1QRP/QRP", Placed{230, 14, 99}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.call));
        EXPECT_EQ(placed(cty_entity_for_call(fixture(), c.call)), c.out);
    }
}

TEST(EntityForCall, GivesTheWholeEntry) {
    const auto e = cty_entity_for_call(fixture(), "SP5ABC");
    ASSERT_TRUE(e);
    // Placed leaves out the continent and the position, so they are checked here. The row's 52.28
    // and -18.67 become 5228 and 1867: hundredths of a degree, with the sign of the longitude
    // turned.
    EXPECT_EQ(*e, (CountryEntry{"EU", 5228, 1867, 269, 15, 28}));
}

// The built-in table: facts that hold for every edition.
TEST(EntityForCall, BuiltInTablePlacesWellKnownCallsigns) {
    // All of these must come down to the same entity. The part 10 is neither a single call area
    // digit nor a possible prefix, so SP5ABC alone decides.
    for (std::string_view call : {"SP5ABC", "sp5abc ", "SP5ABC/P", "SP5ABC/QRP", "SP5ABC/P/P", "SP5ABC/10"}) {
        SCOPED_TRACE(std::string(call));
        const auto e = cty_entity_for_call(call);
        // Ends the test if nothing was found, since the lines below dereference e.
        ASSERT_TRUE(e);
        EXPECT_EQ(e->dxcc, 269);
        EXPECT_EQ(e->continent, "EU");
        EXPECT_EQ(e->cq_zone, 15);
        EXPECT_EQ(e->itu_zone, 28);
    }
    EXPECT_FALSE(cty_entity_for_call("SP5ABC/MM"));
    EXPECT_FALSE(cty_entity_for_call("SP5ABC/AM"));
    // Both orders give 230, because the length of the parts decides and not the side of the slash.
    EXPECT_EQ(cty_entity_for_call("DL/SP5ABC")->dxcc, 230);
    EXPECT_EQ(cty_entity_for_call("SP5ABC/DL")->dxcc, 230);
    EXPECT_EQ(cty_entity_for_call("DL1ABC")->dxcc, 230);
    EXPECT_EQ(cty_entity_for_call("W1AW")->dxcc, 291);
    EXPECT_EQ(cty_entity_for_call("G4ABC")->dxcc, 223);
    EXPECT_EQ(cty_entity_for_call("JA1ABC")->dxcc, 339);
    EXPECT_FALSE(cty_entity_for_call("SP5-ABC"));
    EXPECT_FALSE(cty_entity_for_call(""));
}

// A listed call that ends in a suffix such as /MM would come back with another entity, or with
// none, if the suffix rules ran before the exact lookup.
TEST(EntityForCall, BuiltInExactCallsGiveTheirOwnEntries) {
    const CountryTable& t = load_country_table();
    // Counts the rounds, because a loop over an empty table would pass without checking anything.
    std::size_t checked = 0;
    for (const auto& [call, entry] : t.exact_calls) {
        SCOPED_TRACE(std::string(call));
        EXPECT_EQ(cty_entity_for_call(call), entry);
        ++checked;
    }
    EXPECT_GT(checked, 0u);
}


// The callsign's entity fills the five fields only where the DXCC is blank or reads as the number
// of that same entity. Any other DXCC takes precedence over the callsign, and then just a blank
// COUNTRY is filled, with the name of that DXCC. Otherwise a contact could end up with Poland's
// zones under Germany's number.
TEST(FillFields, WritesOnlyBlankCountryFields) {
    struct Case {
        std::string_view name;
        std::string call;
        Fields before;
        // The expected return value: true exactly where before and after differ.
        bool wrote;
        Fields after;
    };
    // The DXCC is compared as a number, but its name is looked up by the trimmed text. So 0269
    // equals 269 and gets the continent and zones, while the names have no key 0269 and COUNTRY
    // stays out. 65805 is 65536 + 269: cut to 16 bits it would pass for Poland, so it has to count
    // as unreadable.
    const Case cases[] = {
        {"all five from the callsign", "SP9XYZ", {}, true, kPolandFields},
        {"other fields stay",
         "SP9XYZ",
         {{"NAME", "Jan"}},
         true,
         {{"CONT", "EU"}, {"COUNTRY", "POLAND"}, {"CQZ", "15"}, {"DXCC", "269"}, {"ITUZ", "28"}, {"NAME", "Jan"}}},
        {"nothing left to fill", "SP9XYZ", kPolandFields, false, kPolandFields},
        {"a given zone stays",
         "SP9XYZ",
         {{"CQZ", "16"}},
         true,
         {{"CONT", "EU"}, {"COUNTRY", "POLAND"}, {"CQZ", "16"}, {"DXCC", "269"}, {"ITUZ", "28"}}},
        {"a given country name stays",
         "SP9XYZ",
         {{"COUNTRY", "Polska"}},
         true,
         {{"CONT", "EU"}, {"COUNTRY", "Polska"}, {"CQZ", "15"}, {"DXCC", "269"}, {"ITUZ", "28"}}},
        {"white space counts as blank",
         "SP9XYZ",
         {{"DXCC", " \t"}, {"CQZ", "  "}, {"COUNTRY", "\u00A0"}},
         true,
         kPolandFields},
        {"a DXCC of another entity: only its name",
         "SP9XYZ",
         {{"DXCC", "230"}},
         true,
         {{"COUNTRY", "FEDERAL REPUBLIC OF GERMANY"}, {"DXCC", "230"}}},
        {"a DXCC of another entity with its name",
         "SP9XYZ",
         {{"DXCC", "230"}, {"COUNTRY", "Niemcy"}},
         false,
         {{"COUNTRY", "Niemcy"}, {"DXCC", "230"}}},
        {"a DXCC that does not read", "SP9XYZ", {{"DXCC", "abc"}}, false, {{"DXCC", "abc"}}},
        {"a DXCC past 16 bits", "SP9XYZ", {{"DXCC", "65805"}}, false, {{"DXCC", "65805"}}},
        {"the same entity written with a zero",
         "SP9XYZ",
         {{"DXCC", "0269"}},
         true,
         {{"CONT", "EU"}, {"CQZ", "15"}, {"DXCC", "0269"}, {"ITUZ", "28"}}},  // but no such code for the name
        {"the same entity written with a plus",
         "SP9XYZ",
         {{"DXCC", "+269"}},
         true,
         {{"CONT", "EU"}, {"CQZ", "15"}, {"DXCC", "+269"}, {"ITUZ", "28"}}},
        {"the same entity with spaces",
         "SP9XYZ",
         {{"DXCC", " 269 "}},
         true,
         {{"CONT", "EU"}, {"COUNTRY", "POLAND"}, {"CQZ", "15"}, {"DXCC", " 269 "}, {"ITUZ", "28"}}},
        {"no entity: the name from the DXCC",
         "SP9XYZ/MM",
         {{"DXCC", "291"}},
         true,
         {{"COUNTRY", "UNITED STATES OF AMERICA"}, {"DXCC", "291"}}},
        {"no entity, a deleted DXCC", "QQ1ABC", {{"DXCC", "2"}}, true, {{"COUNTRY", "ABU AIL IS."}, {"DXCC", "2"}}},
        {"no entity, DXCC 0", "QQ1ABC", {{"DXCC", "0"}}, false, {{"DXCC", "0"}}},
        {"no entity, no DXCC", "SP9XYZ/AM", {{"COUNTRY", ""}}, false, {{"COUNTRY", ""}}},
        {"no callsign", "", {}, false, {}},
        {"an entity without a name",
         "CE1ABC",
         {},
         true,
         {{"CONT", "SA"}, {"CQZ", "12"}, {"DXCC", "112"}, {"ITUZ", "14"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        model::Qso q = contact(c.call, c.before);
        EXPECT_EQ(cty_fill_fields(fixture(), fixture_names(), q), c.wrote);
        model::Qso expected = contact(c.call, c.after);
        EXPECT_EQ(q, expected);  // nothing outside the fields changes
    }
}

// This fill gets the names but no country table, so it writes COUNTRY or nothing; continent and
// zones stay blank even though SP9XYZ would give them.
TEST(FillCountry, NamesOnlyFromTheDxccText) {
    struct Case {
        Fields before;
        bool wrote;
        Fields after;
    };
    // Trimming is all that is done to the DXCC text, so 0269 and +269 find no name. A blank
    // COUNTRY that cannot be filled stays in the map as it was.
    const Case cases[] = {
        {{{"DXCC", "269"}}, true, {{"COUNTRY", "POLAND"}, {"DXCC", "269"}}},
        {{{"DXCC", " 269\t"}, {"COUNTRY", " "}}, true, {{"COUNTRY", "POLAND"}, {"DXCC", " 269\t"}}},
        {{{"DXCC", "0269"}}, false, {{"DXCC", "0269"}}},
        {{{"DXCC", "+269"}}, false, {{"DXCC", "+269"}}},
        {{{"DXCC", ""}}, false, {{"DXCC", ""}}},
        {{{"DXCC", "269"}, {"COUNTRY", "Polska"}}, false, {{"COUNTRY", "Polska"}, {"DXCC", "269"}}},
        {{{"COUNTRY", ""}}, false, {{"COUNTRY", ""}}},
        {{}, false, {}},
    };
    for (const auto& c : cases) {
        // The cases have no names, so the input fields serve as the trace.
        SCOPED_TRACE(::testing::PrintToString(c.before));
        // the callsign plays no part
        model::Qso q = contact("SP9XYZ", c.before);
        EXPECT_EQ(cty_fill_country(fixture_names(), q), c.wrote);
        EXPECT_EQ(q.fields, c.after);
    }
}

// The second fill must return false and change nothing: it writes only blank fields, and the first
// one left none.
TEST(FillFields, BuiltInTablesFillPolandOnce) {
    model::Qso q = contact("SP9XYZ");
    EXPECT_TRUE(cty_fill_fields(q));
    EXPECT_EQ(q.fields, kPolandFields);
    EXPECT_FALSE(cty_fill_fields(q));
    EXPECT_EQ(q.fields, kPolandFields);

    // The callsign is Polish but the DXCC is Germany's, so the name follows the DXCC and the
    // Polish zones stay out.
    model::Qso german = contact("SP9XYZ", {{"DXCC", "230"}});
    EXPECT_TRUE(cty_fill_fields(german));
    EXPECT_EQ(german.fields, (Fields{{"COUNTRY", "FEDERAL REPUBLIC OF GERMANY"}, {"DXCC", "230"}}));

    // The maritime call has no entity, yet the DXCC is enough for the name.
    model::Qso unplaced = contact("SP9XYZ/MM", {{"DXCC", "291"}});
    EXPECT_TRUE(cty_fill_country(unplaced));
    EXPECT_EQ(unplaced.fields.at("COUNTRY"), "UNITED STATES OF AMERICA");
}
}  // namespace
}  // namespace korvale::cty

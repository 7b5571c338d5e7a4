// What a logbook asks of a catalog before it takes it, and the summary that
// stands for it.
#include "catalog/checks.hpp"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/messages.hpp"
#include "catalog/support/entries.hpp"
#include "support/error_of.hpp"

namespace korvale::catalog {
namespace {

using testing::entry;
using testing_support::error_of;
using testing_support::full_error_of;

// Passes every check as it stands, so a case that changes one field fails because of that change
// alone.
Catalog valid() { return Catalog{"zudererodi/1", "pga", "Gminy", "PGA", 3, "", {{"SP-0001", "Adamów", "LU", false}}}; }

// The two suites that switch the language share this fixture under separate alias names, so they
// are listed separately in the test output.
class LanguageTest : public ::testing::Test {
protected:
    // The language is shared state that outlives a test. Setting it back here, which also happens
    // after a failed assertion, keeps one test's choice from reaching the next. 0 is Polish and 1
    // is English.
    void TearDown() override { set_message_language(0); }
};

using CatalogChecks = LanguageTest;

TEST_F(CatalogChecks, FirstFailingCheckInBothLanguages) {
    const std::string s128(128, 'a');
    // This is 1 + 126 + 1 = 128 characters and is accepted as an identifier. With one more "a" it
    // is 129 as written but 128 once trimmed, and it is refused, so the length is taken before
    // trimming. An identifier of blanks alone is refused too, so emptiness is judged after
    // trimming.
    const std::string spaced = " " + std::string(126, 'a') + " ";
    // The letter takes two bytes in UTF-8, so 65 of them make 130 bytes. Its refusal shows that
    // the limit of 128 is counted in bytes.
    const std::string z65 = [] {
        std::string s;
        for (int i = 0; i < 65; ++i) s += "ż";
        return s;
    }();
    struct Case {
        std::function<void(Catalog&)> change;
        const char* en;
        // Null where an earlier row has already matched the same message in Polish.
        const char* pl;
    };
    const char* ok = "no error";
    // The first changing row breaks both format and identifier and expects the format message,
    // which fixes the order of those checks. Entry codes, unlike the identifier, are measured
    // trimmed: 128 letters between two spaces pass. Repeats are found on the trimmed, upper-cased
    // code, and that form is the one shown in the message, so " ab-1 " and "AB-1 " clash as AB-1.
    const std::vector<Case> cases = {
        {[](Catalog&) {}, ok, ok},
        {[](Catalog& c) {
             c.format = "zudererodi/2";
             c.id = "";
         },
         "only zudererodi/1 is supported", "obsługiwany jest tylko zudererodi/1"},
        {[](Catalog& c) { c.format = "ZUDERERODI/1"; }, "only zudererodi/1 is supported", nullptr},
        {[](Catalog& c) { c.format = "zudererodi/1 "; }, "only zudererodi/1 is supported", nullptr},
        {[](Catalog& c) { c.id = "   "; }, "a directory must have an identifier (up to 128 characters)",
         "katalog musi mieć identyfikator (do 128 znaków)"},
        {[&](Catalog& c) { c.id = s128; }, ok, ok},
        {[&](Catalog& c) { c.id = s128 + "a"; }, "a directory must have an identifier (up to 128 characters)", nullptr},
        {[&](Catalog& c) { c.id = spaced; }, ok, ok},
        {[&](Catalog& c) { c.id = spaced + "a"; }, "a directory must have an identifier (up to 128 characters)",
         nullptr},
        {[&](Catalog& c) { c.id = z65; }, "a directory must have an identifier (up to 128 characters)", nullptr},
        {[](Catalog& c) { c.name = ""; }, "a directory must have a name (up to 128 characters)",
         "katalog musi mieć nazwę (do 128 znaków)"},
        {[](Catalog& c) { c.program = "Pga"; }, "the directory's program must be a name in capitals, e.g. PGA",
         "program katalogu musi być nazwą wielkimi literami, np. PGA"},
        {[](Catalog& c) { c.program = "straße"; }, "the directory's program must be a name in capitals, e.g. PGA",
         nullptr},
        {[](Catalog& c) { c.program = "PGA "; }, ok, ok},
        {[](Catalog& c) { c.program = "SP-1/Ż"; }, ok, ok},
        {[](Catalog& c) { c.source = std::string(512, 's'); }, ok, ok},
        {[](Catalog& c) { c.source = std::string(513, 's'); }, "the directory source is too long",
         "źródło katalogu jest za długie"},
        {[](Catalog& c) { c.entries.clear(); }, "a directory must have from 1 to 250000 entries",
         "katalog musi mieć od 1 do 250000 pozycji"},
        {[](Catalog& c) { c.entries.resize(250001, entry("X")); }, "a directory must have from 1 to 250000 entries",
         nullptr},
        {[](Catalog& c) { c.entries = {entry("  ")}; }, "a directory entry code must have from 1 to 128 characters",
         "kod pozycji katalogu musi mieć od 1 do 128 znaków"},
        {[](Catalog& c) { c.entries = {entry(" " + std::string(128, 'c') + " ")}; }, ok, ok},
        {[](Catalog& c) { c.entries = {entry(std::string(129, 'c'))}; },
         "a directory entry code must have from 1 to 128 characters", nullptr},
        // the first failing test of the first failing entry wins
        {[](Catalog& c) {
             c.entries = {entry("A", std::string(257, 'n')), entry("A")};
         },
         "a directory entry name or group is too long", "nazwa lub grupa pozycji katalogu jest za długa"},
        {[](Catalog& c) { c.entries = {entry("A", std::string(256, 'n'), std::string(129, 'g'))}; },
         "a directory entry name or group is too long", nullptr},
        {[](Catalog& c) {
             c.entries = {entry(" ab-1 "), entry("AB-1 ")};
         },
         "code AB-1 repeats in the directory", "kod AB-1 powtarza się w katalogu"},
        {[](Catalog& c) {
             c.entries = {entry("straße"), entry("STRASSE")};
         },
         "code STRASSE repeats in the directory", nullptr},
    };
    for (const Case& c : cases) {
        // A fresh copy for each row, so that one row's change cannot leak into the next.
        Catalog catalog = valid();
        c.change(catalog);
        // Needed in every pass, because the Polish half below leaves the language at 0.
        set_message_language(1);
        EXPECT_EQ(error_of([&] { validate_catalog(catalog); }), c.en);
        if (c.pl == nullptr) continue;
        set_message_language(0);
        EXPECT_EQ(error_of([&] { validate_catalog(catalog); }), c.pl) << c.en;
    }
    // Exactly 250000 entries are still accepted. The codes are distinct numbers because equal ones
    // would fail as repeats. The row above with 250001 equal codes gets the message about the
    // count, so the count is checked first.
    Catalog full = valid();
    full.entries.clear();
    for (int i = 0; i < 250000; ++i) full.entries.push_back(entry(std::to_string(i)));
    EXPECT_EQ(error_of([&] { validate_catalog(full); }), ok);
}

TEST(CatalogSummary, CountsSampleAndDigest) {
    Catalog c = valid();
    // The sample is the first entry not retired, kept with its spaces, and the longest code is
    // measured untrimmed: "SP-0002  " is 7 + 2 = 9.
    c.entries = {{" old ", "", "", true}, {"SP-0002  ", "B", "", false}, {"SP-0003", "", "", false}};
    const Summary s = catalog_summary(c);
    EXPECT_EQ(s.entries, 3u);
    EXPECT_EQ(s.retired, 1u);
    EXPECT_EQ(s.longest, 9u);
    EXPECT_EQ(s.sample, "SP-0002  ");
    EXPECT_EQ(s.digest.size(), 64u);
    EXPECT_EQ(s.program, "PGA");
    EXPECT_EQ(s.version, 3u);

    // With no active entry left the sample falls back to the first entry, and the changed flags
    // give another digest.
    for (Entry& e : c.entries) e.retired = true;
    const Summary all_retired = catalog_summary(c);
    EXPECT_EQ(all_retired.retired, all_retired.entries);
    EXPECT_EQ(all_retired.sample, " old ");
    EXPECT_NE(all_retired.digest, s.digest);

    // A summary can be made of a catalog that validate_catalog would refuse; with no entries the
    // sample is empty and the length zero.
    c.entries.clear();
    EXPECT_EQ(catalog_summary(c).sample, "");
    EXPECT_EQ(catalog_summary(c).longest, 0u);
}

// The two texts differ in key order, in an empty source against none, and in a false flag against
// none. None of this reaches the digest, which also equals that of the record built in memory.
TEST(CatalogSummary, SameCatalogInYamlAndJsonHasOneDigest) {
    const Catalog yaml = parse_catalog(
        "format: zudererodi/1\nid: pga\nname: Gminy\nprogram: PGA\nversion: 3\nsource: ''\n"
        "entries:\n  - code: SP-0001\n    name: Adamów\n    group: LU\n");
    const Catalog json =
        parse_catalog(R"({ "entries": [ {"group": "LU", "retired": false, "code": "SP-0001", "name": "Adamów"} ],)"
                      R"( "version": 3, "program": "PGA", "name": "Gminy", "id": "pga", "format": "zudererodi/1" })");
    EXPECT_EQ(catalog_summary(yaml).digest, catalog_summary(json).digest);
    EXPECT_EQ(catalog_summary(yaml).digest, catalog_summary(valid()).digest);
}

// Letter case does not matter but a trailing space does, so "pga " and "pga" give different keys.
// Upper-casing may lengthen the text: ß becomes SS.
TEST(CatalogKey, UpperCasedUntrimmed) {
    EXPECT_EQ(catalog_key("pga "), "local_reference_catalog_v2:PGA ");
    EXPECT_EQ(catalog_key("straße"), "local_reference_catalog_v2:STRASSE");
}

using ParseCatalog = LanguageTest;

// The message tells which stage refused the text, so each input is built to pass the stages before
// the one it tests.
TEST_F(ParseCatalog, SizeThenReaderThenChecks) {
    set_message_language(1);
    EXPECT_EQ(error_of([] { parse_catalog(""); }), "a directory file must be from 1 B to 16 MiB");
    EXPECT_EQ(error_of([] { parse_catalog(std::string(kMaxFileBytes + 1, ' ')); }),
              "a directory file must be from 1 B to 16 MiB");
    // exactly 16 MiB passes the size test and fails in the reader
    EXPECT_EQ(error_of([] { parse_catalog(std::string(kMaxFileBytes, ' ')); }), "invalid YAML/JSON directory file");
    // rfind from position 0 compared with 0 is a test for a prefix. The reader's own detail after
    // the colon is left open here, while the next check spells it out in full.
    EXPECT_EQ(full_error_of([] { parse_catalog("format: [\n"); }).rfind("invalid YAML/JSON directory file: ", 0), 0u);
    EXPECT_EQ(full_error_of([] {
                  parse_catalog("format: zudererodi/1\nid: c\nname: C\nprogram: P\nversion: 1\nentries: []\nx: 1\n");
              }),
              "invalid YAML/JSON directory file: unknown field `x`, expected one of `format`, `id`, `name`, "
              "`program`, `version`, `source`, `entries` at line 7 column 1");
    // The text above without its unknown key: it now gets through the reader and fails in the
    // checks on its empty list.
    EXPECT_EQ(
        error_of([] { parse_catalog("format: zudererodi/1\nid: c\nname: C\nprogram: P\nversion: 1\nentries: []\n"); }),
        "a directory must have from 1 to 250000 entries");
    set_message_language(0);
    EXPECT_EQ(error_of([] { parse_catalog(""); }), "plik katalogu musi mieć od 1 B do 16 MiB");
    EXPECT_EQ(error_of([] { parse_catalog("[1"); }), "nieprawidłowy plik katalogu YAML/JSON");
}

}  // namespace
}  // namespace korvale::catalog

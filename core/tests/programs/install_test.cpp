// Reading program files: only a definition its author signed is taken,
// and a file that fails leaves the logbook as it was.
#include "programs/install.hpp"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/text.hpp"
#include "crypto/keys.hpp"
#include "json/json.hpp"
#include "programs/signing.hpp"
#include "rules/rule_pack_json.hpp"
#include "rules/rule_pack_yaml.hpp"
#include "rules/signatures.hpp"
#include "store/settings.hpp"
#include "support/authoring.hpp"
#include "support/error_of.hpp"

namespace korvale::programs {
namespace {

using testing::program_template;
using testing_support::error_of;
using testing_support::full_error_of;

// Feeds program texts to parse_program_file and install_program, which must refuse the same bad
// input. Texts are signed through the fixture's store and then damaged by plain text replacement,
// so each case differs from a good file in one place. Row counts around a refused install show
// whether anything was written.
class ProgramFiles : public testing::ProgramStoreTest {
protected:
    std::string signed_text(std::string_view format = "darered/2") {
        return sign_program(store_, program_template(format));
    }
    // The text with the first `from` replaced.
    static std::string with(std::string text, const std::string& from, const std::string& to) {
        // A case whose `from` is missing cannot pass unnoticed: the check records a failure, and
        // replace then throws std::out_of_range because npos lies past the end.
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    }
};

TEST_F(ProgramFiles, TamperedDefinitionsAreRefused) {
    const std::string text = signed_text();
    const rules::SignedRulePack envelope = rules::parse_signed_rule_pack_yaml(text);
    const std::string& signer = envelope.signer;
    const std::string& signature = envelope.signature;
    // A well-formed key from another pair, so the case gets past the key format check and fails
    // only at verification.
    const std::string stranger = crypto::public_key_hex_from_secret(crypto::generate_secret_hex());
    // Changes the first digit to one that surely differs, 0 to 1 and anything else to 0, so the
    // signature keeps its length and stays hex.
    const std::string flipped = std::string(1, signature[0] == '0' ? '1' : '0') + signature.substr(1);
    const std::string top = "Invalid signature or program definition: ";
    const std::string unsatisfied = top + "signature error: Verification equation was not satisfied";
    // The outcomes also pin the order of the checks. Versions 4 and 0 both break the signature,
    // yet 0 reports invalid name/version, so the definition is checked before the signature is
    // verified. Cutting one digit leaves an odd count; cutting two keeps it even but a byte short,
    // which gives a different error.
    const struct {
        std::string from, to, outcome;
    } cases[] = {
        {"\"DXCC Mixed\"", "\"DXCC Mixes\"", unsatisfied},
        {"\"version\": 3", "\"version\": 4", unsatisfied},
        {"\"minimum_score\": 100", "\"minimum_score\": 10", unsatisfied},
        {signer, stranger, unsatisfied},
        {signature, flipped, unsatisfied},
        {signer, korvale::text::ascii_upper(signer), top + "public key must be lowercase hex of 32 bytes"},
        {signature, signature.substr(1), top + "Odd number of digits"},
        {signature, signature.substr(2), top + "signature error"},
        {"\"version\": 3", "\"version\": 0", top + "invalid name/version"},
    };
    for (const auto& c : cases) {
        const std::string tampered = with(text, c.from, c.to);
        // full_error_of includes the detail after the colon, while error_of below yields just the
        // leading sentence.
        EXPECT_EQ(full_error_of([&] { parse_program_file(tampered, ""); }), c.outcome) << c.from << " -> " << c.to;
        // and the logbook is left as it was
        const std::int64_t packs = rows("packs"), settings = rows("settings");
        EXPECT_EQ(error_of([&] { install_program(store_, tampered, ""); }), "Invalid signature or program definition");
        // Compared with the count taken just before, so rows the fixture or the signing left
        // behind do not matter.
        EXPECT_EQ(rows("packs"), packs);
        EXPECT_EQ(rows("settings"), settings);
    }
    EXPECT_EQ(rows("packs"), 0);
    // 0 selects Polish and 1 English; the switch back below keeps the rest of the test in English.
    set_message_language(0);
    EXPECT_EQ(error_of([&] { parse_program_file(with(text, "\"version\": 3", "\"version\": 4"), ""); }),
              "Nieprawidłowy podpis lub definicja programu");
    set_message_language(1);
    // The digest covers the signed body alone, not the envelope with its signer and signature.
    EXPECT_EQ(parse_program_file(text, "").digest, rules::json_value_digest(envelope.body));
}

TEST_F(ProgramFiles, WhatTheFileWasMeantToBeChoosesTheMessage) {
    // a signed body without scoring
    rules::RulePack exports_only = rules::parse_rule_pack_yaml(
        "format: darered/2\nid: x\nname: X\nversion: 1\nrole: hunter\nexports:\n  - id: all\n    name: All\n"
        "    format: adif\n    group_by: [station_call]\n");
    // The signature is good here, so the refusal can come only from the absent scoring.
    const std::string unscored = json::to_pretty(rules::sign_rule_pack(exports_only, crypto::generate_secret_hex()));
    struct Case {
        std::string text;
        const char* en;
        const char* pl;
    };
    // Sizes 0 and 65537 lie just outside the range of 1 to 65536 bytes. A lone body or a lone
    // signature member is enough for a text to be treated as a signed file; without either it is
    // read as a template.
    const std::vector<Case> cases = {
        {"", "a program file must be from 1 B to 64 KiB", "plik programu musi mieć od 1 B do 64 KiB"},
        {std::string(65537, '#'), "a program file must be from 1 B to 64 KiB", nullptr},
        {program_template(), "This is an unsigned template. Sign it with your key: “Sign with my key and check”.",
         "To szablon bez podpisu. Podpisz go swoim kluczem: „Podpisz moim kluczem i sprawdź”."},
        {"a: [1\n", "YAML error in the program file: ", "błąd YAML w pliku programu: "},
        {"body:\n  format: darered/2\n", "error in the signed program file: ", "błąd w podpisanym pliku programu: "},
        {"signature: x\n", "error in the signed program file: ", nullptr},
        {"format: darered/2\nid: x\n", "error in the template: missing field `name`",
         "błąd w szablonie: missing field `name`"},
        {unscored, "ten plik nie zawiera punktacji programu", "ten plik nie zawiera punktacji programu"},
    };
    for (const Case& c : cases)
        for (const bool english : {true, false}) {
            const char* expected = english ? c.en : c.pl;
            // A null expectation means that this row is not checked in that language.
            if (expected == nullptr) continue;
            set_message_language(english);
            const std::string got = error_of([&] { parse_program_file(c.text, ""); });
            // Compares only as many bytes as the expected text has, because parser messages go on
            // with details that are not pinned here.
            EXPECT_EQ(got.substr(0, std::string(expected).size()), expected) << c.text.substr(0, 30);
        }
}

TEST_F(ProgramFiles, StationCallsign) {
    const std::string text = signed_text();
    // Blanks and tabs around the callsign are dropped and letters are raised to upper case; an
    // empty callsign is accepted and stays empty.
    EXPECT_EQ(parse_program_file(text, " sp5abc/p\t").station_callsign, "SP5ABC/P");
    EXPECT_EQ(parse_program_file(text, "").station_callsign, "");
    EXPECT_EQ(normalize_station_callsign(std::string(32, 'A')), std::string(32, 'A'));
    // Refused are a hyphen, an inner blank, a length of 33 where 32 still passes, and a letter
    // outside ASCII.
    for (const std::string& bad : std::vector<std::string>{"SP-5", "SP 5", std::string(33, 'A'), "SPÓ"}) {
        EXPECT_EQ(error_of([&] { parse_program_file(text, bad); }), "invalid station callsign") << bad;
    }
    set_message_language(0);
    EXPECT_EQ(error_of([&] { normalize_station_callsign("a-b"); }), "nieprawidłowy znak stacji");
}

class InstallPaths : public ProgramFiles {
protected:
    std::vector<Program> listed() { return load_logbook_programs(store_); }
    // Signs with a given key instead of the store's, so tests can vary author, version and id
    // separately. The default id keeps the versions in one slot.
    std::string signed_by(const std::string& secret, unsigned version, std::string_view id = "dxcc-mixed") {
        return json::to_pretty(
            rules::sign_rule_pack(rules::parse_rule_pack_yaml(program_template("darered/2", id, version)), secret));
    }
    const std::string author_ = crypto::generate_secret_hex();
};

TEST_F(InstallPaths, NewSameAndUpdate) {
    const std::string v3 = signed_by(author_, 3), v4 = signed_by(author_, 4);
    const Program first = install_program(store_, v3, "sp5abc");
    // A newly installed program starts switched off, and its callsign is stored normalized.
    EXPECT_FALSE(first.active);
    EXPECT_EQ(first.station_callsign, "SP5ABC");
    ASSERT_EQ(listed().size(), 1u);
    EXPECT_EQ(listed()[0], first);

    // the same file again writes nothing and keeps the switch
    store::write_setting(store_, program_setting_key(first.digest, "SP5ABC"), "on");
    // Counted after the switch was written, so a difference could come only from the repeated
    // install.
    const std::int64_t settings = rows("settings"), packs = rows("packs");
    const Program again = install_program(store_, v3, "SP5ABC");
    EXPECT_TRUE(again.active);
    EXPECT_EQ(rows("settings"), settings);
    EXPECT_EQ(rows("packs"), packs);

    // a higher version takes the slot over with its switch and its last report
    store::put_meta_json(store_.connection, award_result_key(first.digest, "SP5ABC"), R"({"kept":1})");
    const Program update = install_program(store_, v4, "SP5ABC");
    EXPECT_TRUE(update.active);
    EXPECT_EQ(update.rules.version, 4u);
    ASSERT_EQ(listed().size(), 1u);
    EXPECT_EQ(listed()[0].digest, update.digest);
    EXPECT_EQ(meta(award_result_key(update.digest, "SP5ABC")), R"({"kept":1})");
    // The old key still has its report: the update copies it and does not move it.
    EXPECT_TRUE(meta(award_result_key(first.digest, "SP5ABC")));

    // Going back from version 4 to 3 is refused, even though v3 itself was installed in this slot
    // earlier.
    EXPECT_EQ(error_of([&] { install_program(store_, v3, "SP5ABC"); }),
              "another template with this identifier is already added; raise the version or use a different id");
    set_message_language(0);
    EXPECT_EQ(error_of([&] { install_program(store_, v3, "SP5ABC"); }),
              "inny szablon o tym identyfikatorze jest już dodany; zwiększ wersję lub użyj innego id");

    // another station is another slot; another author may not update this one
    set_message_language(1);
    install_program(store_, v3, "");
    EXPECT_EQ(listed().size(), 2u);
    // Version 9 is higher than the installed 4, so the version cannot be the reason for the
    // refusal; only the author key differs.
    const std::string stranger = signed_by(crypto::generate_secret_hex(), 9);
    EXPECT_EQ(error_of([&] { install_program(store_, stranger, "SP5ABC"); }),
              "A program update must come from the same author key");
    set_message_language(0);
    EXPECT_EQ(error_of([&] { install_program(store_, stranger, "SP5ABC"); }),
              "Aktualizacja programu musi pochodzić od tego samego klucza autora");
}

TEST_F(InstallPaths, AtMost256ProgramsButUpdatesStillGo) {
    const std::string v3 = signed_by(author_, 3), v4 = signed_by(author_, 4);
    // One file installed for stations S0 to S255 fills 256 slots, since the station is part of the
    // slot.
    for (int i = 0; i < 256; ++i) install_program(store_, v3, "S" + std::to_string(i));
    EXPECT_EQ(error_of([&] { install_program(store_, signed_by(author_, 1, "other"), ""); }),
              "the limit of 256 programs in a log has been reached");
    set_message_language(0);
    EXPECT_EQ(error_of([&] { install_program(store_, signed_by(author_, 1, "other"), ""); }),
              "limit 256 programów w dzienniku został osiągnięty");
    // An update replaces the program in its slot, so it passes at the full limit and the count
    // stays at 256.
    EXPECT_EQ(install_program(store_, v4, "S7").rules.version, 4u);
    EXPECT_EQ(listed().size(), 256u);
}

}  // namespace
}  // namespace korvale::programs

// Signing program templates with the logbook's author key.
#include "programs/signing.hpp"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crypto/keys.hpp"
#include "json/json.hpp"
#include "programs/program.hpp"
#include "rules/rule_pack_json.hpp"
#include "rules/rule_pack_yaml.hpp"
#include "rules/signatures.hpp"
#include "support/authoring.hpp"
#include "support/error_of.hpp"

namespace korvale::programs {
namespace {

using testing::program_template;
using testing_support::error_of;

// The base fixture founds a new logbook and switches messages to English before each test, and
// switches them back afterwards, so a test may change the language freely.
class Signing : public testing::ProgramStoreTest {};

// The storage size is compared with a count taken at the start, since founding the logbook may
// already have put entries there.
TEST_F(Signing, TemplateRefusalsComeBeforeAnyKey) {
    const std::size_t before = identities_.backend->size();
    struct Case {
        std::string text;
        const char* en;
        const char* pl;
    };
    // Texts ending in a colon and a space are prefixes, with the parser's own detail left out. The
    // second text is 65537 bytes, one more than 64 * 1024. A null Polish text skips that language.
    // Field errors such as "missing field `name`" stay English in both languages.
    const std::vector<Case> cases = {
        {"", "a program file must be from 1 B to 64 KiB", "plik programu musi mieć od 1 B do 64 KiB"},
        {std::string(65537, ' '), "a program file must be from 1 B to 64 KiB", nullptr},
        {"a: [1\n", "YAML error in the program file: ", "błąd YAML w pliku programu: "},
        {R"({"body": {}, "signer": "a", "signature": "b"})", "this program is already signed by its author",
         "ten program jest już podpisany przez autora"},
        {"format: darered/2\nid: x\n", "error in the template: missing field `name`",
         "błąd w szablonie: missing field `name`"},
        {program_template("darered/2", "x", 0), "invalid name/version", "invalid name/version"},
        {"format: darered/2\nid: x\nname: X\nversion: 1\nrole: hunter\nexports:\n  - id: all\n    name: All\n"
         "    format: adif\n    group_by: [station_call]\n",
         "the template needs a scoring section", "szablon musi mieć sekcję scoring"},
    };
    for (const Case& c : cases) {
        for (const bool english : {true, false}) {
            const char* expected = english ? c.en : c.pl;
            if (expected == nullptr) continue;
            set_message_language(english);
            const std::string got = error_of([&] { sign_program(store_, c.text); });
            // The message is cut to the length of the expected text, so whatever follows the
            // prefix does not count.
            EXPECT_EQ(got.substr(0, std::string(expected).size()), expected) << c.text.substr(0, 40);
        }
    }
    EXPECT_FALSE(meta(kAuthorKeyKey));
    EXPECT_EQ(identities_.backend->size(), before);
    // exactly 64 KiB passes the size rule
    std::string padded = program_template();
    // Trailing line breaks fill the file up to the limit without changing what the YAML says.
    padded.resize(kProgramFileLimit, '\n');
    // This signing succeeds and so creates a key, which is why the two checks for no key come
    // before it.
    EXPECT_EQ(error_of([&] { sign_program(store_, padded); }), "no error");
}

TEST_F(Signing, OneKeyPerLogbookKeptInSecureStorageOnly) {
    const std::size_t before = identities_.backend->size();
    const std::string first = sign_program(store_, program_template("darered/2"));
    const std::optional<AuthorKey> key = load_author_key(store_.connection);
    ASSERT_TRUE(key);
    EXPECT_EQ(identities_.backend->size(), before + 1);
    // Another format and another id still use the key that the first signing made.
    const std::string second = sign_program(store_, program_template("darered/3", "other"));
    EXPECT_EQ(load_author_key(store_.connection), key);
    EXPECT_EQ(identities_.backend->size(), before + 1);

    for (const std::string& text : {first, second}) {
        const rules::SignedRulePack envelope = rules::parse_signed_rule_pack_yaml(text);
        EXPECT_EQ(envelope.signer, key->public_);
        // Verification throws on a bad signature, so the bare call is the check.
        rules::verify_rule_pack(envelope);
    }
    // two-space indentation, members in their order
    EXPECT_EQ(first.substr(0, 14), "{\n  \"body\": {\n");
    EXPECT_LT(first.find("\"signer\""), first.find("\"signature\""));
    // each format's own tag: the other tag does not verify
    const rules::SignedRulePack v2 = rules::parse_signed_rule_pack_yaml(first);
    EXPECT_EQ(rules::rule_pack_domain_tag(v2.body.format), "korvale/darered/2");
    // The copy keeps the signer and signature made for darered/2, so verifying it as darered/3
    // must throw.
    rules::SignedRulePack moved = v2;
    moved.body.format = "darered/3";
    EXPECT_NE(error_of([&] { rules::verify_rule_pack(moved); }), "no error");

    // the secret is in the secure storage and nowhere else
    const std::string secret(identities_.store->load(key->id).text());
    // Deriving the saved public key from this secret proves that the searches below look for the
    // real signing secret.
    EXPECT_EQ(crypto::public_key_hex_from_secret(secret), key->public_);
    for (const std::string& text : {first, second, *meta(kAuthorKeyKey)})
        EXPECT_EQ(text.find(secret), std::string::npos);
    store::Statement all(store_.connection, "SELECT id, json FROM meta");
    while (all.step()) EXPECT_EQ(all.text(1).find(secret), std::string::npos) << all.text(0);
}

// Three faults are tried in turn: a record with a foreign public key, an unreadable secret and a
// missing secret. Each must stop signing, not lead to a new key.
TEST_F(Signing, StoredKeyMustMatchTheKeychain) {
    sign_program(store_, program_template());
    AuthorKey key = *load_author_key(store_.connection);
    const std::string saved = *meta(kAuthorKeyKey);
    // The new public key is well formed but belongs to another secret, while the id still leads to
    // the stored entry.
    key.public_ = crypto::public_key_hex_from_secret(crypto::generate_secret_hex());
    store::put_meta(store_.connection, kAuthorKeyKey, key);
    EXPECT_EQ(error_of([&] { sign_program(store_, program_template()); }),
              "the author key in the keychain does not match the saved one");
    set_message_language(0);
    EXPECT_EQ(error_of([&] { sign_program(store_, program_template()); }),
              "klucz autora w pęku kluczy nie pasuje do zapisanego");
    // nothing replaced the record
    EXPECT_EQ(load_author_key(store_.connection), key);

    set_message_language(1);
    // With the good record back, the errors that follow can come from the secure storage alone.
    store::put_meta_json(store_.connection, kAuthorKeyKey, saved);
    // The byte 0xff cannot begin a UTF-8 sequence, hence the error at index 0.
    identities_.replace(key.id, "\xff\xfe");
    EXPECT_EQ(error_of([&] { sign_program(store_, program_template()); }),
              "invalid utf-8 sequence of 1 bytes from index 0");
    identities_.store->remove(key.id);
    EXPECT_EQ(error_of([&] { sign_program(store_, program_template()); }).substr(0, 27), "identity keys missing from ");
}

// When the record cannot be saved, the secure storage must not keep a secret that no record names.
TEST_F(Signing, AFailedRecordWriteLeavesNoEntry) {
    const std::size_t before = identities_.backend->size();
    // The trigger aborts the insert of the key record alone, and its text comes back as the error
    // message.
    store_.connection.execute_batch(
        "CREATE TRIGGER no_key BEFORE INSERT ON meta WHEN NEW.id = 'program_author_key' "
        "BEGIN SELECT RAISE(ABORT, 'no room'); END;");
    EXPECT_EQ(error_of([&] { sign_program(store_, program_template()); }), "no room");
    EXPECT_EQ(identities_.backend->size(), before);
}

}  // namespace
}  // namespace korvale::programs

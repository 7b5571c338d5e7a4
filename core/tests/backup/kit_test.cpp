// The recovery kit: key derivation against Debian's argon2 program, sealing
// and opening with every refusal, and the file form.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include <sodium.h>

#include "backup/kit.hpp"
#include "base/encoding.hpp"
#include "base/hash.hpp"
#include "base/sodium_init.hpp"
#include "crypto/keys.hpp"
#include "store/support/temp_folder.hpp"
#include "support/error_of.hpp"

namespace korvale::backup {
namespace {

using testing_support::error_of;
using testing_support::full_error_of;

// Its 28 characters are well above the minimum of 12 that sealing demands.
const SecretBytes kPassphrase = SecretBytes::from_text("correct horse battery staple");

// 64 hex digits stand for a 32-byte secret. Different digits give different authorities, which the
// mismatch tests rely on.
SecretBytes secret_of(char digit) { return SecretBytes::from_text(std::string(64, digit)); }
const Uuid kCollection = *parse_uuid("2f1d3b2a-6c4e-4a57-9d1b-0e8f7a6b5c4d");

// The cheapest usable base for cases that change one parameter: 64 KiB, one pass, one lane and a
// salt of 16 bytes. Each case must start from a valid set, or another check could answer first.
Kdf small_kdf() { return Kdf{"argon2id", base64_encode(as_bytes("korvale-salt-16b")), 64, 1, 1}; }

// Returns what the command wrote to standard output, without trailing newlines, or an empty string
// when it could not be started. The exit status is not passed on, so the caller has to judge the
// text itself.
std::string run(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
    ::pclose(p);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

TEST(KitKey, EqualsWhatDebiansArgon2Derives) {
    // The argon2 program takes the salt as the bytes of its argument and the
    // passphrase on standard input; -r prints the raw hash in hex.
    struct Case {
        std::string passphrase;
        std::uint32_t memory_kib, iterations, parallelism;
    };
    const Case cases[] = {
        {"correct horse battery staple", 65536, 3, 1},  // what sealing writes
        {"zażółć gęślą jaźń", 256, 2, 4},               // UTF-8 bytes as they are, four lanes
    };
    // The same 16 bytes are used in two forms: base64 in the Kdf and bare on the command line. The
    // salt stands there unquoted, so it must hold nothing that the shell would interpret, and the
    // passphrases, in single quotes, must hold no single quote.
    const std::string salt = "korvale-salt-16b";
    for (const auto& c : cases) {
        Kdf kdf{"argon2id", base64_encode(as_bytes(salt)), c.memory_kib, c.iterations, c.parallelism};
        const auto key = derive_kit_key(SecretBytes::from_text(c.passphrase), kdf);
        // printf with '%s' adds no newline, which argon2 would otherwise hash as part of the
        // passphrase. The options ask for the id variant, with -t passes, -k memory in KiB, -p
        // lanes and -l 32 bytes of key.
        const std::string expected =
            run("printf '%s' '" + c.passphrase + "' | argon2 " + salt + " -id -t " + std::to_string(c.iterations) +
                " -k " + std::to_string(c.memory_kib) + " -p " + std::to_string(c.parallelism) + " -l 32 -r");
        // 32 bytes print as 64 hex digits. A missing program leaves the output empty, and stopping
        // here gives a clearer failure than comparing keys.
        ASSERT_EQ(expected.size(), 64U) << "the argon2 program (package argon2) is missing: " << expected;
        EXPECT_EQ(hex_encode(key.view()), expected) << c.passphrase;
    }
}

TEST(KitKey, RefusesWhatItCannotUse) {
    struct Case {
        const char* what;
        std::function<void(Kdf&)> change;
        std::string text;  // the whole chain
    };
    // Two kinds of limit meet here. The upper ones are the kit's own: 262145 is one KiB above 256
    // MiB. The lower ones are Argon2's, which needs 8 KiB for each lane, so 31 KiB is too little
    // for four lanes and 7 KiB for one. A salt of 64 bytes takes 88 base64 characters, so 89 is
    // refused by length, before decoding could object to the '!' characters.
    const Case cases[] = {
        {"argon2i", [](Kdf& k) { k.algorithm = "argon2i"; }, "unsupported key derivation argon2i"},
        {"memory", [](Kdf& k) { k.memory_kib = 262145; }, "recovery key derivation exceeds resource limits"},
        {"passes", [](Kdf& k) { k.iterations = 11; }, "recovery key derivation exceeds resource limits"},
        {"lanes", [](Kdf& k) { k.parallelism = 5; }, "recovery key derivation exceeds resource limits"},
        {"salt text", [](Kdf& k) { k.salt = std::string(89, '!'); }, "salt is too long"},
        {"salt base64", [](Kdf& k) { k.salt = "a b="; }, ""},
        {"15 salt bytes", [](Kdf& k) { k.salt = base64_encode(Bytes(15, 1)); }, "invalid salt length"},
        {"65 salt bytes", [](Kdf& k) { k.salt = base64_encode(Bytes(65, 1)); }, "invalid salt length"},
        {"no lanes", [](Kdf& k) { k.parallelism = 0; }, "invalid key derivation parameters: not enough threads"},
        {"no passes", [](Kdf& k) { k.iterations = 0; }, "invalid key derivation parameters: time cost is too small"},
        {"memory per lane", [](Kdf& k) { k.memory_kib = 31, k.parallelism = 4; },
         "invalid key derivation parameters: memory cost is too small"},
        {"bare memory", [](Kdf& k) { k.memory_kib = 7; },
         "invalid key derivation parameters: memory cost is too small"},
    };
    for (const auto& c : cases) {
        Kdf kdf = small_kdf();
        c.change(kdf);
        const auto text = full_error_of([&] { derive_kit_key(kPassphrase, kdf); });
        // A case without a text of its own is checked only up to the prefix, and leaves the
        // decoder's reason open.
        if (c.text.empty())
            EXPECT_TRUE(text.starts_with("invalid salt: ")) << c.what << ": " << text;
        else
            EXPECT_EQ(text, c.text) << c.what;
    }
    // The limits themselves are accepted, as are 64 salt bytes.
    const std::function<void(Kdf&)> accepted[] = {
        [](Kdf& k) { k.iterations = 10; },
        [](Kdf& k) { k.parallelism = 4, k.memory_kib = 32; },
        [](Kdf& k) { k.salt = base64_encode(Bytes(64, 7)); },
        [](Kdf& k) { k.memory_kib = 262144; },
    };
    // These sit right beside the refused values: 10 passes against 11, 4 lanes against 5, 32 KiB
    // for four lanes against 31, 64 salt bytes against 65, and 262144 KiB against 262145. The last
    // one really takes 256 MiB while the test runs.
    for (const auto& change : accepted) {
        Kdf kdf = small_kdf();
        change(kdf);
        EXPECT_EQ(derive_kit_key(kPassphrase, kdf).size(), 32U);
    }
}

TEST(Kit, SealsAndOpensTheAuthoritySecret) {
    const auto secret = secret_of('7');
    const Kit kit = seal_recovery_kit(kCollection, secret, kPassphrase, "2026-12-15T10:00:00Z");
    const KitHeader& h = kit.header;
    EXPECT_EQ(h.format, "korvale.recovery-kit/1");
    EXPECT_EQ(h.collection, kCollection);
    // The authority is the public key that belongs to the sealed secret, so opening can later
    // check one against the other.
    EXPECT_EQ(h.authority, crypto::public_key_hex_from_secret(secret.text()));
    EXPECT_EQ(h.fingerprint, crypto::key_fingerprint(h.authority));
    EXPECT_EQ(h.created_at, "2026-12-15T10:00:00Z");
    EXPECT_EQ(h.kdf.algorithm, "argon2id");
    EXPECT_EQ((std::tuple{h.kdf.memory_kib, h.kdf.iterations, h.kdf.parallelism}), (std::tuple{65536U, 3U, 1U}));
    // 16 salt bytes make six base64 groups, 24 characters, the last group holding one byte and so
    // ending in "==". The nonce's 24 bytes fill eight groups exactly, which gives 32 characters
    // and no padding.
    EXPECT_EQ(h.kdf.salt.size(), 24U);
    EXPECT_TRUE(h.kdf.salt.ends_with("=="));
    EXPECT_EQ(h.nonce.size(), 32U);
    EXPECT_EQ(h.nonce.find('='), std::string::npos);
    // 87 bytes of plaintext and a 16-byte tag.
    EXPECT_EQ(kit.sealed.size(), 140U);
    // 87 and 16 make 103 bytes: 34 full groups and one byte over, so 35 groups, 140 characters and
    // "==" at the end.
    EXPECT_TRUE(kit.sealed.ends_with("=="));
    // The plaintext is a compact JSON object with the single member authority_secret: 23 bytes
    // around the 64 digits of the secret.
    EXPECT_EQ(write_secrets(secret).size(), 87U);

    EXPECT_EQ(open_recovery_kit(kit, kPassphrase), secret);
    // Salt and nonce are drawn anew for each sealing, so equal input never gives an equal kit. A
    // key and nonce used twice would expose how two plaintexts differ.
    const Kit again = seal_recovery_kit(kCollection, secret, kPassphrase, "2026-12-15T10:00:00Z");
    EXPECT_NE(again.header.kdf.salt, h.kdf.salt);
    EXPECT_NE(again.header.nonce, h.nonce);
    EXPECT_NE(again.sealed, kit.sealed);
}

TEST(Kit, CountsThePassphraseInCharacters) {
    const auto secret = secret_of('1');
    // "no error" is the text for a call that did not throw. The creation time "x" passes as well,
    // since sealing does not judge its form.
    const auto seal = [&](const std::string& passphrase) {
        return error_of([&] { seal_recovery_kit(kCollection, secret, SecretBytes::from_text(passphrase), "x"); });
    };
    const std::string short_text =
        "the passphrase must be at least 12 characters: it is the only thing protecting this file";
    EXPECT_EQ(seal(std::string(11, 'a')), short_text);
    // Each "ż" takes two bytes in UTF-8, so a limit counted in bytes would already accept eleven
    // of them.
    std::string eleven, twelve;
    for (int i = 0; i < 11; ++i) eleven += "ż";
    twelve = eleven + "ż";
    EXPECT_EQ(seal(eleven), short_text);  // 22 bytes
    EXPECT_EQ(seal(twelve), "no error");  // 24 bytes
}

// A kit sealed by hand, for contents the sealing function never makes.
Kit seal_by_hand(const std::string& plaintext, const std::string& authority) {
    // Starts from a real kit to get a valid salt, nonce and header, then replaces the authority
    // and the sealed content. The fingerprint stays that of the key made from the digit 2.
    Kit kit = seal_recovery_kit(kCollection, secret_of('2'), kPassphrase, "2026-12-15T10:00:00Z");
    // Has to happen before the associated data is built. The header is authenticated together with
    // the content, so a later change would make opening fail as altered instead of reaching the
    // checks on the plaintext.
    kit.header.authority = authority;
    const auto key = derive_kit_key(kPassphrase, kit.header.kdf);
    const auto nonce = *base64_decode(kit.header.nonce);
    const auto ad = kit_associated_data(kit.header);
    // The cipher appends its 16-byte tag to the ciphertext, so "[]" seals to 18 bytes.
    Bytes sealed(plaintext.size() + 16);
    unsigned long long n = 0;
    // libsodium must be initialised before its functions are called directly.
    ensure_sodium();
    crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data(), &n, as_bytes(plaintext).data(), plaintext.size(),
                                               as_bytes(ad).data(), ad.size(), nullptr, nonce.data(), key.data());
    kit.sealed = base64_encode(sealed);
    return kit;
}

TEST(Kit, OpeningRefusesInItsOrder) {
    const Kit good = seal_recovery_kit(kCollection, secret_of('3'), kPassphrase, "2026-12-15T10:00:00Z");
    const std::string altered = "wrong passphrase, or this file has been altered since it was written";
    const std::string other_key = crypto::public_key_hex_from_secret(std::string(64, '4'));
    struct Case {
        const char* what;
        std::function<void(Kit&)> change;
        std::string text;  // the top message
    };
    // The cases follow the stages of opening: sizes, format, form of the authority, nonce, key
    // derivation, base64 of the content, and last the decryption. Base64 of 23 bytes is still 32
    // characters, so that nonce passes the size check and fails only once decoded. From "sealed
    // too short" on, everything is well formed and only the decryption can refuse; changed header
    // fields fail there because they are associated data.
    const Case cases[] = {
        {"sealed size", [](Kit& k) { k.sealed = std::string(16385, 'A'); }, "invalid recovery kit size"},
        {"nonce size", [](Kit& k) { k.header.nonce.pop_back(); }, "invalid recovery kit size"},
        {"created_at size", [](Kit& k) { k.header.created_at = std::string(129, '1'); }, "invalid recovery kit size"},
        {"fingerprint size", [](Kit& k) { k.header.fingerprint = std::string(129, 'a'); }, "invalid recovery kit size"},
        {"format", [](Kit& k) { k.header.format = "korvale.recovery-kit/2"; },
         "unknown recovery kit format korvale.recovery-kit/2"},
        {"upper-case authority",
         [](Kit& k) {
             // The key is refused in capitals, not folded to small letters. The cast matters
             // because std::toupper is undefined for negative char values.
             for (auto& c : k.header.authority) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         },
         "invalid authority key in the kit"},
        {"nonce of 23 bytes", [](Kit& k) { k.header.nonce = base64_encode(Bytes(23, 9)); }, "invalid nonce"},
        {"nonce not base64", [](Kit& k) { k.header.nonce = std::string(32, '*'); }, "invalid nonce"},
        {"kdf", [](Kit& k) { k.header.kdf.algorithm = "scrypt"; }, "unsupported key derivation scrypt"},
        {"sealed not base64", [](Kit& k) { k.sealed = "***"; }, "invalid sealed content"},
        {"sealed too short", [](Kit& k) { k.sealed = base64_encode(Bytes(15, 0)); }, altered},
        {"created_at", [](Kit& k) { k.header.created_at = "2026-12-15T10:00:01Z"; }, altered},
        {"fingerprint", [](Kit& k) { k.header.fingerprint = std::string(24, '0'); }, altered},
        {"collection", [](Kit& k) { k.header.collection = new_uuid_v4(); }, altered},
        {"authority", [&](Kit& k) { k.header.authority = other_key; }, altered},
        {"sealed", [](Kit& k) { k.sealed[3] = k.sealed[3] == 'A' ? 'B' : 'A'; }, altered},
    };
    for (const auto& c : cases) {
        // Each case changes a fresh copy, so no change carries over to the next one.
        Kit kit = good;
        c.change(kit);
        EXPECT_EQ(error_of([&] { open_recovery_kit(kit, kPassphrase); }), c.text) << c.what;
    }
    // One letter short, but still long enough. A wrong passphrase gets the same message as an
    // altered file, since a failed tag cannot tell the two apart.
    EXPECT_EQ(error_of([&] { open_recovery_kit(good, SecretBytes::from_text("correct horse battery stapl")); }),
              altered);

    // Sealed by hand: a plaintext that is no Secrets, and a secret of
    // another authority than the kit names.
    const std::string secret2 = std::string(64, '2');
    // The key that belongs to the secret of 2s, so a kit made by hand with it is consistent and
    // only its plaintext can be at fault.
    const std::string own_key = crypto::public_key_hex_from_secret(secret2);
    // The first 63 characters end inside the word "struct", so the test does not depend on how the
    // message goes on.
    EXPECT_EQ(full_error_of([&] { open_recovery_kit(seal_by_hand("[]", own_key), kPassphrase); }).substr(0, 63),
              "the recovery kit is not readable: invalid length 0, expected st");
    // The associated data was built with other_key, so decryption succeeds. Only the last check,
    // which derives the public key from the opened secret and compares it with the authority, can
    // notice the mismatch.
    EXPECT_EQ(error_of([&] {
                  open_recovery_kit(seal_by_hand("{\"authority_secret\":\"" + secret2 + "\"}", other_key), kPassphrase);
              }),
              "the recovery kit contains a key that does not match the collection it names");
    // The array form of the plaintext opens like the object form.
    EXPECT_EQ(open_recovery_kit(seal_by_hand("[\"" + secret2 + "\"]", own_key), kPassphrase),
              SecretBytes::from_text(secret2));
}

// Good for reading and writing only. Its sealed text decodes to 6 bytes, fewer than the tag alone
// needs, so this kit could never be opened.
Kit sample_kit() {
    Kit kit;
    kit.header = KitHeader{"korvale.recovery-kit/1",
                           kCollection,
                           std::string(64, 'a'),
                           std::string(24, 'b'),
                           "2026-12-15T10:00:00Z",
                           Kdf{"argon2id", "c2FsdHNhbHRzYWx0c2FsdA==", 65536, 3, 1},
                           "bm9uY2Vub25jZW5vbmNlbm9uY2Vub25j"};
    kit.sealed = "c2VhbGVk";
    return kit;
}

TEST(KitFile, IsWrittenPrettyAndReadBackInAnyLayout) {
    const Kit kit = sample_kit();
    // The exact text fixes the order of members, the indent of two spaces and the missing newline
    // at the end. Reading takes the file with or without that newline.
    const std::string text = write_kit_pretty(kit);
    EXPECT_EQ(text,
              "{\n"
              "  \"format\": \"korvale.recovery-kit/1\",\n"
              "  \"collection\": \"2f1d3b2a-6c4e-4a57-9d1b-0e8f7a6b5c4d\",\n"
              "  \"authority\": \"" +
                  std::string(64, 'a') +
                  "\",\n"
                  "  \"fingerprint\": \"" +
                  std::string(24, 'b') +
                  "\",\n"
                  "  \"created_at\": \"2026-12-15T10:00:00Z\",\n"
                  "  \"kdf\": {\n"
                  "    \"algorithm\": \"argon2id\",\n"
                  "    \"salt\": \"c2FsdHNhbHRzYWx0c2FsdA==\",\n"
                  "    \"memory_kib\": 65536,\n"
                  "    \"iterations\": 3,\n"
                  "    \"parallelism\": 1\n"
                  "  },\n"
                  "  \"nonce\": \"bm9uY2Vub25jZW5vbmNlbm9uY2Vub25j\",\n"
                  "  \"sealed\": \"c2VhbGVk\"\n"
                  "}");
    EXPECT_EQ(read_kit(as_bytes(text)), kit);
    EXPECT_EQ(read_kit(as_bytes(text + "\n")), kit);

    // Reordered, one line, escapes, UUID in capitals: the same kit and the
    // same associated data.
    const std::string other =
        "{\"sealed\":\"c2VhbGVk\",\"nonce\":\"bm9uY2Vub25jZW5vbmNlbm9uY2Vub25j\",\"kdf\":{\"salt\":"
        "\"c2FsdHNhbHRzYWx0c2FsdA==\",\"parallelism\":1,\"algorithm\":\"argon2id\",\"iterations\":3,"
        "\"memory_kib\":65536},\"created_at\":\"2026-12-15T10:00:00\\u005a\",\"fingerprint\":\"" +
        std::string(24, 'b') + "\",\"authority\":\"" + std::string(64, 'a') +
        "\",\"collection\":\"2F1D3B2A-6C4E-4A57-9D1B-0E8F7A6B5C4D\",\"format\":\"korvale.recovery-kit/1\"}";
    const Kit read = read_kit(as_bytes(other));
    EXPECT_EQ(read, kit);
    // Associated data is rebuilt from the parsed header, not taken from the file's bytes. A kit
    // that an editor has reformatted or reordered therefore still opens.
    EXPECT_EQ(kit_associated_data(read.header), kit_associated_data(kit.header));
    // Compact JSON with the keys sorted at both levels. Kits already written depend on this exact
    // form: any change to it would make them fail to open as altered.
    EXPECT_EQ(kit_associated_data(kit.header),
              "{\"authority\":\"" + std::string(64, 'a') +
                  "\",\"collection\":\"2f1d3b2a-6c4e-4a57-9d1b-0e8f7a6b5c4d\",\"created_at\":\"2026-12-15T10:00:00Z\","
                  "\"fingerprint\":\"" +
                  std::string(24, 'b') +
                  "\",\"format\":\"korvale.recovery-kit/1\",\"kdf\":{\"algorithm\":\"argon2id\",\"iterations\":3,"
                  "\"memory_kib\":65536,\"parallelism\":1,\"salt\":\"c2FsdHNhbHRzYWx0c2FsdA==\"},\"nonce\":"
                  "\"bm9uY2Vub25jZW5vbmNlbm9uY2Vub25j\"}");
    // The sealed content cannot be part of the data it is sealed with, so the header value has to
    // leave it out.
    const auto value = kit_header_to_value(kit.header);
    EXPECT_EQ(json::write_compact(value).find("sealed"), std::string::npos);
}

// The kit's text with one member's text replaced (or, with "", left out),
// and more text inserted before the closing brace.
std::string kit_text(const std::string& member = "", const std::string& replacement = "",
                     const std::string& more = "") {
    // The member must be a top-level name that the sample kit has, because its place is found by
    // searching the pretty text.
    std::string text = write_kit_pretty(sample_kit());
    if (!member.empty()) {
        const auto at = text.find("  \"" + member + "\": ");
        auto end = text.find('\n', at);
        // The kdf object spans several lines, so its end is the newline after its closing "  },",
        // four characters past where that is found.
        if (member == "kdf") end = text.find("  },", at) + 4;
        if (text[end - 1] != ',') {  // the last member: take the comma before it
            const auto before = text.rfind(',', at);
            text.erase(before, 1);
            --end;
        }
        // Removes the line with its newline, and a replacement brings its own comma and newline.
        // Leaving out nonce takes its whole line away, and the comma after kdf then leads on to
        // sealed.
        text.replace(at, end - at + 1, replacement.empty() ? "" : "  " + replacement + ",\n");
    }
    // The last newline stands just before the closing brace, so the added text becomes the last
    // member, after a comma of its own.
    if (!more.empty()) text.insert(text.rfind('\n'), ",\n  " + more);
    return text;
}

TEST(KitFile, RefusesInItsOrder) {
    // Left without its closing brace, so that a case can add one more member before closing it.
    const std::string kdf =
        "\"kdf\": {\"algorithm\": \"argon2id\", \"salt\": \"x\", \"memory_kib\": 1, "
        "\"iterations\": 1, \"parallelism\": 1";
    struct Case {
        std::string text;
        std::string starts;  // the beginning of the message
    };
    // Two faults in one text show which is reported. Without nonce but with an unknown note, the
    // missing field wins; with only nonce present, sealed is the first one missed. The kdf may
    // also be an array of exactly five elements in the order algorithm, salt, memory_kib,
    // iterations, parallelism, while the kit itself must be an object. 4294967296 is one more than
    // a u32 can hold.
    const Case cases[] = {
        {kit_text("", "", "\"note\": 1"), "unknown field `note`"},
        {kit_text("nonce", "", "\"note\": 1"), "missing field `nonce`"},
        {kit_text("format", "", ""), "missing field `format`"},
        {"{\"nonce\": \"x\"}", "missing field `sealed`"},
        {kit_text("", "", "\"sealed\": \"x\""), "duplicate field `sealed`"},
        {kit_text("", "", "\"authority\": \"x\""), "duplicate field `authority`"},
        {kit_text("kdf", kdf + ", \"version\": 1}"),
         "unknown field `version`, expected one of `algorithm`, `salt`, `memory_kib`, `iterations`, `parallelism`"},
        {kit_text("kdf", kdf + ", \"iterations\": 1}"), "duplicate field `iterations`"},
        {kit_text("kdf", "\"kdf\": [\"argon2id\", \"x\", 1, 1]"),
         "invalid length 4, expected struct Kdf with 5 elements"},
        {kit_text("kdf", "\"kdf\": [\"argon2id\", \"x\", 1, 1, 1, 1]"),
         "invalid length 6, expected 5 elements in sequence"},
        {kit_text("kdf", "\"kdf\": []"), "invalid length 0, expected struct Kdf with 5 elements"},
        {kit_text("kdf", "\"kdf\": \"argon2id\""), "invalid type: string \"argon2id\", expected struct Kdf"},
        {kit_text("kdf",
                  "\"kdf\": {\"algorithm\": \"argon2id\", \"memory_kib\": 1, \"iterations\": 1, \"parallelism\": 1}"),
         "missing field `salt`"},
        {kit_text("kdf", "\"kdf\": {\"memory_kib\": 1, \"iterations\": 1, \"parallelism\": 1}"),
         "missing field `algorithm`"},
        {kit_text("kdf", kdf.substr(0, kdf.find("\"salt\"")) +
                             "\"salt\": null, \"memory_kib\": 1, \"iterations\": 1, \"parallelism\": 1}"),
         "invalid type: null, expected a string"},
        {kit_text(
             "kdf",
             "\"kdf\": {\"algorithm\": \"a\", \"salt\": \"x\", \"memory_kib\": 4294967296, \"iterations\": 1, \"parallelism\": 1}"),
         "invalid value: integer `4294967296`, expected u32"},
        {kit_text(
             "kdf",
             "\"kdf\": {\"algorithm\": \"a\", \"salt\": \"x\", \"memory_kib\": 1, \"iterations\": -1, \"parallelism\": 1}"),
         "invalid value: integer `-1`, expected u32"},
        {kit_text(
             "kdf",
             "\"kdf\": {\"algorithm\": \"a\", \"salt\": \"x\", \"memory_kib\": 1, \"iterations\": 1, \"parallelism\": 1.5}"),
         "invalid type: floating point `1.5`, expected u32"},
        {kit_text("collection", "\"collection\": \"nope\""), "UUID parsing failed: invalid character"},
        {"[1]", "invalid type: sequence, expected struct Kit"},
        {"", "EOF while parsing"},
        {kit_text() + "x", "trailing characters"},
    };
    for (const auto& c : cases) {
        const auto text = error_of([&] { read_kit(as_bytes(c.text)); });
        // Compares only the beginning, because the reader adds the line and column after its
        // message.
        EXPECT_TRUE(text.starts_with(c.starts)) << c.starts << "\n got: " << text << "\n from: " << c.text;
    }
    // What the reader does not judge: any algorithm, any salt, the greatest u32.
    const Kit odd = read_kit(as_bytes(kit_text("kdf", "\"kdf\": [\"scrypt\", \"not base64\", 4294967295, 0, 0]")));
    // The reader checks only shape and number range. Whether the values can be used is decided
    // later, by derive_kit_key, which refuses scrypt.
    EXPECT_EQ(odd.header.kdf, (Kdf{"scrypt", "not base64", 4294967295U, 0, 0}));
}

TEST(KitFile, IsReadUpTo16KiBAndNeverOverwritten) {
    store::testing::TempFolder dir;
    // Pads the kit with blanks to an exact size. The reader accepts blanks after the closing
    // brace, so size is the only thing that separates the two files. The stream is a temporary,
    // closed at the end of its statement, so the file is complete before it is read.
    const auto write = [&](const std::string& name, std::size_t size) {
        std::string text = write_kit_pretty(sample_kit());
        text.resize(size, ' ');
        std::ofstream(dir / name, std::ios::binary) << text;
        return dir / name;
    };
    // 16384 bytes are exactly 16 KiB and still accepted; one byte more is refused.
    EXPECT_EQ(read_recovery_kit(write("full.json", 16384)), sample_kit());
    EXPECT_EQ(full_error_of([&] { read_recovery_kit(write("over.json", 16385)); }), "recovery kit exceeds 16 KiB");
    // The message goes on with the system's reason, which is left unchecked.
    EXPECT_TRUE(full_error_of([&] {
                    read_recovery_kit(dir / "none.json");
                }).starts_with("cannot read recovery kit " + (dir / "none.json").string() + ": "));
    std::ofstream(dir / "bad.json") << "{}";
    EXPECT_EQ(full_error_of([&] { read_recovery_kit(dir / "bad.json"); }),
              "invalid korvale recovery kit: missing field `sealed` at line 1 column 2");

    // Neither folder exists yet, so writing has to create both on the way.
    const auto target = dir / "new" / "folder" / "kit.json";
    write_recovery_kit(target, sample_kit());
    EXPECT_EQ(read_recovery_kit(target), sample_kit());
    std::ofstream(dir / "taken.json") << "the only copy";
    EXPECT_EQ(error_of([&] { write_recovery_kit(dir / "taken.json", sample_kit()); }),
              (dir / "taken.json").string() +
                  " already exists; recovery kits are never overwritten, because the file already there may be the "
                  "only copy of another key");
    // The message alone would not prove that the file was spared, so its content is read back as
    // well.
    std::ifstream in(dir / "taken.json");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the only copy");
}

}  // namespace
}  // namespace korvale::backup

/*
 * Pins the text form of a QSL file and the checks its reader makes. Sample envelopes are built and
 * signed in memory, written out, sometimes damaged, and read back; a refusal is compared by its
 * message and by the message of the error it wraps. Inputs with more than one fault show which
 * check comes first: size, JSON structure, format version, number of claims, then the claims
 * themselves in file order. The last two tests cover the largest accepted file, the exact layout,
 * and other JSON forms that give the same record.
 */
#include "qsl_file/qsl_file.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/messages.hpp"
#include "support/claim_samples.hpp"

namespace korvale::qsl_file {
namespace {

using namespace testing_support::claims;
using claim::ClaimEnvelope;

// The writer takes any format string and any number of claims, including none. The refusal cases
// depend on this to produce files that the reader must turn down.
std::string file_of(const std::vector<ClaimEnvelope>& claims, std::string_view format = kFormat) {
    return write_qsl_file(File{std::string(format), claims});
}

std::vector<ClaimEnvelope> numbered(unsigned n) {
    std::vector<ClaimEnvelope> claims;
    // The number makes each claim different; equal claims would be refused as repeated.
    for (unsigned i = 0; i < n; ++i) claims.push_back(sample_envelope(numbered_claim(i)));
    return claims;
}

// The grant of the same device with another name: valid, but another grant.
claim::SignedGrant renamed_grant() {
    crypto::Grant g = sample_grant().body;
    g.device.name = "Shack 2";
    // The changed body needs a signature of its own. With the old one, the case using this grant
    // would fail as a bad signature and not reach the repeat check.
    return crypto::sign_envelope(std::move(g), kAuthority, crypto::tag::grant);
}

// A successful read is recorded as "ok" with an empty cause, so accepted and refused inputs fit in
// one table.
struct Outcome {
    std::string message;
    std::string cause;  // the wrapped error's own message, or empty
};

Outcome read(const std::string& text) {
    try {
        (void)read_qsl_file(text);
        return {"ok", ""};
    } catch (const Error& e) {
        // An error that wraps no other has a null cause, which becomes an empty string here.
        return {e.message(), e.cause() ? e.cause()->message() : ""};
    }
}

class LanguageGuard {
public:
    // The initializer list runs before the body, so the old language is saved before the new one
    // is set. The destructor restores it on any way out of the scope.
    explicit LanguageGuard(std::uint8_t flag) : saved_(message_language()) { set_message_language(flag); }
    ~LanguageGuard() { set_message_language(saved_); }

private:
    std::uint8_t saved_;
};

TEST(QslFile, ReadingRefusesInTheOrderOfItsChecksInBothLanguages) {
    const ClaimEnvelope one = sample_envelope();
    ClaimEnvelope forged = one;
    // The band is changed after signing, so the signature no longer fits the body.
    forged.claim.body.band = "40m";
    // Signed under another authority, so beside the sample claim it counts as a second sender.
    const ClaimEnvelope stranger = sample_envelope(sample_claim(kStranger), kDevice, kStranger);
    const std::string valid = file_of({one});
    std::string padded = valid;
    // Exactly at the limit. The added spaces are plain JSON whitespace, so the file must still
    // read.
    padded.resize(kSizeLimit, ' ');
    std::string oversized = padded + " ";
    oversized[0] = 'x';  // refused by size alone, never parsed

    struct Case {
        std::string text;
        const char* en;
        const char* pl;
        const char* cause;
    };
    constexpr const char* kNotFile = "This is not a korvale confirmation file.";
    constexpr const char* kNotFilePl = "To nie jest plik potwierdzeń korvalea.";
    constexpr const char* kCount = "The file must contain from 1 to 250 QSOs.";
    constexpr const char* kCountPl = "Plik musi zawierać od 1 do 250 QSO.";
    constexpr const char* kSignature = "The file signature is invalid.";
    constexpr const char* kSignaturePl = "Podpis pliku jest nieprawidłowy.";
    // Claims are judged one by one: with one, stranger and forged, the second sender is reported
    // before the forged third claim is reached. A repeat is found by the claim, not by its grant,
    // so another valid grant does not hide it. The offset of "SP1ABC" found in valid also fits the
    // two-claim text, since both begin with the same first claim.
    const Case cases[] = {
        {valid, "ok", "ok", ""},
        {padded, "ok", "ok", ""},
        {oversized, "The confirmation file exceeds 2 MiB.", "Plik potwierdzeń przekracza 2 MiB.", ""},
        {"", kNotFile, kNotFilePl, "EOF while parsing a value at line 1 column 0"},
        {"\"x\"", kNotFile, kNotFilePl, "invalid type: string \"x\", expected struct File at line 1 column 3"},
        {R"({"format":"korvale.qsl-file/1"})", kNotFile, kNotFilePl, "missing field `claims` at line 1 column 31"},
        {R"({"format":"korvale.qsl-file/1","claims":[],"Format":""})", kNotFile, kNotFilePl,
         "unknown field `Format`, expected `format` or `claims` at line 1 column 51"},
        {valid + "x", kNotFile, kNotFilePl, "trailing characters at line 41 column 2"},
        {R"({"format":"korvale.qsl-file/2","claims":[{"claim":1}]})", kNotFile, kNotFilePl,
         "invalid type: integer `1`, expected struct Signed at line 1 column 51"},
        {file_of({one}, "korvale.qsl-file/2"), "Unsupported confirmation file version.",
         "Nieobsługiwana wersja pliku potwierdzeń.", ""},
        {file_of({one}, "Korvale.qsl-file/1"), "Unsupported confirmation file version.",
         "Nieobsługiwana wersja pliku potwierdzeń.", ""},
        {file_of({}), kCount, kCountPl, ""},
        // The count is judged before any signature.
        {file_of(std::vector<ClaimEnvelope>(251, forged)), kCount, kCountPl, ""},
        {file_of({forged, stranger}), kSignature, kSignaturePl, "claim signature is not valid"},
        {file_of({one, stranger, forged}), "The file contains signatures of different senders.",
         "Plik zawiera podpisy różnych nadawców.", ""},
        {file_of({one, ClaimEnvelope{one.claim, renamed_grant()}}), "The file contains a repeated claim.",
         "Plik zawiera powtórzoną deklarację.", ""},
        // One byte of a stored claim changed.
        {file_of({one, sample_envelope(numbered_claim(1))}).replace(valid.find("SP1ABC"), 6, "SP1ABD"), kSignature,
         kSignaturePl, "claim signature is not valid"},
        // The grant of another logbook for the claim's signer.
        {file_of({ClaimEnvelope{one.claim, sample_grant(kDevice, kStranger)}}), kSignature, kSignaturePl,
         "claim grant is not signed by the stated issuer identity"},
    };
    for (const std::uint8_t english : {1, 0}) {
        const LanguageGuard language(english);
        for (const Case& c : cases) {
            // The trace is cut because the size cases are as long as the limit itself.
            SCOPED_TRACE(c.text.substr(0, 120));
            const Outcome got = read(c.text);
            EXPECT_EQ(got.message, english ? c.en : c.pl);
            // The cause is expected in the same English wording under both settings; only the
            // outer message is translated.
            EXPECT_EQ(got.cause, c.cause);
        }
    }
}

TEST(QslFile, TwoHundredFiftyClaimsOfOneSenderFromTwoDevicesRead) {
    std::vector<ClaimEnvelope> claims = numbered(249);
    // Number 300 lies outside 0 to 248, so no claim repeats, and the count reaches the limit of
    // 250. The second device shows that the sender is the authority behind the grant, not the
    // device that signed.
    claims.push_back(sample_envelope(numbered_claim(300), kSecondDevice));
    const File file = read_qsl_file(file_of(claims));
    EXPECT_EQ(file.claims, claims);
}

TEST(QslFile, TheWrittenFileIsPrettyAndEndsAtItsClosingBrace) {
    const std::vector<ClaimEnvelope> claims = numbered(2);
    const std::string text = file_of(claims);
    EXPECT_TRUE(
        text.starts_with("{\n  \"format\": \"korvale.qsl-file/1\",\n  \"claims\": [\n    {\n      \"claim\": {"))
        << text.substr(0, 120);
    EXPECT_TRUE(text.ends_with("\n  ]\n}")) << text.substr(text.size() - 20);
    // Members in the other order and the array form read the same record.
    const File file{std::string(kFormat), claims};
    // These two go through the JSON layer directly, without the reader's checks. In the array form
    // the position names the member: format first, then claims.
    EXPECT_EQ(json::from_text<File>(R"({"claims":)" + json::to_compact(claims) + R"(,"format":"korvale.qsl-file/1"})"),
              file);
    EXPECT_EQ(json::from_text<File>(R"(["korvale.qsl-file/1",)" + json::to_compact(claims) + "]"), file);
}

}  // namespace
}  // namespace korvale::qsl_file

// Rule sources: the tagged JSON form read from stored text and from a
// request's value, the writers, and resolving a source into a checked pack.
#include <string>

#include <gtest/gtest.h>

#include "crypto/envelope.hpp"
#include "fixtures.hpp"
#include "json/value.hpp"
#include "rules/rule_pack_json.hpp"
#include "rules/rule_source.hpp"
#include "rules/signatures.hpp"
#include "support/error_of.hpp"

namespace korvale::rules {
namespace {

using testing::kAuthor;
using testing_support::error_of;
using testing_support::full_error_of;

// An accepted text gives "ok" and a refusal gives the error's message, so one table column can
// hold both.
std::string stored_outcome(const std::string& text) {
    return error_of([&] { (void)rule_source_reader(text); }, "ok");
}
// The text becomes a JSON value before the source is read from it. By then positions are gone and
// a repeated `kind` has collapsed into one, which is why those rows differ from the stored column.
std::string request_outcome(const std::string& text) {
    return error_of([&] { (void)read_rule_source_from_content(json::parse_value(text)); }, "ok");
}

// In stored text, an error met while finding the tag carries a position, while one in the
// variant's own fields does not: a second `kind` is refused at column 21, a second `text` with no
// position. The column is that of the last character read, so the 1 in `{"kind":1` stands at
// column 9. In a request, a number may also pick the variant by index: 1 reads as signed, 2 is out
// of range.
TEST(RuleSourceRead, TaggedForms) {
    // The envelope goes into the rows unquoted, so `pack` is a JSON object there and not a string
    // holding JSON.
    const auto pack = sign_rule_pack(testing::load_fixture("pota_activator"), kAuthor);
    const std::string envelope = json::to_compact(pack);
    const struct {
        std::string input;
        std::string stored;   // rule_source_reader
        std::string request;  // read_rule_source_from_content
    } rows[] = {
        {R"({"text":"a: 1","kind":"yaml"})", "ok", "ok"},
        {R"(["yaml","a: 1"])", "ok", "ok"},
        {R"({"kind":"signed","pack":)" + envelope + R"(,"publisher":"p"})", "ok", "ok"},
        {R"({"kind":1,"pack":)" + envelope + R"(,"publisher":"p"})",
         "invalid type: integer `1`, expected variant identifier at line 1 column 9", "ok"},
        {R"({"kind":2,"text":"x"})", "invalid type: integer `2`, expected variant identifier at line 1 column 9",
         "invalid value: integer `2`, expected variant index 0 <= i < 2"},
        {R"(["yaml"])", "invalid length 0, expected struct variant RuleSource::Yaml with 1 element",
         "invalid length 0, expected struct variant RuleSource::Yaml with 1 element"},
        {R"(["yaml","a","b"])", "invalid length 2, expected 1 element in sequence",
         "invalid length 2, expected 1 element in sequence"},
        {"[]", "missing field `kind` at line 1 column 2", "missing field `kind`"},
        {R"({"text":"x"})", "missing field `kind` at line 1 column 12", "missing field `kind`"},
        {R"({"kind":"yaml","kind":"yaml","text":"x"})", "duplicate field `kind` at line 1 column 21", "ok"},
        {R"({"kind":"yaml","text":"x","text":"y"})", "duplicate field `text`", "ok"},
        {R"({"kind":"yaml","text":"x","extra":1})", "unknown field `extra`, expected `text`",
         "unknown field `extra`, expected `text`"},
        {R"({"kind":"signed"})", "missing field `pack`", "missing field `pack`"},
        {R"({"kind":"yaml","text":null})", "invalid type: unit value, expected a string",
         "invalid type: unit value, expected a string"},
        {R"({"kind":"signed","pack":)" + envelope + "}", "missing field `publisher`", "missing field `publisher`"},
        {R"({"kind":"Yaml","text":1})", "unknown variant `Yaml`, expected `yaml` or `signed` at line 1 column 14",
         "unknown variant `Yaml`, expected `yaml` or `signed`"},
        {R"("yaml")", R"(invalid type: string "yaml", expected internally tagged enum RuleSource at line 1 column 6)",
         R"(invalid type: string "yaml", expected internally tagged enum RuleSource)"},
        {"null", "invalid type: null, expected internally tagged enum RuleSource at line 1 column 4",
         "invalid type: null, expected internally tagged enum RuleSource"},
        {R"(["signed",1])", "invalid type: integer `1`, expected struct Signed",
         "invalid type: integer `1`, expected struct Signed"},
        {R"({"kind":"signed","pack":{"body":{"format":"x"},"signer":"a","signature":"b"},"publisher":"p"})",
         "missing field `id`", "missing field `id`"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.input);
        EXPECT_EQ(stored_outcome(r.input), r.stored);
        EXPECT_EQ(request_outcome(r.input), r.request);
    }
}

TEST(RuleSourceWrite, ObjectFormWithTheTagFirst) {
    // The text ends in a newline, so both writers have to escape it inside the JSON string.
    const RuleSource yaml = YamlRuleSource{"format: darered/2\n"};
    std::string out;
    write_rule_source_json(out, yaml);
    EXPECT_EQ(out, R"({"kind":"yaml","text":"format: darered/2\n"})");
    EXPECT_EQ(write_rule_source_pretty(yaml), "{\n  \"kind\": \"yaml\",\n  \"text\": \"format: darered/2\\n\"\n}");

    const auto pack = sign_rule_pack(testing::load_fixture("pota_activator"), kAuthor);
    const RuleSource signed_source = SignedRuleSource{pack, pack.signer};
    std::string compact;
    write_rule_source_json(compact, signed_source);
    std::string canonical;
    write_rule_source_canonical(canonical, signed_source);
    std::string pretty = write_rule_source_pretty(signed_source);
    // `kind` and `pack` are searched from the front and `publisher` from the back, so that a match
    // inside the pack is not taken for the outer publisher. Each layout must also read back to an
    // equal source.
    for (const std::string* text : {&compact, &canonical, &pretty}) {
        const auto kind = text->find("\"kind\"");
        const auto p = text->find("\"pack\"");
        const auto publisher = text->rfind("\"publisher\"");
        EXPECT_LT(kind, p);
        EXPECT_LT(p, publisher);
        EXPECT_EQ(rule_source_reader(*text), signed_source);
    }
    // The digest of the typed source must equal that of the generic value parsed from its text, so
    // it follows the content and not the type that held it.
    EXPECT_EQ(digest_rule_source(signed_source), json::digest(json::parse_value(compact)));
    // Indentation is lost on reading, so the pretty text leads to the same digest.
    EXPECT_EQ(digest_rule_source(rule_source_reader(pretty)), digest_rule_source(signed_source));
}

// resolve_rule_source is handed the parser for local text. The fixture text is JSON, so the pack's
// JSON reader serves here, and a failure in it still comes out under the "invalid Darered YAML"
// prefix.
RulePack parse_json_pack(std::string_view text) { return read_rule_pack_from_text(text); }

TEST(RuleSourceResolve, LocalDefinition) {
    // The fixture must not be longer than 65536 bytes: the padding length below is an unsigned
    // subtraction, which would wrap to a huge count instead of going negative.
    const std::string text = testing::fixture_text("us_states");
    const auto resolved = resolve_rule_source(YamlRuleSource{text}, parse_json_pack);
    EXPECT_EQ(resolved.pack, testing::load_fixture("us_states"));
    // For local text `trust` is a fixed sentence; for a signed pack it ends in the signer's key.
    EXPECT_EQ(resolved.trust, "local definition explicitly selected by operator");

    // Exactly 64 KiB is read; one byte more is refused before any parsing.
    std::string padded = text + std::string(65536 - text.size(), ' ');
    // Trailing spaces are plain JSON whitespace, so the padded text still gives the same pack.
    EXPECT_EQ(resolve_rule_source(YamlRuleSource{padded}, parse_json_pack).pack.id, "worked-all-states");
    padded.push_back(' ');
    EXPECT_EQ(error_of([&] { resolve_rule_source(YamlRuleSource{padded}, parse_json_pack); }),
              "rule source exceeds 64 KiB");

    // The position is the end of the offending key: `{"rules"` is 8 characters long.
    EXPECT_EQ(full_error_of([&] { resolve_rule_source(YamlRuleSource{R"({"rules":1})"}, parse_json_pack); }),
              "invalid Darered YAML: unknown field `rules`, expected one of `format`, `id`, `name`, `presentation`, "
              "`logging`, `reference_format`, `field`, `version`, `role`, `reference_program`, `based_on`, `filter`, "
              "`scoring`, `requirements`, `exports` at line 1 column 8");
    // These fields are enough for the text to be read as a pack, so the refusal is about the
    // format and lacks the prefix of a parse error.
    const std::string v4 = R"({"format":"darered/4","id":"x","name":"X","version":1,"role":"hunter",
        "scoring":{"points":1,"unique_by":["band"]},"requirements":{"minimum_score":1}})";
    EXPECT_EQ(error_of([&] { resolve_rule_source(YamlRuleSource{v4}, parse_json_pack); }), "unsupported rule format");
}

TEST(RuleSourceResolve, SignedPackAndPublisher) {
    const auto pack = sign_rule_pack(testing::load_fixture("pota_activator"), kAuthor);
    // The publisher is the key the caller chose to trust, and it has to equal the pack's signer.
    const auto resolved = resolve_rule_source(SignedRuleSource{pack, pack.signer}, parse_json_pack);
    EXPECT_EQ(resolved.pack, pack.body);
    EXPECT_EQ(resolved.trust, "explicitly trusted publisher: " + pack.signer);

    // The comparison is by exact text, so the same key in upper case does not match. This needs a
    // signer with at least one letter among its hex digits.
    std::string upper = pack.signer;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(error_of([&] {
                  resolve_rule_source(SignedRuleSource{pack, upper}, parse_json_pack);
              }),
              "explicit publisher trust does not match pack");
    // Surrounding space is not trimmed either.
    EXPECT_EQ(error_of([&] {
                  resolve_rule_source(SignedRuleSource{pack, pack.signer + " "}, parse_json_pack);
              }),
              "explicit publisher trust does not match pack");
    // Verification comes before trust: a changed body is a bad signature.
    auto changed = pack;
    // The signer and signature stay those of the genuine pack, so the signature is now checked
    // against a body it was not made for.
    changed.body.version = 5;
    EXPECT_EQ(error_of([&] {
                  resolve_rule_source(SignedRuleSource{changed, pack.signer}, parse_json_pack);
              }),
              "signature error: Verification equation was not satisfied");
}

}  // namespace
}  // namespace korvale::rules

#pragma once
// Where the rules of an export come from: the text of a rule pack the
// operator gave (yaml), or a signed rule pack and the publisher the operator
// trusts for it (signed). In JSON an object tagged by `kind`, which may
// stand anywhere among the members; the members beside it are held and
// read once the kind is known.
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "json/json.hpp"
#include "rules/rule_pack.hpp"

namespace korvale::rules {

struct YamlRuleSource {
    std::string text;  // one rule pack document, YAML or JSON
    bool operator==(const YamlRuleSource&) const = default;
};

struct SignedRuleSource {
    SignedRulePack pack;
    std::string publisher;  // must equal pack.signer byte for byte when resolved
    bool operator==(const SignedRuleSource&) const = default;
};

using RuleSource = std::variant<YamlRuleSource, SignedRuleSource>;

constexpr auto json_record(json::type_t<YamlRuleSource>) {
    return json::struct_variant<YamlRuleSource>("RuleSource::Yaml", json::field("text", &YamlRuleSource::text));
}
constexpr auto json_record(json::type_t<SignedRuleSource>) {
    return json::struct_variant<SignedRuleSource>("RuleSource::Signed", json::field("pack", &SignedRuleSource::pack),
                                                  json::field("publisher", &SignedRuleSource::publisher));
}
constexpr auto json_variants(json::type_t<RuleSource>) {
    // The members beside the tag are held before they are read, so a null
    // among them is described as a unit value, from text and from a value.
    return json::internally_tagged<RuleSource>("RuleSource", "kind", json::kind<YamlRuleSource>("yaml"),
                                               json::kind<SignedRuleSource>("signed"))
        .null_as_unit_value();
}

// From JSON text (the stored prepared export): `kind` must be a string.
RuleSource rule_source_reader(std::string_view text);
// From a parsed value (the front end's request): `kind` may also be the
// variant's index.
RuleSource read_rule_source_from_content(const json::Value& value);

// Always the object form, `kind` first.
void write_rule_source_json(std::string& out, const RuleSource& source);
std::string write_rule_source_pretty(const RuleSource& source);
void write_rule_source_canonical(std::string& out, const RuleSource& source);
// Lower-case hex SHA-256 of the canonical text: an export manifest's
// rule_source_digest.
std::string digest_rule_source(const RuleSource& source);

// A rule source turned into the checked rule pack an export takes its
// recipe from, and the trust statement the export records.
struct ResolvedRules {
    RulePack pack;
    std::string trust;
};
// Reads one YAML or JSON document into a rule pack; throws the reader's error.
using RulePackParser = std::function<RulePack(std::string_view)>;
// Throws the first failure: the size of the text, "invalid Darered YAML"
// over the parser's error, the rule-pack checks, the canonical size; for a
// signed source the signature checks, then the publisher.
ResolvedRules resolve_rule_source(const RuleSource& source, const RulePackParser& parse_rule_pack);

inline constexpr std::string_view kLocalTrust = "local definition explicitly selected by operator";
inline constexpr std::string_view kPublisherTrust = "explicitly trusted publisher: ";

}  // namespace korvale::rules

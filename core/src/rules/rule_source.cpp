/*
 * Converts rule sources to and from JSON and resolves them into a checked pack plus a trust
 * statement. A YAML source is parsed by the caller's function and then validated; a signed source
 * skips the parser and must pass verification and the publisher match.
 */
#include "rules/rule_source.hpp"

#include "base/error.hpp"
#include "rules/checks.hpp"
#include "rules/rule_pack_json.hpp"
#include "rules/signatures.hpp"

namespace korvale::rules {

namespace {
constexpr std::size_t kRuleSourceLimit = 65536;
}

RuleSource rule_source_reader(std::string_view text) { return json::from_text<RuleSource>(text); }

RuleSource read_rule_source_from_content(const json::Value& value) { return json::from_content<RuleSource>(value); }

void write_rule_source_json(std::string& out, const RuleSource& source) { json::write_compact(out, source); }

std::string write_rule_source_pretty(const RuleSource& source) { return json::to_pretty(source); }

void write_rule_source_canonical(std::string& out, const RuleSource& source) { json::write_canonical(out, source); }

std::string digest_rule_source(const RuleSource& source) { return json::digest_of(source); }

ResolvedRules resolve_rule_source(const RuleSource& source, const RulePackParser& parse_rule_pack) {
    if (const auto* yaml = std::get_if<YamlRuleSource>(&source)) {
        // Measured before parsing, so an oversized text costs no parser work; exactly 65536 bytes
        // still pass.
        if (yaml->text.size() > kRuleSourceLimit) throw Error("rule source exceeds 64 KiB");
        RulePack pack;
        try {
            pack = parse_rule_pack(yaml->text);
        } catch (...) {
            // The parser's exception is handed on as the cause.
            throw Error("invalid Darered YAML", std::current_exception());
        }
        validate_rule_pack(pack);
        // The text's size does not bound the parsed record's, so its compact JSON form is measured
        // too.
        if (!json::compact_size(pack, kRuleSourceLimit)) throw Error("rule pack exceeds 64 KiB");
        return {std::move(pack), std::string(kLocalTrust)};
    }
    const auto& signed_source = std::get<SignedRuleSource>(source);
    // A trusted publisher never excuses a bad signature: verification first.
    verify_rule_pack(signed_source.pack);
    // Verification used the signer named in the pack itself; only this comparison ties that key to
    // the operator's choice.
    if (signed_source.pack.signer != signed_source.publisher)
        throw Error("explicit publisher trust does not match pack");
    return {signed_source.pack.body, std::string(kPublisherTrust) + signed_source.publisher};
}

}  // namespace korvale::rules

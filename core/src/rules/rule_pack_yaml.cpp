/*
 * Binds the generic YAML parser to the rule-pack records, with the same program_limits for packs,
 * envelopes and plain values.
 */
#include "rules/rule_pack_yaml.hpp"

#include "yaml/records.hpp"

namespace korvale::rules {

RulePack parse_rule_pack_yaml(std::string_view text) {
    return yaml::parse_document<RulePack>(text, yaml::program_limits);
}

SignedRulePack parse_signed_rule_pack_yaml(std::string_view text) {
    return yaml::parse_document<SignedRulePack>(text, yaml::program_limits);
}

yaml::Value parse_yaml_value(std::string_view text) { return yaml::parse_yaml_value(text, yaml::program_limits); }

ResolvedRules resolve_rule_source(const RuleSource& source) {
    // The second argument selects the overload in rule_source.cpp, so this does not call itself.
    return resolve_rule_source(source, [](std::string_view text) { return parse_rule_pack_yaml(text); });
}

}  // namespace korvale::rules

#pragma once
// Rule packs read from YAML (JSON texts too: a JSON text is a YAML flow
// document): the bare pack an author is still editing, the pack in its
// signed envelope, and the generic value the program handlers look at to
// choose their message. The records, key tables and defaults are the JSON
// forms' (rules/rule_pack.hpp); the YAML rules on top are yaml/reader.hpp's.
// Every reading takes one whole text of at most 64 KiB holding one document
// and throws the reader's error, "<path>: <message> at line L column C".
#include <string_view>

#include "rules/rule_pack.hpp"
#include "rules/rule_source.hpp"
#include "yaml/value.hpp"

namespace korvale::rules {

RulePack parse_rule_pack_yaml(std::string_view text);
SignedRulePack parse_signed_rule_pack_yaml(std::string_view text);
yaml::Value parse_yaml_value(std::string_view text);

// resolve_rule_source with the YAML reader for texts of kind yaml.
ResolvedRules resolve_rule_source(const RuleSource& source);

}  // namespace korvale::rules

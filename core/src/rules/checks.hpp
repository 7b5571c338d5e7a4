#pragma once
// The gate every rule pack passes before it is signed, verified, evaluated
// or used as the rules of an export: the first rule the pack breaks, as one
// fixed English message. The checks read the pack and nothing else.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/rule_pack.hpp"

namespace korvale::rules {

// Throws korvale::Error with the message of the first rule broken.
void validate_rule_pack(const RulePack& pack);
// The same as a value: the message, or nothing for an acceptable pack.
std::optional<std::string> rule_pack_problem(const RulePack& pack);

// A reference example and its optional pattern.
std::optional<std::string> reference_format_problem(const ReferenceFormat& format);

// Whether a pattern is a regular expression of the syntax the entry form
// runs (Perl-like, no look-around or back-references, ASCII classes).
bool reference_pattern_parses(std::string_view pattern);

// The canonical form of one value of a counted field, or none when the text
// is not one of its values.
std::optional<std::string> normalize_reference_code(const CountedField& field, std::string_view text);
// Every value the field admits, in order; none for a field given by pattern.
std::optional<std::vector<std::string>> counted_field_value_set(const CountedField& field);
// The four-character grid square of a locator ("jo91ab" gives "JO91").
std::optional<std::string> normalize_field_value(std::string_view text);

}  // namespace korvale::rules

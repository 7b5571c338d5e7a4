#pragma once
// Signed rule packs. The signature covers the domain tag of the body's
// format, one zero byte and the body's canonical text; the layout of the
// text that carried the pack does not matter.
#include <cstddef>
#include <string_view>
#include <utility>

#include "rules/rule_pack.hpp"

namespace korvale::rules {

// The canonical text of a whole envelope may have at most this many bytes.
inline constexpr std::size_t kSignedPackLimit = 65536;

// The tag a pack of this format is signed under.
std::string_view rule_pack_domain_tag(std::string_view format) noexcept;

// Throws the first failure: "pack too large", the rule-pack checks, the
// signer's key form, the signature's text, the signature itself.
void verify_rule_pack(const SignedRulePack& pack);

// Signs pack with the secret seed (64 hex digits) under its format's tag and
// verifies the result.
SignedRulePack sign_rule_pack(RulePack pack, std::string_view secret_hex);

}  // namespace korvale::rules

#include "rules/signatures.hpp"

#include "base/error.hpp"
#include "crypto/envelope.hpp"
#include "crypto/signature.hpp"
#include "rules/checks.hpp"
#include "rules/rule_pack_json.hpp"

namespace korvale::rules {

std::string_view rule_pack_domain_tag(std::string_view format) noexcept { return crypto::rule_pack_tag(format); }

void verify_rule_pack(const SignedRulePack& pack) {
    // The size first: an oversized envelope costs no key or signature work.
    // The canonical text has the compact text's bytes in another order.
    if (!json::compact_size(pack, kSignedPackLimit)) throw Error("pack too large");
    validate_rule_pack(pack.body);
    // The signer is the key it is checked against: any author may sign; the
    // signature proves only that the body is as its author signed it.
    const auto input = crypto::check_signature_texts(pack.signer, pack.signer, pack.signature);
    crypto::check_signature(input, rule_pack_domain_tag(pack.body.format), signed_body_bytes(pack.body));
}

SignedRulePack sign_rule_pack(RulePack pack, std::string_view secret_hex) {
    const auto tag = rule_pack_domain_tag(pack.format);
    auto signed_pack = crypto::sign_envelope(std::move(pack), secret_hex, tag);
    verify_rule_pack(signed_pack);
    return signed_pack;
}

}  // namespace korvale::rules

#pragma once
// The checks every claim passes before it is issued, imported or read from
// a QSL file: the content rules, in a fixed order so that a claim broken in
// several ways always reports the same rule, and the signatures of the claim
// and of the grant that authorises its signer. Texts are English only.
// Pinned by core/tests/claim/checks_test.cpp.
#include <string_view>

#include "base/time.hpp"
#include "claim/records.hpp"

namespace korvale::claim {

// The group of a mode for claims: trimmed, ASCII upper-cased, then looked up
// whole; a mode this table does not name (DMR, say) is OTHER. Not the
// contact records' mode_group_of, which knows no OTHER.
ModeGroup mode_group_value(std::string_view mode);

// A claim, link or proof time: RFC 3339 at zero offset written as "Z"
// ("+00:00" and a lower-case z are refused with "timestamps must end in
// Z"); a text the time parser refuses throws the parser's own error.
UtcTime parse_claim_time(std::string_view text);

// Throws the message of the first content rule the claim breaks.
void validate_claim(const QsoClaim& claim);

// The claim's rules, its signature by its own signer, the grant's signature
// by the claim's issuer identity, the granted device's form, and that device
// being the claim's signer. Throws the first failure; the grant's collection
// is not compared with anything.
void verify_claim_signature(const ClaimEnvelope& envelope);

}  // namespace korvale::claim

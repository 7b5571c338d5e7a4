#pragma once
// Signatures over a domain tag, one zero byte and a body's canonical JSON.
// The envelope templates build on these; verification runs its steps in a
// fixed order so that a doubly broken envelope always reports the same error.
#include <string>
#include <string_view>

#include "crypto/keys.hpp"

namespace korvale::crypto {

inline constexpr std::string_view kUnexpectedSigningKey = "unexpected signing key";

// The domain tag of every kind of signed record.
namespace tag {
inline constexpr std::string_view event = "korvale/event/1";
inline constexpr std::string_view grant = "korvale/grant/1";
inline constexpr std::string_view revocation = "korvale/revocation/1";
inline constexpr std::string_view route = "korvale/route/1";
inline constexpr std::string_view setting = "korvale/setting/1";
// Breaks the naming pattern of the others but is part of a signed format.
inline constexpr std::string_view preset = "erdyend/uyfcms/7";
inline constexpr std::string_view qso_claim = "korvale/qso-claim/1";
inline constexpr std::string_view peer_link = "korvale/peer-link/1";
inline constexpr std::string_view peer_match_proof = "korvale/peer-match-proof/1";
inline constexpr std::string_view discovery = "korvale/discovery/1";
inline constexpr std::string_view backup = "korvale/backup/1";
}  // namespace tag

// A rule pack's tag follows its format; unknown formats sign as version 1.
std::string_view rule_pack_tag(std::string_view format) noexcept;

// The signed message: tag, 0x00, canonical body.
std::string signing_message(std::string_view tag, std::string_view canonical_body);

// The lower-case hex signature of the message for tag and body.
std::string sign_canonical(const SigningKey& key, std::string_view tag, std::string_view canonical_body);

// What the texts of an envelope decode to once they passed the checks that
// need no body.
struct SignatureInput {
    PublicKey key{};
    Signature signature{};
    bool small_order_key = false;
};

// An expected key read once for the many envelopes it is to check: its form
// is checked on construction (throws parse_public_key's error), its curve
// point tests are made once and their outcome kept.
class VerifyingKey {
public:
    explicit VerifyingKey(std::string_view expected_key);
    // check_signature_texts for this key.
    SignatureInput check_texts(std::string_view signer, std::string_view signature) const;

private:
    std::string text_;
    PublicKey key_{};
    bool decompresses_ = false;
    bool small_order_ = false;
};

// The expected key's form, the signer's identity with it, the key being a
// curve point and the signature's text, in this order. Throws the first
// failure.
SignatureInput check_signature_texts(std::string_view expected_key, std::string_view signer,
                                     std::string_view signature);

// The strict cryptographic checks; throws "signature error: <cause>".
void check_signature(const SignatureInput& input, std::string_view tag, std::string_view canonical_body);
// The same for a message already laid out as signing_message does.
void check_signed_message(const SignatureInput& input, std::string_view message);

}  // namespace korvale::crypto

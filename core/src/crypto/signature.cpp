/*
 * Signs and checks records as one byte string made of tag, zero byte and canonical body. Checking
 * has two stages: the text checks turn an envelope's texts into a SignatureInput without needing
 * the body, then check_signature or check_signed_message runs the cryptographic check on it.
 * SignatureInput carries the small-order finding but no decompression flag, because check_texts
 * throws before returning one for a key that is no curve point.
 */
#include "crypto/signature.hpp"

#include <algorithm>

#include "base/encoding.hpp"
#include "base/error.hpp"
#include "crypto/ed25519.hpp"

namespace korvale::crypto {

std::string signing_message(std::string_view tag, std::string_view canonical_body) {
    std::string message;
    message.reserve(tag.size() + 1 + canonical_body.size());
    message.append(tag);
    // The zero byte marks where the tag ends; without it, tag "a" with body "bc" and tag "ab" with
    // body "c" would give the same message.
    message.push_back('\0');
    message.append(canonical_body);
    return message;
}

std::string sign_canonical(const SigningKey& key, std::string_view tag, std::string_view canonical_body) {
    return hex_encode(key.sign(as_bytes(signing_message(tag, canonical_body))));
}

VerifyingKey::VerifyingKey(std::string_view expected_key) : text_(expected_key), key_(parse_public_key(expected_key)) {
    // A key that is no curve point does not throw here. check_texts reports it after comparing the
    // signer, which keeps the order of errors fixed.
    decompresses_ = point_decompresses(key_);
    small_order_ = has_small_order(key_);
}

SignatureInput VerifyingKey::check_texts(std::string_view signer, std::string_view signature) const {
    // Before any cryptographic work: a record from another signer is refused
    // by its text alone.
    if (signer != text_) throw Error(std::string(kUnexpectedSigningKey));
    if (!decompresses_) throw Error(signature_failure(kCannotDecompress));
    SignatureInput input;
    input.key = key_;
    input.small_order_key = small_order_;
    auto decoded = hex_decode(signature);
    if (!decoded) throw Error(decoded.error());
    // The copy below has no bound of its own: more than 64 bytes would overrun the array, and
    // fewer would leave zeros at its end.
    if (decoded->size() != input.signature.size()) throw Error(std::string(kSignatureError));
    std::copy(decoded->begin(), decoded->end(), input.signature.begin());
    return input;
}

SignatureInput check_signature_texts(std::string_view expected_key, std::string_view signer,
                                     std::string_view signature) {
    return VerifyingKey(expected_key).check_texts(signer, signature);
}

void check_signature(const SignatureInput& input, std::string_view tag, std::string_view canonical_body) {
    check_signed_message(input, signing_message(tag, canonical_body));
}

void check_signed_message(const SignatureInput& input, std::string_view message) {
    if (auto failed = verify_decompressed(input.key, input.small_order_key, as_bytes(message), input.signature))
        throw Error(*failed);
}

}  // namespace korvale::crypto

namespace korvale::crypto {

std::string_view rule_pack_tag(std::string_view format) noexcept {
    if (format == "darered/3") return "korvale/darered/3";
    if (format == "darered/2") return "korvale/darered/2";
    return "korvale/darered/1";
}

}  // namespace korvale::crypto

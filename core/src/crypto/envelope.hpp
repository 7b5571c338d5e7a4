#pragma once
// Signed envelopes: a record, the key that signed it and an Ed25519
// signature over the record's domain tag, one zero byte and the record's
// canonical JSON. The envelope's own text may have any layout and member
// order; only the body's content is signed.
#include <string>
#include <string_view>
#include <utility>

#include "crypto/records.hpp"
#include "crypto/signature.hpp"
#include "json/json.hpp"

namespace korvale::crypto {

template <class T>
struct Signed {
    T body;
    std::string signer;
    std::string signature;
    bool operator==(const Signed&) const = default;
};

template <class T>
constexpr auto json_record(json::type_t<Signed<T>>) {
    return json::record<Signed<T>>("Signed", json::field("body", &Signed<T>::body),
                                   json::field("signer", &Signed<T>::signer),
                                   json::field("signature", &Signed<T>::signature));
}

// Signs body with the secret seed text under tag. Throws the secret's hex
// error or the canonical writer's error.
template <class T>
Signed<T> sign_envelope(T body, std::string_view secret, std::string_view tag) {
    auto key = signing_key_from_secret(secret);
    auto signature = sign_canonical(key, tag, json::to_canonical(body));
    return Signed<T>{std::move(body), key.public_key_hex(), std::move(signature)};
}

// Returns when the envelope is genuine for expected_key and tag; throws the
// first failing check otherwise. The body is written canonically afresh, so
// the layout the envelope arrived in does not matter.
template <class T>
void verify_envelope(const Signed<T>& envelope, std::string_view expected_key, std::string_view tag) {
    auto input = check_signature_texts(expected_key, envelope.signer, envelope.signature);
    check_signature(input, tag, json::to_canonical(envelope.body));
}

// Backup manifests are always checked under their own tag; the caller
// gives no tag it could get wrong.
template <class Manifest>
void verify_manifest_envelope(const Signed<Manifest>& envelope, std::string_view expected_key) {
    verify_envelope(envelope, expected_key, tag::backup);
}

}  // namespace korvale::crypto

KORVALE_JSON_EXTERN(korvale::crypto::Signed<korvale::crypto::Grant>)
KORVALE_JSON_EXTERN(korvale::crypto::Signed<korvale::crypto::Revocation>)

/*
 * Turns a set of secrets into compact JSON for the platform's identity store and reads it back.
 * Creating an entry hands back the very bytes given to the store, which the verifying step then
 * compares with a fresh load.
 */
#include "crypto/identity.hpp"

#include "base/error.hpp"
#include "crypto/secret_codec.hpp"

namespace korvale::crypto {

// Entries already stored are read by these member names, so renaming one cuts them off.
constexpr auto json_record(json::type_t<IdentitySecrets>) {
    return json::record<IdentitySecrets>("IdentitySecrets",
                                         json::field("signing_secret", &IdentitySecrets::signing_secret),
                                         json::field("transport_secret", &IdentitySecrets::transport_secret),
                                         json::optional("authority_secret", &IdentitySecrets::authority_secret));
}

namespace {
constexpr std::string_view kInvalidIdentity = "invalid identity in secure storage";
constexpr std::string_view kVerificationFailed = "secure storage verification failed";
}  // namespace

IdentitySecrets read_identity_secrets(ByteView stored) { return json::from_bytes<IdentitySecrets>(stored); }

SecretBytes write_identity_secrets(const IdentitySecrets& secrets) {
    std::string text;
    // Room for the whole text up front, so that no reallocation leaves an
    // unwiped copy behind (escapes could at most sextuple a secret's bytes).
    std::size_t room = 96 + 6 * (secrets.signing_secret.size() + secrets.transport_secret.size());
    // The fixed 96 covers braces, commas, quotes and member names: 65 bytes with all three members
    // and no white space. A further member must be counted here too.
    if (secrets.authority_secret) room += 6 * secrets.authority_secret->size();
    text.reserve(room);
    json::write_compact(text, secrets);
    SecretBytes out = SecretBytes::from_text(text);
    secure_zero(text.data(), text.size());
    return out;
}

SecretBytes create_identity_entry(platform::IdentityStore& store, const Uuid& secret_id,
                                  const IdentitySecrets& secrets) {
    SecretBytes stored = write_identity_secrets(secrets);
    store.create(secret_id, stored.view());
    return stored;
}

void verify_identity_entry(platform::IdentityStore& store, const Uuid& secret_id, const SecretBytes& stored) {
    const SecretBytes read_back = store.load(secret_id);
    // Compares bytes, not parsed secrets, so the same secrets in another JSON layout would fail.
    if (!(read_back == stored)) throw Error(std::string(kVerificationFailed));
}

IdentitySecrets load_identity_secrets(platform::IdentityStore& store, const Uuid& secret_id) {
    // Loaded outside the try: an error from the store itself reaches the caller unchanged, and
    // only a parse failure becomes the invalid identity text.
    SecretBytes stored = store.load(secret_id);
    try {
        return read_identity_secrets(stored.view());
    } catch (const Error&) {
        throw Error(std::string(kInvalidIdentity));
    }
}

}  // namespace korvale::crypto

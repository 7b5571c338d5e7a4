#pragma once
// The device's secret keys as the secure storage keeps them: one compact
// JSON object, every secret text held in a buffer that wipes itself.
#include <optional>

#include "base/ids.hpp"
#include "json/json.hpp"
#include "base/secret.hpp"
#include "platform/secure_storage.hpp"

namespace korvale::crypto {

struct IdentitySecrets {
    SecretBytes signing_secret;    // Ed25519 seed, 64 hex digits
    SecretBytes transport_secret;  // X25519 secret, 64 hex digits
    std::optional<SecretBytes> authority_secret;  // only on the device that holds the authority
};

// Reads the stored bytes ("missing field", "unknown field", "duplicate
// field" as the JSON reader words them).
IdentitySecrets read_identity_secrets(ByteView stored);
// The stored form: members in declaration order, a missing authority as null.
SecretBytes write_identity_secrets(const IdentitySecrets& secrets);

// Keeps the secrets under a fresh entry and reads them back, requiring the
// same bytes ("secure storage verification failed").
void save_identity_secrets(platform::IdentityStore& store, const Uuid& secret_id, const IdentitySecrets& secrets);
IdentitySecrets load_identity_secrets(platform::IdentityStore& store, const Uuid& secret_id);

}  // namespace korvale::crypto

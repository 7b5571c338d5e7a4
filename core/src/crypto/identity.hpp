#pragma once
// The device's secret keys as the secure storage keeps them: one compact
// JSON object, every secret text held in a buffer that wipes itself.
#include <optional>

#include "base/ids.hpp"
#include "base/secret.hpp"
#include "json/json.hpp"
#include "platform/secure_storage.hpp"

namespace korvale::crypto {

struct IdentitySecrets {
    SecretBytes signing_secret;                   // Ed25519 seed, 64 hex digits
    SecretBytes transport_secret;                 // X25519 secret, 64 hex digits
    std::optional<SecretBytes> authority_secret;  // only on the device that holds the authority
};

// Reads the stored bytes ("missing field", "unknown field", "duplicate
// field" as the JSON reader words them).
IdentitySecrets read_identity_secrets(ByteView stored);
// The stored form: members in declaration order, a missing authority as null.
SecretBytes write_identity_secrets(const IdentitySecrets& secrets);

// Saving takes two steps, so that a caller knows from the first one on that
// there is an entry to remove should anything later fail. The first keeps
// the stored form under a fresh entry and returns it; the second reads the
// entry back and requires the same bytes ("secure storage verification
// failed").
SecretBytes create_identity_entry(platform::IdentityStore& store, const Uuid& secret_id,
                                  const IdentitySecrets& secrets);
void verify_identity_entry(platform::IdentityStore& store, const Uuid& secret_id, const SecretBytes& stored);

// The secrets of the entry; a damaged entry is "invalid identity in secure
// storage", without the reader's text (it could quote a secret).
IdentitySecrets load_identity_secrets(platform::IdentityStore& store, const Uuid& secret_id);

}  // namespace korvale::crypto

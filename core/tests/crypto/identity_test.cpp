/*
 * Checks the JSON text in which identity secrets are stored, and the create, verify and load steps
 * around the store. Secrets are written to text, created under an id, read back for comparison and
 * loaded again, all over an in-memory backend. Two tests cover the text form without a store. The
 * others also require that a failure neither quotes a secret nor removes the entry.
 */
#include "crypto/identity.hpp"

#include <gtest/gtest.h>

#include "crypto/keys.hpp"
#include "support/error_of.hpp"

namespace korvale::crypto {
namespace {

using testing_support::error_of;

const std::string kSigning(64, 'a');
// The capitals reach the stored text unchanged: secrets are not brought to lower case on the way.
const std::string kTransport(64, 'B');

IdentitySecrets sample(bool with_authority) {
    IdentitySecrets s;
    s.signing_secret = SecretBytes::from_text(kSigning);
    s.transport_secret = SecretBytes::from_text(kTransport);
    if (with_authority) s.authority_secret = SecretBytes::from_text(std::string(64, 'c'));
    return s;
}

std::string stored_text(const IdentitySecrets& s) { return std::string(write_identity_secrets(s).text()); }

TEST(IdentitySecrets, StoredFormWritesAMissingAuthorityAsNull) {
    const std::string without = R"({"signing_secret":")" + kSigning + R"(","transport_secret":")" + kTransport +
                                R"(","authority_secret":null})";
    EXPECT_EQ(stored_text(sample(false)), without);
    EXPECT_EQ(stored_text(sample(true)), R"({"signing_secret":")" + kSigning + R"(","transport_secret":")" +
                                             kTransport + R"(","authority_secret":")" + std::string(64, 'c') + "\"}");
    auto read = read_identity_secrets(as_bytes(without));
    EXPECT_FALSE(read.authority_secret.has_value());
    EXPECT_EQ(read.signing_secret.text(), kSigning);
    // A missing authority_secret reads the same as null, and the members may come in another
    // order. Writing gives the full form in the fixed order again.
    auto absent = read_identity_secrets(
        as_bytes(R"({"transport_secret":")" + kTransport + R"(","signing_secret":")" + kSigning + "\"}"));
    EXPECT_EQ(stored_text(absent), without);
}

TEST(IdentitySecrets, RefusesOtherShapes) {
    // Columns count from 1 and point at the character where the fault was noticed: 24 is the
    // closing brace of the second input, 38 the closing quote of the repeated name in the third.
    struct Case {
        std::string input;
        std::string error;
    } cases[] = {
        {R"({"signing_secret":"a","transport_secret":"b","authority_secret":null,"x":1})",
         "unknown field `x`, expected one of `signing_secret`, `transport_secret`, `authority_secret` at line 1 "
         "column 72"},
        {R"({"transport_secret":"b"})", "missing field `signing_secret` at line 1 column 24"},
        {R"({"signing_secret":"a","signing_secret":"b"})", "duplicate field `signing_secret` at line 1 column 38"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(error_of([&] { read_identity_secrets(as_bytes(c.input)); }), c.error);
    }
}

// The fixture keeps the backend as well as the store, so a test can damage reads underneath it.
// Each test gets its own fixture and starts with an empty backend. backend must stay declared
// before store, whose initialiser uses it.
struct IdentityStorage : testing::Test {
    std::shared_ptr<platform::MemoryCredentialBackend> backend = std::make_shared<platform::MemoryCredentialBackend>();
    std::shared_ptr<platform::IdentityStore> store = platform::make_identity_store(
        backend, std::make_shared<platform::SecureStorageLock>(std::string("secure storage lock failed")));
    Uuid id = new_uuid_v4();
};

TEST_F(IdentityStorage, SavesOnceAndLoadsTheSameSecrets) {
    const SecretBytes stored = create_identity_entry(*store, id, sample(true));
    EXPECT_EQ(stored.text(), stored_text(sample(true)));
    EXPECT_NO_THROW(verify_identity_entry(*store, id, stored));
    auto loaded = load_identity_secrets(*store, id);
    EXPECT_EQ(stored_text(loaded), stored_text(sample(true)));
    // The id is taken, so the call is refused even though the secrets differ.
    EXPECT_EQ(error_of([&] { create_identity_entry(*store, id, sample(false)); }),
              "identity already exists in secure storage");
}

TEST_F(IdentityStorage, DamagedEntriesNeverQuoteTheSecret) {
    // Only transport_secret has the wrong type. The signing secret is intact, so an error that
    // quoted its input would reveal it.
    const std::string damaged = R"({"signing_secret":")" + kSigning + R"(","transport_secret":)" + "12}";
    store->create(id, as_bytes(damaged));
    try {
        load_identity_secrets(*store, id);
        FAIL() << "damaged identity was read";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "invalid identity in secure storage");
        EXPECT_EQ(e.full_text().find(kSigning), std::string::npos);
    }
}

TEST_F(IdentityStorage, ReadBackThatDiffersFailsAndLeavesTheEntry) {
    const SecretBytes stored = create_identity_entry(*store, id, sample(false));
    backend->set_reads_damaged(true);
    EXPECT_EQ(error_of([&] { verify_identity_entry(*store, id, stored); }), "secure storage verification failed");
    // Verification only reports; the entry must still be there afterwards, since the damage here
    // lies in the read and not in what was stored.
    EXPECT_EQ(backend->size(), 1u);
}

}  // namespace
}  // namespace korvale::crypto

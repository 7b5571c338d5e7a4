#pragma once
// The checks every writer runs before it changes anything: the keys in
// secure storage still match the identity, the device has joined, holds a
// valid grant and is not revoked.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "crypto/identity.hpp"
#include "crypto/records.hpp"
#include "store/bundle.hpp"
#include "store/context.hpp"
#include "store/store.hpp"

namespace korvale::store {

struct DeviceSecrets {
    crypto::Device device;
    crypto::IdentitySecrets secrets;
};

DeviceSecrets check_secure_storage(Store& store);
Context require_context(Store& store);
SignedGrant own_device_grant(Store& store);
void check_device_grant(Store& store, const SignedGrant& grant, std::string_view transport_key);

// The validity rule for one grant under the logbook's context.
void check_record_device(const SignedGrant& grant, const Context& context);
// The device part of that rule, for a bare device record.
void check_device(const crypto::Device& device);

// The signing key of the granted device that a received record names as its
// writer: `unknown` when no grant of it is stored, `foreign` when the
// envelope's signer is another key.
std::string granted_signing_key(Connection& connection, const Uuid& device, std::string_view signer,
                                std::string_view unknown, std::string_view foreign);

// A revocation signed by the collection's authority.
void verify_envelope_revocation(const SignedRevocation& revocation, std::string_view authority);

// What the writer checks establish: the device with its keys from secure
// storage, and the logbook's context.
struct WriterChecks {
    DeviceSecrets device;
    Context context;
};

// The checks every event writer runs: the keys in secure storage, this
// device's grant (not revoked), and the context ("device has not joined a
// collection" without one).
WriterChecks check_writer(Store& store);

// check_writer's outcome kept for one logbook session. Each use compares
// the stored records the checks read (the identity, the context, this
// device's grant, its revocation); when any of them changed, the checks run
// afresh, so the answer and its texts stay those of check_writer.
class WriteAuthorization {
public:
    std::shared_ptr<const WriterChecks> authorize(Store& store);
    // How many times the checks ran, whatever they answered.
    std::uint64_t checks_run() const;

private:
    struct Stamp {
        std::optional<std::string> identity, context, grant;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp stamp_of(Connection& connection, const Uuid& device);

    mutable std::mutex mutex_;
    Stamp stamp_;
    std::shared_ptr<const WriterChecks> checked_;
    std::uint64_t runs_ = 0;
};


}  // namespace korvale::store

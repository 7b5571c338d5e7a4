#pragma once
// The system's secure storage: one entry per secret id, created once, read
// back byte for byte, removed. A missing entry is told apart from a store
// that cannot be reached, and nothing ever falls back to a plain file.
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/bytes.hpp"
#include "base/error.hpp"
#include "base/ids.hpp"
#include "base/secret.hpp"
#include "base/threads.hpp"

namespace korvale::platform {

inline constexpr std::string_view kSecureStorageService = "org.korvale.identity";

// How one secret is named in the credential store.
struct CredentialEntry {
    std::string target;   // "<id>.org.korvale.identity"
    std::string user;     // "<id>"
    std::string comment;  // names this layer and its version
};

// Throws "cannot access system secure storage" when a name breaks the
// credential store's limits (it cannot with a UUID).
CredentialEntry identity_entry(const Uuid& secret_id);

// Carried by the error of a load that found no entry, so that callers can
// tell keys that are not on this computer from a store that cannot be
// reached now.
extern const ErrorMark kEntryMissing;

class IdentityStore {
public:
    virtual ~IdentityStore() = default;
    // Never overwrites: an existing entry fails and stays as it was.
    virtual void create(const Uuid& secret_id, ByteView secret) = 0;
    virtual SecretBytes load(const Uuid& secret_id) = 0;
    // A missing entry counts as removed.
    virtual void remove(const Uuid& secret_id) = 0;
};

// A stored account password: valid UTF-8, else "the password in the
// keychain is damaged". The bytes are wiped either way.
SecretBytes load_secret_text(IdentityStore& store, const Uuid& secret_id);

// The raw operations of one credential store.
class CredentialBackend {
public:
    enum class Outcome { done, missing, unavailable };
    struct Read {
        Outcome outcome = Outcome::missing;
        SecretBytes bytes;
        std::string detail;  // the platform's reason, never secret material
    };
    virtual ~CredentialBackend() = default;
    virtual Read read(const CredentialEntry& entry) = 0;
    // Empty on success, else the platform's reason.
    virtual std::optional<std::string> write(const CredentialEntry& entry, ByteView secret) = 0;
    virtual Outcome erase(const CredentialEntry& entry, std::string& detail) = 0;
};

// Serialises every credential-store operation; poisoned once an operation
// fails unexpectedly while holding it ("secure storage lock failed").
struct SecureStorageState {};
using SecureStorageLock = Guarded<SecureStorageState>;
std::shared_ptr<SecureStorageLock> secure_storage_lock();  // the process-wide one

// The one IdentityStore: the messages and the lock over a backend.
std::shared_ptr<IdentityStore> make_identity_store(std::shared_ptr<CredentialBackend> backend,
                                                   std::shared_ptr<SecureStorageLock> lock = secure_storage_lock());

// The Secret Service of the session bus (libsecret).
std::shared_ptr<CredentialBackend> secret_service_backend();
// The desktop's store: make_identity_store over the Secret Service.
std::shared_ptr<IdentityStore> system_identity_store();

// For tests: entries in memory, with failures switched on at will.
class MemoryCredentialBackend : public CredentialBackend {
public:
    Read read(const CredentialEntry& entry) override;
    std::optional<std::string> write(const CredentialEntry& entry, ByteView secret) override;
    Outcome erase(const CredentialEntry& entry, std::string& detail) override;

    void set_unavailable(bool on);  // every operation fails as if locked
    void set_write_fails(bool on);
    void set_erase_fails(bool on);
    // Reads hand back the entry with its last byte changed.
    void set_reads_damaged(bool on);
    // Throws from inside the next operation, as a crashing platform call would.
    void throw_on_next_operation();
    std::size_t size() const;
    bool contains(const CredentialEntry& entry) const;

private:
    void maybe_throw();
    mutable std::mutex mutex_;
    std::map<std::string, SecretBytes> entries_;  // by target name
    bool unavailable_ = false;
    bool write_fails_ = false;
    bool erase_fails_ = false;
    bool reads_damaged_ = false;
    bool throw_next_ = false;
};

}  // namespace korvale::platform

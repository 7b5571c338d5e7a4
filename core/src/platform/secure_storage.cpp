/*
 * Keeps identity secrets in a credential backend, one entry per secret id, and turns the backend's
 * outcomes into the errors callers see. The store's operations all run through locked, which holds
 * a shared lock during the backend calls and throws expected failures after releasing it. The
 * in-memory backend at the end stands in for a real credential store and has switches that bring
 * about the failures the store has to handle.
 */
#include "platform/secure_storage.hpp"

#include <fmt/format.h>

#include "base/messages.hpp"
#include "base/text.hpp"

namespace korvale::platform {

// load attaches this to its missing-entry error, so a caller can tell lost keys from a locked
// store without comparing message text.
const ErrorMark kEntryMissing{"secure storage entry missing"};

namespace {

constexpr std::string_view kLockFailed = "secure storage lock failed";
constexpr std::string_view kCannotAccess = "cannot access system secure storage";
constexpr std::string_view kMissing =
    "identity keys missing from system secure storage; do not reuse this profile; pair a new device with a "
    "replica that can enroll peers";
constexpr std::string_view kUnavailable = "secure storage unavailable; unlock the system credential store";
constexpr std::string_view kExists = "identity already exists in secure storage";
constexpr std::string_view kCannotSave = "cannot save identity in system secure storage; no plaintext fallback";
constexpr std::string_view kCannotRemove = "cannot remove identity from system secure storage";
constexpr Message kPasswordDamaged{"hasło w magazynie kluczy jest uszkodzone",
                                   "the password in the keychain is damaged"};

// The limits of the Windows credential store, kept so that an entry that
// works here works there too.
constexpr std::size_t kMaxUser = 513;
constexpr std::size_t kMaxTarget = 32767;
constexpr std::size_t kMaxComment = 256;
// Inclusive: create accepts a secret of 2,560 bytes and refuses one of 2,561.
constexpr std::size_t kMaxBlob = 2560;

// The detail becomes the cause of the message; an empty one is left out rather than wrapped as a
// blank cause.
Error failure(std::string_view message, const std::string& detail) {
    if (detail.empty()) return Error(std::string(message));
    return Error(std::string(message), Error(detail));
}

// Each operation holds the lock from its first backend call to its last, so the read and the write
// in create are one step for all stores sharing that lock.
class SystemIdentityStore final : public IdentityStore {
public:
    SystemIdentityStore(std::shared_ptr<CredentialBackend> backend, std::shared_ptr<SecureStorageLock> lock)
        : backend_(std::move(backend)), lock_(std::move(lock)) {}

    // Never replaces an entry. The read comes first, and an unavailable store ends the call as
    // well, because it cannot tell whether an identity is already there.
    void create(const Uuid& secret_id, ByteView secret) override {
        locked([&]() -> std::optional<Error> {
            auto entry = identity_entry(secret_id);
            auto existing = backend_->read(entry);
            // Only the outcome is needed; the secret already stored is dropped at once.
            existing.bytes.clear();
            switch (existing.outcome) {
                case CredentialBackend::Outcome::done: return Error(std::string(kExists));
                case CredentialBackend::Outcome::unavailable: return failure(kUnavailable, existing.detail);
                case CredentialBackend::Outcome::missing: break;
            }
            // The blob limit belongs to the write: an existing entry is
            // reported as such whatever the size of the new secret.
            if (secret.size() > kMaxBlob) return failure(kCannotSave, fmt::format("secret exceeds {} bytes", kMaxBlob));
            if (auto reason = backend_->write(entry, secret)) return failure(kCannotSave, *reason);
            return std::nullopt;
        });
    }

    // Filled inside the lock and returned only when locked did not throw, so a caller never
    // receives an empty result in place of a failure.
    SecretBytes load(const Uuid& secret_id) override {
        SecretBytes out;
        locked([&]() -> std::optional<Error> {
            auto entry = identity_entry(secret_id);
            auto found = backend_->read(entry);
            switch (found.outcome) {
                case CredentialBackend::Outcome::done: out = std::move(found.bytes); return std::nullopt;
                case CredentialBackend::Outcome::missing: return Error(std::string(kMissing), kEntryMissing);
                case CredentialBackend::Outcome::unavailable: break;
            }
            return failure(kUnavailable, found.detail);
        });
        return out;
    }

    // A missing entry counts as removed, so the call can be repeated after an interrupted cleanup.
    void remove(const Uuid& secret_id) override {
        locked([&]() -> std::optional<Error> {
            auto entry = identity_entry(secret_id);
            std::string detail;
            if (backend_->erase(entry, detail) == CredentialBackend::Outcome::unavailable)
                return failure(kCannotRemove, detail);
            return std::nullopt;
        });
    }

private:
    // Expected failures come back as values so that only an unexpected
    // exception poisons the lock; they are thrown once it is released.
    template <class F>
    void locked(F&& operation) {
        std::optional<Error> failed;
        try {
            failed = lock_->with([&](SecureStorageState&) -> std::optional<Error> {
                // Errors thrown on the way, such as the one from identity_entry, become values
                // here and the lock sees a normal return. Other exceptions, such as the
                // std::runtime_error of the in-memory backend, pass through and poison it.
                try {
                    return operation();
                } catch (const Error& e) {
                    return e;
                }
            });
        } catch (const Error&) {
            throw;  // the lock was poisoned before
        } catch (...) {
            throw current_error();  // this call poisoned it
        }
        if (failed) throw *failed;
    }

    std::shared_ptr<CredentialBackend> backend_;
    std::shared_ptr<SecureStorageLock> lock_;
};

}  // namespace

// create, load and remove each rebuild the entry from the id, so the result must depend on nothing
// else. Changing the format of the target would cut off entries already stored under the old one.
CredentialEntry identity_entry(const Uuid& secret_id) {
    CredentialEntry entry;
    entry.user = secret_id.to_string();
    entry.target = fmt::format("{}.{}", entry.user, kSecureStorageService);
    entry.comment = "korvale secure storage 1";
    if (entry.user.size() > kMaxUser || entry.target.empty() || entry.target.size() > kMaxTarget ||
        entry.comment.size() > kMaxComment)
        throw Error(std::string(kCannotAccess));
    return entry;
}

// Built once, on first use, and shared by all callers; a poisoned lock therefore stops every store
// that uses it.
std::shared_ptr<SecureStorageLock> secure_storage_lock() {
    static const auto lock = std::make_shared<SecureStorageLock>(std::string(kLockFailed));
    return lock;
}

// The lock decides who excludes whom. Two stores on one backend with separate locks could both
// find an id missing in create, and the later write would replace the earlier secret.
std::shared_ptr<IdentityStore> make_identity_store(std::shared_ptr<CredentialBackend> backend,
                                                   std::shared_ptr<SecureStorageLock> lock) {
    return std::make_shared<SystemIdentityStore>(std::move(backend), std::move(lock));
}

std::shared_ptr<IdentityStore> system_identity_store() { return make_identity_store(secret_service_backend()); }

// Passes the secret on as SecretBytes, so no plain string copy is made. Invalid text is cleared
// before the error leaves.
SecretBytes load_secret_text(IdentityStore& store, const Uuid& secret_id) {
    SecretBytes bytes = store.load(secret_id);
    if (!text::is_valid_utf8(bytes.text())) {
        bytes.clear();
        throw Error(tr(kPasswordDamaged));
    }
    return bytes;
}

// --- in memory ---------------------------------------------------------------

void MemoryCredentialBackend::maybe_throw() {
    // Needs mutex_ held by the caller. The flag is dropped before the throw, so exactly one
    // operation fails and the next runs normally.
    if (throw_next_) {
        throw_next_ = false;
        throw std::runtime_error("credential store crashed");
    }
}

CredentialBackend::Read MemoryCredentialBackend::read(const CredentialEntry& entry) {
    std::lock_guard lock(mutex_);
    maybe_throw();
    Read result;
    if (unavailable_) {
        result.outcome = Outcome::unavailable;
        result.detail = "collection is locked";
        return result;
    }
    auto it = entries_.find(entry.target);
    // Returns the Read as constructed, which relies on its default outcome being missing.
    if (it == entries_.end()) return result;
    result.outcome = Outcome::done;
    result.bytes = it->second;
    // Flips the lowest bit of the last byte, 0x41 to 0x40 for instance: the length stays right and
    // only the content is wrong. An empty secret has no byte to damage.
    if (reads_damaged_ && !result.bytes.empty()) result.bytes.data()[result.bytes.size() - 1] ^= 1;
    return result;
}

// Replaces an existing entry without complaint; the refusal to overwrite lives in
// SystemIdentityStore::create.
std::optional<std::string> MemoryCredentialBackend::write(const CredentialEntry& entry, ByteView secret) {
    std::lock_guard lock(mutex_);
    maybe_throw();
    if (unavailable_ || write_fails_) return std::string("write refused");
    entries_[entry.target] = SecretBytes(secret);
    return std::nullopt;
}

CredentialBackend::Outcome MemoryCredentialBackend::erase(const CredentialEntry& entry, std::string& detail) {
    std::lock_guard lock(mutex_);
    maybe_throw();
    // Both switches report unavailable, the one outcome remove treats as a failure, and only then
    // is detail filled.
    if (unavailable_ || erase_fails_) {
        detail = "delete refused";
        return Outcome::unavailable;
    }
    return entries_.erase(entry.target) ? Outcome::done : Outcome::missing;
}

// Stops reads, writes and erases alike until switched off; entries already held are kept.
void MemoryCredentialBackend::set_unavailable(bool on) {
    std::lock_guard lock(mutex_);
    unavailable_ = on;
}
// Reads go on working, so create passes its check for an existing entry and fails only at the
// write.
void MemoryCredentialBackend::set_write_fails(bool on) {
    std::lock_guard lock(mutex_);
    write_fails_ = on;
}
void MemoryCredentialBackend::set_erase_fails(bool on) {
    std::lock_guard lock(mutex_);
    erase_fails_ = on;
}
void MemoryCredentialBackend::set_reads_damaged(bool on) {
    std::lock_guard lock(mutex_);
    reads_damaged_ = on;
}
// Stays armed until the next read, write or erase; size and contains do not set it off.
void MemoryCredentialBackend::throw_on_next_operation() {
    std::lock_guard lock(mutex_);
    throw_next_ = true;
}
std::size_t MemoryCredentialBackend::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}
// Looks at the map itself, whatever the switches say, so it shows what is held even while reads
// are refused.
bool MemoryCredentialBackend::contains(const CredentialEntry& entry) const {
    std::lock_guard lock(mutex_);
    return entries_.count(entry.target) != 0;
}

}  // namespace korvale::platform

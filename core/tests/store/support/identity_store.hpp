#pragma once
// The in-memory secure storage, with faults a test can switch on.
#include <memory>

#include "platform/secure_storage.hpp"

namespace korvale::store::testing {

class FaultyIdentityStore : public platform::IdentityStore {
public:
    FaultyIdentityStore()
        : backend(std::make_shared<platform::MemoryCredentialBackend>()),
          inner_(platform::make_identity_store(backend)) {}

    void create(const Uuid& id, ByteView secret) override { inner_->create(id, secret); }
    SecretBytes load(const Uuid& id) override {
        SecretBytes s = inner_->load(id);
        if (corrupt_load && !s.empty()) s.data()[0] ^= 1;
        return s;
    }
    void remove(const Uuid& id) override {
        if (fail_remove) throw Error("cannot remove identity from system secure storage");
        inner_->remove(id);
    }
    // Puts other bytes under an existing entry.
    void replace(const Uuid& id, std::string_view bytes) {
        inner_->remove(id);
        inner_->create(id, as_bytes(bytes));
    }

    std::shared_ptr<platform::MemoryCredentialBackend> backend;
    bool corrupt_load = false;
    bool fail_remove = false;

private:
    std::shared_ptr<platform::IdentityStore> inner_;
};

}  // namespace korvale::store::testing

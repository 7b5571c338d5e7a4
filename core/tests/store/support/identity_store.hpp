#pragma once
// The system's IdentityStore over the in-memory backend, whose fault
// switches a test turns on.
#include <memory>
#include <string_view>

#include "platform/secure_storage.hpp"

namespace korvale::store::testing {

struct MemoryIdentities {
    std::shared_ptr<platform::MemoryCredentialBackend> backend = std::make_shared<platform::MemoryCredentialBackend>();
    std::shared_ptr<platform::IdentityStore> store = platform::make_identity_store(backend);

    // Puts other bytes under an existing entry.
    void replace(const Uuid& id, std::string_view bytes) const {
        store->remove(id);
        store->create(id, as_bytes(bytes));
    }
};

}  // namespace korvale::store::testing

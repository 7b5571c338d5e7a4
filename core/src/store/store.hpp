#pragma once
// The handle of one open logbook database. A Store belongs to the thread
// that opened it. Opening, creating and migrating the file live above the
// projection (logbooks/store.hpp), since a migration rebuilds it.
#include <filesystem>
#include <memory>

#include "crypto/records.hpp"
#include "platform/secure_storage.hpp"
#include "store/context.hpp"
#include "store/sqlite.hpp"

namespace korvale::store {

class WriteAuthorization;

struct Store {
    std::shared_ptr<platform::IdentityStore> identity_store;
    Connection connection;
    // The logbook session's kept write checks; none: every write checks anew.
    std::shared_ptr<WriteAuthorization> authorization = nullptr;
};

// A connection as Connection::open gives it; read-write ones also get the
// PRAGMA batch (WAL, full sync, foreign keys, secure delete, cache, temp store).
Connection open_connection(const std::filesystem::path& path, Connection::Mode mode);

// The device's identity (meta identity); "missing metadata" when absent.
crypto::PublicIdentity load_identity(Connection& connection);
// The logbook's context (meta context); "missing metadata" when absent.
Context load_context(Connection& connection);
// Whether meta holds a context row, read or not: the device belongs to a
// collection.
bool has_context(Connection& connection);

}  // namespace korvale::store

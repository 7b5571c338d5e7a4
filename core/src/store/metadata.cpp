/*
 * Reads the device's identity and logbook context from the meta table. Both loaders throw when
 * their row is absent, so has_context lets a caller ask first.
 */
#include "base/error.hpp"
#include "store/meta_keys.hpp"
#include "store/rows.hpp"
#include "store/sqlite.hpp"
#include "store/store.hpp"

namespace korvale::store {

crypto::PublicIdentity load_identity(Connection& connection) {
    auto identity = load_meta<crypto::PublicIdentity>(connection, meta_key::identity);
    if (!identity) throw Error("missing metadata");
    return std::move(*identity);
}

Context load_context(Connection& connection) {
    auto context = load_meta<Context>(connection, meta_key::context);
    if (!context) throw Error("missing metadata");
    return std::move(*context);
}

bool has_context(Connection& connection) {
    // The key is spelled out here and must stay equal to meta_key::context, which load_context
    // uses.
    Statement exists(connection, "SELECT EXISTS(SELECT 1 FROM meta WHERE id='context')");
    return exists.step() && exists.integer(0) != 0;
}

}  // namespace korvale::store

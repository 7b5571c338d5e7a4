#pragma once
// What the award requests keep of one contact cache record, a session slot:
// its credit input digest, worked out once, and the completion of each
// program last evaluated over it, by the program and the catalogs listed
// then, from which completion pages are cut. A newer record starts it
// afresh. The contacts' marks judge candidates with the same digest.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/threads.hpp"
#include "catalog/completion.hpp"
#include "contact_cache/contact_cache.hpp"
#include "session/session.hpp"
#include "store/store.hpp"

namespace korvale::handlers {

struct AwardRecord {
    std::weak_ptr<const contact_cache::ContactCache> contacts;
    std::string credit_digest;
    std::map<std::string, std::shared_ptr<const std::optional<catalog::Completion>>> completions;
};
// The session slot of that record.
struct AwardCache : Guarded<AwardRecord> {
    AwardCache() : Guarded(std::string("award cache unavailable")) {}
};

// The credit input digest kept for the record; empty when none is.
std::string kept_credit_digest(session::Session& session,
                               const std::shared_ptr<const contact_cache::ContactCache>& cache);

// The credit input digest of the contacts of a cache record, worked out
// once for the record and kept in the session.
std::string credit_digest_of(session::Session& session, store::Store& store,
                             const std::shared_ptr<const contact_cache::ContactCache>& cache);

}  // namespace korvale::handlers

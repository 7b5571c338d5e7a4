/*
 * Gives the credit input digest of a cache record from the session slot, or works it out from the
 * log digest and the confirmation labels and keeps it there for the next caller.
 */
#include "handlers/award_cache.hpp"

#include "programs/results.hpp"

namespace korvale::handlers {

std::string kept_credit_digest(session::Session& session,
                               const std::shared_ptr<const contact_cache::ContactCache>& cache) {
    return session.slot<AwardCache>().with(
        [&](AwardRecord& r) { return r.contacts.lock() == cache ? r.credit_digest : std::string(); });
}

std::string credit_digest_of(session::Session& session, store::Store& store,
                             const std::shared_ptr<const contact_cache::ContactCache>& cache) {
    std::string digest = kept_credit_digest(session, cache);
    if (!digest.empty()) return digest;
    digest = programs::credit_input_digest_of(contact_cache::log_digest_of(store, *cache),
                                              contact_cache::confirmation_labels(*cache));
    session.slot<AwardCache>().with([&](AwardRecord& r) {
        // A slot filled for another record, or for one already freed, loses its digest and
        // completions together, so neither outlives its contacts.
        if (r.contacts.lock() != cache) r = {cache, {}, {}};
        r.credit_digest = digest;
    });
    return digest;
}

}  // namespace korvale::handlers

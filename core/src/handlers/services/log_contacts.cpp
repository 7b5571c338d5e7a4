/*
 * Builds a deferred read of the session's contact cache: nothing is collected here, and each call
 * works from the contacts cached at that moment.
 */
#include "handlers/services/log_contacts.hpp"

#include "contact_cache/contact_cache.hpp"

namespace korvale::handlers {

confirmation_match::LogContacts cached_log_contacts(session::Session& session, store::Store& store) {
    return [&session, &store] {
        const auto cache = contact_cache::cached_contacts(session.slot<contact_cache::ContactCacheSlot>(), store);
        return confirmation_match::collect_matching_contacts(*cache->contacts);
    };
}

}  // namespace korvale::handlers

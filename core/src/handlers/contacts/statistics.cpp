#include "handlers/contacts/statistics.hpp"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "contact_cache/contact_cache.hpp"
#include "contact_cache/marks.hpp"
#include "logbooks/view_queries.hpp"
#include "store/presets.hpp"

namespace korvale::handlers {

statistics::LogStatistics handle_statistics(session::Session& session, store::Store& store,
                                            const model::LogFilter& filter, const Clock& clock) {
    const auto cache = cached_contacts(session.slot<contact_cache::ContactCacheSlot>(), store);
    const model::ConfirmationLabels& labels = confirmation_labels(*cache);
    // The new-ones index is built (once per cache) only for a filter that
    // asks for new ones; without that criterion nothing reads it.
    static const std::map<Uuid, std::vector<std::string>> kNoNewOnes;
    const std::shared_ptr<const contact_cache::MarkIndex> marks = filter.only_new ? mark_index_of(*cache) : nullptr;
    const Date today = date_of(clock.now());
    const model::Operating operating = store::load_operating(store.connection);
    return statistics::statistics(*cache->contacts, filter, marks ? marks->marks : kNoNewOnes, labels,
                                  operating.my_gridsquare, today);
}

}  // namespace korvale::handlers

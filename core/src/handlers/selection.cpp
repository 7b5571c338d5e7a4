/*
 * Resolves a choice of contacts to the matching views of the session's cache, either by looking up
 * the given ids or by running the list filter over the live contacts.
 */
#include "handlers/selection.hpp"

#include <variant>

#include "base/error.hpp"
#include "contact_cache/marks.hpp"
#include "handlers/messages.hpp"
#include "model/log_filter.hpp"
#include "model/view.hpp"
#include "session/session.hpp"

namespace korvale::handlers {

std::vector<contact_cache::SharedView> resolve_selection(session::Session& session, store::Store& store,
                                                         const requests::ContactSelection& selection) {
    const auto cache = cached_contacts(session.slot<contact_cache::ContactCacheSlot>(), store);
    const std::vector<contact_cache::SharedView>& views = *cache->contacts;
    if (const auto* chosen = std::get_if<requests::SelectedIds>(&selection.value)) {
        // An empty id list is an error, while a filter that matches nothing returns an empty
        // result.
        if (chosen->ids.empty()) throw Error(messages::no_contacts_selected());
        model::UuidSet wanted(chosen->ids.size());
        wanted.insert(chosen->ids.begin(), chosen->ids.end());
        return model::views_with_ids(views, wanted);
    }
    // Marks and labels serve the filter alone, so a choice by ids returns before they are fetched.
    const auto& new_ones = mark_index_of(*cache)->marks;
    const model::ConfirmationLabels& labels = confirmation_labels(*cache);
    const model::LogFilterMatcher matcher(std::get<requests::SelectedByFilter>(selection.value).filter);
    std::vector<contact_cache::SharedView> out;
    // Live is tested beside the filter, which keeps trashed and conflicting contacts out whatever
    // the filter says.
    for (const contact_cache::SharedView& view : views)
        if (model::is_live(*view) && matcher.contact_matches(*view, new_ones, labels)) out.push_back(view);
    return out;
}

}  // namespace korvale::handlers

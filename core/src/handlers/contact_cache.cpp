#include "handlers/contact_cache.hpp"

#include <limits>

#include "handlers/session.hpp"
#include "logbooks/view_queries.hpp"

namespace korvale::handlers {

namespace {

std::shared_ptr<const ContactCache> full_load(store::Store& store) {
    auto changes = logbooks::changed_qso_views(store, std::numeric_limits<std::int64_t>::min());
    auto contacts = std::make_shared<std::vector<SharedView>>();
    auto index = std::make_shared<std::unordered_map<Uuid, std::size_t, model::UuidHash>>();
    contacts->reserve(changes.views.size());
    index->reserve(changes.views.size());
    for (auto& view : changes.views) {
        index->emplace(view.id, contacts->size());
        contacts->push_back(std::make_shared<const model::QsoView>(std::move(view)));
    }
    return std::make_shared<const ContactCache>(ContactCache{std::move(contacts), std::move(index),
                                                              changes.version, changes.cursor});
}

}  // namespace

std::shared_ptr<const ContactCache> ContactCacheSlot::current() const {
    std::lock_guard lock(mutex_);
    return cache_;
}

void ContactCacheSlot::publish(std::shared_ptr<const ContactCache> cache) {
    std::lock_guard lock(mutex_);
    cache_ = std::move(cache);
}

std::shared_ptr<const ContactCache> cached_contacts(Session& session, store::Store& store) {
    ContactCacheSlot& slot = session.contact_cache();
    if (auto current = slot.current()) {
        auto changes = logbooks::changed_qso_views(store, current->changed);
        if (changes.version && changes.version == current->views_version) {
            if (changes.views.empty()) return current;
            auto contacts = std::make_shared<std::vector<SharedView>>(*current->contacts);
            auto index = std::make_shared<std::unordered_map<Uuid, std::size_t, model::UuidHash>>(*current->index);
            for (auto& view : changes.views) {
                auto shared = std::make_shared<const model::QsoView>(std::move(view));
                auto [at, inserted] = index->try_emplace(shared->id, contacts->size());
                if (inserted) {
                    contacts->push_back(std::move(shared));
                } else {
                    (*contacts)[at->second] = std::move(shared);
                }
            }
            auto fresh = std::make_shared<const ContactCache>(
                ContactCache{std::move(contacts), std::move(index), current->views_version, changes.cursor});
            slot.publish(fresh);
            return fresh;
        }
    }
    auto loaded = full_load(store);
    if (loaded->views_version) slot.publish(loaded);
    return loaded;
}

}  // namespace korvale::handlers

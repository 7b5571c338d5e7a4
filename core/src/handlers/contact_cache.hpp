#pragma once
// The current view of every contact of one logbook, shared and immutable
// once published, refreshed from the store's change marks so that an
// unchanged log costs one small query per request.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/ids.hpp"
#include "model/view.hpp"
#include "store/store.hpp"

namespace korvale::handlers {

class Session;

using SharedView = std::shared_ptr<const model::QsoView>;

struct ContactCache {
    // Every view, live, in the trash or in conflict, in the order read;
    // unchanged views are shared with the cache this one was refreshed from.
    std::shared_ptr<const std::vector<SharedView>> contacts;
    std::shared_ptr<const std::unordered_map<Uuid, std::size_t, model::UuidHash>> index;
    std::optional<Uuid> views_version;
    std::int64_t changed = 0;
};

// The session's cache brought up to date through the caller's store (one
// handle per thread). A cache read without a views_version is handed to
// this caller only.
std::shared_ptr<const ContactCache> cached_contacts(Session& session, store::Store& store);

// The slot the session keeps its cache in.
class ContactCacheSlot {
public:
    std::shared_ptr<const ContactCache> current() const;
    void publish(std::shared_ptr<const ContactCache> cache);

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const ContactCache> cache_;
};

}  // namespace korvale::handlers

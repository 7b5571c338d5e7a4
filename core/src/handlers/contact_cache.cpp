/*
 * Keeps a logbook's contact views in one record that readers share and that stays as it is once
 * published. cached_contacts first lets refreshed_contacts merge the views changed since the
 * record's cursor into a copy, and reads the whole log when that returns null. Contacts, texts and
 * the id index go by the same positions, so code that adds a view must add it to all three. The
 * slot's mutex covers only the handing over of the pointer.
 */
#include "handlers/contact_cache.hpp"

#include <limits>

#include "handlers/marks.hpp"
#include "handlers/session.hpp"
#include "logbooks/view_queries.hpp"
#include "model/log_filter.hpp"

namespace korvale::handlers {

namespace {

using ViewIndex = std::unordered_map<Uuid, std::size_t, model::UuidHash>;
using ViewTexts = std::vector<std::shared_ptr<const ViewText>>;

std::shared_ptr<const ViewText> text_of(const model::QsoView& view) {
    const model::Qso* qso = model::current_qso(view);
    if (qso == nullptr) return nullptr;
    std::string searched = model::searched_text(*qso);
    searched.shrink_to_fit();  // built by appending: kept for the log's life, so without the slack
    return std::make_shared<const ViewText>(ViewText{std::move(searched)});
}

// Null texts, from views without a current contact, are pushed too: leaving one out would shift
// the later texts off their contacts.
std::shared_ptr<ViewTexts> texts_of(const std::vector<SharedView>& contacts) {
    auto texts = std::make_shared<ViewTexts>();
    texts->reserve(contacts.size());
    for (const SharedView& view : contacts) texts->push_back(text_of(*view));
    return texts;
}

std::shared_ptr<const ContactCache> full_load(store::Store& store) {
    auto changes = logbooks::changed_qso_views(store, std::numeric_limits<std::int64_t>::min());
    auto contacts = std::make_shared<std::vector<SharedView>>();
    auto index = std::make_shared<ViewIndex>();
    contacts->reserve(changes.views.size());
    index->reserve(changes.views.size());
    for (auto& view : changes.views) {
        index->emplace(view.id, contacts->size());
        contacts->push_back(std::make_shared<const model::QsoView>(std::move(view)));
    }
    auto texts = texts_of(*contacts);
    return std::make_shared<const ContactCache>(ContactCache{std::move(contacts), std::move(index), changes.version,
                                                              changes.cursor, std::move(texts)});
}

// The current record with the changed views put in: unchanged views, their
// texts and, while no view is added, the id index are shared with it. Its
// marks index carries over when no change touches what the index reads.
std::shared_ptr<const ContactCache> refreshed(const ContactCache& current, std::vector<model::QsoView> changed,
                                              std::int64_t cursor) {
    // Copies the pointers, not the views, so readers of the current record keep theirs untouched.
    auto contacts = std::make_shared<std::vector<SharedView>>(*current.contacts);
    auto texts = current.texts && current.texts->size() == contacts->size()
                     ? std::make_shared<ViewTexts>(*current.texts)
                     : texts_of(*contacts);
    std::shared_ptr<const ViewIndex> index = current.index;
    std::shared_ptr<ViewIndex> grown;  // the index copied once a view is added
    bool marks_hold = true;
    for (auto& view : changed) {
        auto shared = std::make_shared<const model::QsoView>(std::move(view));
        // Looks in the grown index once there is one, so a view added earlier in this batch is
        // found and replaced, not added twice. With three contacts, a changed one at place 1 keeps
        // that place and a new one gets place 3.
        const ViewIndex& ids = grown ? *grown : *index;
        if (const auto at = ids.find(shared->id); at != ids.end()) {
            // Compared while the old view is still in place, since the end of this branch moves
            // the new one over it.
            marks_hold = marks_hold && same_mark_inputs(*(*contacts)[at->second], *shared);
            (*texts)[at->second] = text_of(*shared);
            (*contacts)[at->second] = std::move(shared);
            continue;
        }
        if (!grown) {
            grown = std::make_shared<ViewIndex>(*index);
            index = grown;
        }
        marks_hold = false;
        grown->emplace(shared->id, contacts->size());
        texts->push_back(text_of(*shared));
        contacts->push_back(std::move(shared));
    }
    ContactCache fresh{std::move(contacts), std::move(index), current.views_version, cursor, std::move(texts)};
    if (marks_hold && current.marks)
        if (auto marks = current.marks->peek()) fresh.marks = std::make_shared<MarkIndexCell>(std::move(marks));
    return std::make_shared<const ContactCache>(std::move(fresh));
}

}  // namespace

// Live, trash and conflict, in that order. A deleted view in conflict counts as conflict only, so
// the three add up to the number of views.
std::array<std::int64_t, 3> view_state_counts(const ContactCache& cache) {
    std::array<std::int64_t, 3> counts{};
    for (const SharedView& v : *cache.contacts) ++counts[v->conflict ? 2 : v->deleted ? 1 : 0];
    return counts;
}

// The caller gets its own reference, which keeps the record alive when a later publish replaces
// it.
std::shared_ptr<const ContactCache> ContactCacheSlot::current() const {
    std::lock_guard lock(mutex_);
    return cache_;
}

void ContactCacheSlot::publish(std::shared_ptr<const ContactCache> cache) {
    std::lock_guard lock(mutex_);
    cache_ = std::move(cache);
}

std::shared_ptr<const ContactCache> refreshed_contacts(Session& session, store::Store& store) {
    ContactCacheSlot& slot = session.contact_cache();
    const auto current = slot.current();
    if (!current || !current->contacts || !current->index) return nullptr;
    auto changes = logbooks::changed_qso_views(store, current->changed);
    // Changes are merged only into a record of the same views_version; a missing one counts as a
    // mismatch and leads to a full read.
    if (!changes.version || changes.version != current->views_version) return nullptr;
    if (changes.views.empty()) return current;
    auto fresh = refreshed(*current, std::move(changes.views), changes.cursor);
    slot.publish(fresh);
    return fresh;
}

std::shared_ptr<const ContactCache> cached_contacts(Session& session, store::Store& store) {
    if (auto current = refreshed_contacts(session, store)) return current;
    auto loaded = full_load(store);
    // A record without a views_version would be refused by the next refresh, so keeping it would
    // gain nothing.
    if (loaded->views_version) session.contact_cache().publish(loaded);
    return loaded;
}

}  // namespace korvale::handlers

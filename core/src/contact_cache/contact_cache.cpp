#include "contact_cache/contact_cache.hpp"

#include <algorithm>
#include <charconv>
#include <functional>
#include <future>
#include <iostream>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "base/error.hpp"
#include "base/memory.hpp"
#include "base/text.hpp"
#include "base/threads.hpp"
#include "confirmation_match/labels.hpp"
#include "contact_cache/marks.hpp"
#include "contact_cache/row_columns.hpp"
#include "cty/callsign_country.hpp"
#include "logbooks/view_queries.hpp"
#include "model/callsign.hpp"
#include "model/log_filter.hpp"
#include "model/map_stations.hpp"
#include "projection/feed.hpp"
#include "store/meta_keys.hpp"
#include "store/page_cache.hpp"
#include "store/parallel.hpp"
#include "store/rows.hpp"
#include "store/schema.hpp"

namespace korvale::contact_cache {

namespace {

using ViewIndex = FlatMap<Uuid, std::size_t>;
using IndexEntries = std::vector<std::pair<Uuid, std::size_t>>;

// The index with the entries put in, built in one ordered pass; of two
// entries for one id the first (the index's, else the earlier position)
// stays.
std::shared_ptr<ViewIndex> index_with(const ViewIndex& index, IndexEntries entries) {
    std::sort(entries.begin(), entries.end());
    auto out = std::make_shared<ViewIndex>();
    out->reserve(index.size() + entries.size());
    auto from = index.begin();
    for (auto& entry : entries) {
        for (; from != index.end() && from->first <= entry.first; ++from) out->emplace(from->first, from->second);
        out->emplace(entry.first, entry.second);
    }
    for (; from != index.end(); ++from) out->emplace(from->first, from->second);
    return out;
}
// The view's texts, `labels` being the record's confirmation labels.
std::shared_ptr<const ViewText> text_of(const model::QsoView& view, const model::ConfirmationLabels& labels) {
    const model::Qso* qso = model::current_qso(view);
    if (qso == nullptr) return nullptr;
    std::string searched = model::searched_text(*qso);
    searched.shrink_to_fit();  // built by appending: kept for the log's life, so without the slack
    const auto labelled = labels.find(view.id);
    const std::span<const std::string> own =
        labelled == labels.end() ? std::span<const std::string>{} : std::span<const std::string>(labelled->second);
    return std::make_shared<const ViewText>(ViewText{
        std::move(searched), counted_entity(*qso), model::base_callsign(qso->call), confirmed_through_any(*qso, own)});
}

std::shared_ptr<ViewTexts> make_texts(const std::vector<SharedView>& contacts,
                                      const model::ConfirmationLabels& labels) {
    return std::make_shared<ViewTexts>(store::parallel_chunks<SharedView, std::shared_ptr<const ViewText>>(
        contacts, [&](const SharedView& view) { return text_of(*view, labels); }, nullptr, store::Parallelism{}));
}

// The labels of one view: "QRZ" while it has a current contact and QRZ
// confirmed it, then "Plik" while a QSL file confirms it. The id is asked
// for first: a whole read labels every view in turn, each view's contact
// lies far from its id in memory, and few views have a QRZ confirmation.
void label(model::ConfirmationLabels& labels, const model::QsoView& view, const model::UuidSet& qrz_received,
           const QslFileState& files) {
    if (qrz_received.contains(view.id) && model::current_qso(view) != nullptr)
        labels[view.id].push_back(std::string(model::kQrzSource));
    if (files.proofs.confirmed.contains(view.id)) confirmation_match::add_qsl_file_label(labels[view.id]);
}

// The labels of one view read afresh, put in place of what it had.
void relabel(model::ConfirmationLabels& labels, const model::QsoView& view, const model::UuidSet& qrz_received,
             const QslFileState& files) {
    labels.erase(view.id);
    label(labels, view, qrz_received, files);
}

std::shared_ptr<const QslFileState> read_qsl_files(store::Store& store) {
    // The stamp first: a proof stored while these are read moves it, so
    // the next refresh reads them again.
    auto stamp = confirmation_match::qsl_file_stamp(store.connection);
    return std::make_shared<const QslFileState>(
        QslFileState{std::move(stamp), confirmation_match::qsl_file_confirmations(store)});
}

// The start of the current contact at the position; empty for none.
std::string_view start_at(const ContactCache& cache, std::size_t at) noexcept {
    const model::Qso* qso = model::current_qso(*(*cache.contacts)[at]);
    return qso ? std::string_view(qso->start_utc) : std::string_view();
}

// Whether the contact at a comes before the one at b newest first: the
// later start, equal starts in position order.
bool newer_at(const ContactCache& cache, std::size_t a, std::size_t b) noexcept {
    if (const int c = start_at(cache, a).compare(start_at(cache, b)); c != 0) return c > 0;
    return a < b;
}

// The positions newest first, by keys made once so that the sort does not
// reach into each contact's text at every comparison; starts alike in
// their first bytes are left to the text.
template <class Position>
void sort_newest_first(const ContactCache& cache, std::vector<Position>& positions) {
    struct Keyed {
        model::StartKey key;
        Position at;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(positions.size());
    for (const Position at : positions) keyed.push_back({model::start_sort_key(start_at(cache, at)), at});
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        if (a.key != b.key) return a.key > b.key;
        return newer_at(cache, a.at, b.at);
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) positions[i] = keyed[i].at;
}

// `columns`, when made for this record, give the starts' first bytes
// without reaching into each contact.
std::shared_ptr<const ContextIndex> context_index_of(const ContactCache& cache, const RowColumns* columns) {
    const auto made = texts_of(cache);
    if (!made) throw Error("the contact texts are not those of the record's contacts");
    const ViewTexts& texts = *made;
    if (columns && (columns->contacts != cache.contacts || columns->rows.size() != texts.size())) columns = nullptr;
    const auto key_at = [&](std::uint32_t at) {
        return model::start_sort_key(columns ? columns->rows[at].start.kept() : start_at(cache, at));
    };
    auto index = std::make_shared<ContextIndex>();
    // Each position under its station's number, then all of them sorted
    // once by station and newest first: every station's list is then one
    // stretch, taken into the index at its size, where lists grown one
    // position at a time and sorted one by one cost an allocation each
    // step.
    struct Placed {
        std::uint32_t station;
        model::StartKey key;
        std::uint32_t at;
    };
    std::vector<Placed> placed;
    placed.reserve(texts.size());
    std::vector<std::string_view> stations;
    {
        std::unordered_map<std::string_view, std::uint32_t> numbers;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (!texts[i]) continue;
            const auto at = static_cast<std::uint32_t>(i);
            const std::string_view base = texts[i]->base;
            const auto [it, added] = numbers.try_emplace(base, static_cast<std::uint32_t>(stations.size()));
            if (added) stations.push_back(base);
            placed.push_back({it->second, key_at(at), at});
            index->by_entity[texts[i]->entity].push_back(at);
        }
    }
    // The context of a call lists the station's contacts newest first.
    std::sort(placed.begin(), placed.end(), [&](const Placed& a, const Placed& b) {
        if (a.station != b.station) return a.station < b.station;
        if (a.key != b.key) return a.key > b.key;
        return newer_at(cache, a.at, b.at);
    });
    index->by_base.reserve(stations.size());
    for (std::size_t from = 0; from < placed.size();) {
        std::size_t to = from + 1;
        while (to < placed.size() && placed[to].station == placed[from].station) ++to;
        std::vector<std::uint32_t>& positions = index->by_base[std::string(stations[placed[from].station])];
        positions.reserve(to - from);
        for (std::size_t k = from; k < to; ++k) positions.push_back(placed[k].at);
        from = to;
    }
    return index;
}

// Past this many positions changed since the context index was built, a
// new build costs less than reading them on every lookup.
constexpr std::size_t kMaxContextChanges = 2048;

// The positions the index lists under the key, less the changed ones, with
// the changed ones whose texts now give the key put in among them by
// `place` (the list, how many of it came from the index).
template <class Map, class Key, class KeyOf, class Place>
std::vector<std::size_t> indexed_positions(const ContactCache& cache, const ContextIndexCell::Lookup& lookup,
                                           const Map& map, const Key& key, KeyOf&& key_of, Place&& place) {
    std::vector<std::size_t> out;
    static const std::vector<std::uint32_t> none;
    const std::vector<std::uint32_t>& changes = lookup.changes ? *lookup.changes : none;
    const auto texts = changes.empty() ? nullptr : texts_of(cache);
    if (const auto it = map.find(key); it != map.end())
        for (const std::uint32_t at : it->second)
            if (!std::binary_search(changes.begin(), changes.end(), at)) out.push_back(at);
    const auto kept = out.size();
    for (const std::uint32_t at : changes)
        if (const ViewText* text = text_at(texts.get(), at); text && key_of(*text) == key) out.push_back(at);
    place(out, kept);
    return out;
}

// The same by reading every contact's texts, made now if need be (made on
// the cores, they cost less than working out the keys of every contact
// here), or the contacts themselves for a record without texts.
template <class KeyOf, class Key>
std::vector<std::size_t> scanned_positions(const ContactCache& cache, const Key& key, KeyOf&& key_of) {
    std::vector<std::size_t> out;
    const auto texts = texts_of(cache);
    for (std::size_t i = 0; i < cache.contacts->size(); ++i) {
        const ViewText* kept = text_at(texts.get(), i);
        if (kept != nullptr) {
            if (key_of(*kept) == key) out.push_back(i);
        } else if (const model::Qso* qso = model::current_qso(*(*cache.contacts)[i])) {
            if (key_of(ViewText{{}, counted_entity(*qso), model::base_callsign(qso->call)}) == key) out.push_back(i);
        }
    }
    return out;
}

// The record's context index, built now if need be; none for a record
// without texts or without a cell, or while it is being built for a
// reader that does not wait.
std::optional<ContextIndexCell::Lookup> context_lookup(const ContactCache& cache,
                                                       WhileBuilding meanwhile = WhileBuilding::wait,
                                                       const RowColumns* columns = nullptr) {
    if (!cache.context || !cache.texts) return std::nullopt;
    const auto build = [&] { return context_index_of(cache, columns); };
    if (meanwhile == WhileBuilding::read_without) return cache.context->get_unless_claimed(build);
    return cache.context->get(build);
}

// The cell of a record refreshed from `current` at the touched positions.
std::shared_ptr<ContextIndexCell> carried_context(const ContactCache& current, std::vector<std::uint32_t> touched) {
    if (!current.context || !current.texts) return std::make_shared<ContextIndexCell>();
    ContextIndexCell::Lookup lookup = current.context->built();
    if (!lookup.index) return std::make_shared<ContextIndexCell>();
    if (lookup.changes) touched.insert(touched.end(), lookup.changes->begin(), lookup.changes->end());
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    if (touched.size() > kMaxContextChanges) return std::make_shared<ContextIndexCell>();
    lookup.changes = std::make_shared<const std::vector<std::uint32_t>>(std::move(touched));
    return std::make_shared<ContextIndexCell>(std::move(lookup));
}

std::shared_ptr<const ContactCache> full_load(store::Store& store, ContactCacheSlot& slot) {
    model::UuidSet qrz_received;
    projection::CurrentRecords spent;
    std::optional<projection::ViewDigests> digests;
    auto changes = [&] {
        const store::SmallPageCache small(store.connection);
        return logbooks::all_qso_views(store, &qrz_received, &spent, {}, &digests);
    }();
    // Freed while the record is put together rather than after it: alive
    // beside its indexes and texts, they would make the read's peak.
    slot.drop(std::move(spent));
    auto contacts = std::make_shared<std::vector<SharedView>>();
    IndexEntries positions;
    auto labels = std::make_shared<model::ConfirmationLabels>();
    // Read after the views: a contact changed since is among the next
    // refresh's changes, which reads these again when a proof names it.
    auto files = read_qsl_files(store);
    // The views stay where they were read, each shared through the one
    // list that holds them: a copy of each moved into its own allocation
    // was most of this walk, and touched every view again. A view changed
    // later is replaced in the record by one of its own; its old copy
    // stays in the list while any record still shares the list.
    const auto read = std::make_shared<const std::vector<model::QsoView>>(std::move(changes.views));
    contacts->reserve(read->size());
    positions.reserve(read->size());
    for (const model::QsoView& view : *read) {
        // Each id comes once, so there is nothing to take back.
        label(*labels, view, qrz_received, *files);
        positions.emplace_back(view.id, contacts->size());
        contacts->push_back(SharedView(read, &view));
    }
    // Only now that every contact is read: the reading had both cores.
    auto marks = std::make_shared<MarkIndexCell>();
    slot.prepare_marks(marks, contacts);
    auto index = index_with({}, std::move(positions));
    ContactCache loaded{std::move(contacts), std::move(index), changes.version, changes.cursor,
                        std::make_shared<TextsCell>()};
    loaded.marks = std::move(marks);
    loaded.labels = std::move(labels);
    loaded.qsl_files = std::move(files);
    if (!changes.damaged.empty())
        loaded.damaged = std::make_shared<const std::vector<std::string>>(std::move(changes.damaged));
    if (digests) loaded.views_digest = std::make_shared<ViewsDigestCell>(std::move(*digests));
    loaded.read_list = read;
    return std::make_shared<const ContactCache>(std::move(loaded));
}

// Past this many changes since an index was built, building a new one
// costs about as much as extending it.
constexpr std::size_t kMaxMarkChanges = 4096;

// A whole read's list of fewer views is kept whole however many are
// replaced: its old copies weigh less than copying the rest out.
constexpr std::size_t kReadListKeptWhole = 4096;

// The current record with the changed views put in: unchanged views, their
// texts and, while no view is added, the id index are shared with it. Its
// marks cell starts from the current record's index, or from where that
// one was to start, with these changes added.
// The damaged ids of the current record without those read sound again,
// with the ones found damaged now.
std::shared_ptr<const std::vector<std::string>> still_damaged(const ContactCache& current,
                                                              const std::vector<model::QsoView>& changed,
                                                              std::vector<std::string> found) {
    if ((!current.damaged || current.damaged->empty()) && found.empty()) return nullptr;
    std::vector<std::string> out;
    if (current.damaged) {
        std::unordered_set<std::string> sound;
        for (const model::QsoView& view : changed) sound.insert(view.id.to_string());
        for (const std::string& id : *current.damaged)
            if (!sound.contains(id) && std::find(found.begin(), found.end(), id) == found.end()) out.push_back(id);
    }
    out.insert(out.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    if (out.empty()) return nullptr;
    return std::make_shared<const std::vector<std::string>>(std::move(out));
}

std::shared_ptr<const ContactCache> refreshed(const ContactCache& current, std::vector<model::QsoView> changed,
                                              std::int64_t cursor, const model::UuidSet& qrz_received,
                                              std::vector<std::string> damaged,
                                              std::shared_ptr<const QslFileState> files) {
    auto still = still_damaged(current, changed, std::move(damaged));
    auto labels = std::make_shared<model::ConfirmationLabels>(confirmation_labels(current));
    auto contacts = std::make_shared<std::vector<SharedView>>(*current.contacts);
    // Texts made for the current record are carried over, the changed ones
    // made again; else they are made when first needed.
    const auto made = texts_if_made(current);
    auto texts = made ? std::make_shared<ViewTexts>(*made) : nullptr;
    std::shared_ptr<const ViewIndex> index = current.index;
    // Views added since: put in the index once all are known.
    std::unordered_map<Uuid, std::size_t, model::UuidHash> added;
    MarkIndexCell::Start marks = current.marks ? current.marks->start() : MarkIndexCell::Start{};
    std::unordered_set<std::size_t> noted;  // positions in marks.changes: their first form counts
    std::vector<std::uint32_t> touched;     // positions changed or added in this refresh
    if (marks.base)
        for (const MarkChange& c : marks.changes) noted.insert(c.position);
    auto read_list = current.read_list;
    std::size_t replaced = current.read_list_replaced;
    const auto in_read_list = [&](const SharedView& v) {
        const std::less<const model::QsoView*> before;
        return read_list && !before(v.get(), read_list->data()) &&
               before(v.get(), read_list->data() + read_list->size());
    };
    for (auto& view : changed) {
        relabel(*labels, view, qrz_received, *files);
        auto shared = std::make_shared<const model::QsoView>(std::move(view));
        std::optional<std::size_t> at;
        if (const auto known = index->find(shared->id); known != index->end()) at = known->second;
        if (const auto again = added.find(shared->id); again != added.end()) at = again->second;
        if (at) {
            touched.push_back(static_cast<std::uint32_t>(*at));
            if (marks.base && noted.insert(*at).second) marks.changes.push_back({*at, (*contacts)[*at]});
            if (texts) (*texts)[*at] = text_of(*shared, *labels);
            if (in_read_list((*contacts)[*at])) ++replaced;
            (*contacts)[*at] = std::move(shared);
            continue;
        }
        if (marks.base) marks.changes.push_back({contacts->size(), nullptr});
        touched.push_back(static_cast<std::uint32_t>(contacts->size()));
        added.emplace(shared->id, contacts->size());
        if (texts) texts->push_back(text_of(*shared, *labels));
        contacts->push_back(std::move(shared));
    }
    if (!added.empty()) index = index_with(*index, IndexEntries(added.begin(), added.end()));
    if (marks.changes.size() > kMaxMarkChanges) marks = {};
    // Once more than a quarter of a large list is copies that this record no
    // longer reads, the views it still reads there move to allocations of
    // their own, and the list with every old copy in it goes once the older
    // records do. Kept, a log refreshed in large parts would hold two forms
    // of those views for as long as it is open.
    if (read_list && read_list->size() >= kReadListKeptWhole && 4 * replaced > read_list->size()) {
        const auto own = [&](SharedView& v) {
            if (in_read_list(v)) v = std::make_shared<const model::QsoView>(*v);
        };
        for (SharedView& v : *contacts) own(v);
        for (MarkChange& c : marks.changes) own(c.before);
        read_list = nullptr;
        replaced = 0;
    }
    auto context = carried_context(current, std::move(touched));
    ContactCache fresh{std::move(contacts), std::move(index), current.views_version, cursor,
                       std::make_shared<TextsCell>(std::move(texts))};
    fresh.marks = std::make_shared<MarkIndexCell>(std::move(marks));
    fresh.labels = std::move(labels);
    fresh.qsl_files = std::move(files);
    fresh.context = std::move(context);
    fresh.columns = std::make_shared<RowColumnsCell>(current.columns ? current.columns->start() : nullptr);
    fresh.damaged = std::move(still);
    fresh.read_list = std::move(read_list);
    fresh.read_list_replaced = replaced;
    return std::make_shared<const ContactCache>(std::move(fresh));
}

}  // namespace

std::uint32_t counted_entity(const model::Qso& qso) {
    if (const auto it = qso.fields.find("DXCC"); it != qso.fields.end()) {
        const std::string_view code = text::trim(it->second);
        if (!code.empty()) {
            std::uint32_t value = 0;
            const auto [end, ec] = std::from_chars(code.data(), code.data() + code.size(), value);
            return ec == std::errc{} && end == code.data() + code.size() ? value : 0;
        }
    }
    const auto country = cty::cty_entity_for_call(qso.call);
    return country ? static_cast<std::uint32_t>(country->dxcc) : 0;
}

bool confirmed_through_any(const model::Qso& qso, std::span<const std::string> labels) {
    return std::ranges::any_of(model::kAllChannels,
                               [&](model::Channel c) { return model::qsl_field_received(c, qso, labels); });
}

const model::ConfirmationLabels& confirmation_labels(const ContactCache& cache) noexcept {
    static const model::ConfirmationLabels none;
    return cache.labels ? *cache.labels : none;
}

namespace {

// Texts made for other contacts than the record's are none of its own.
std::shared_ptr<const ViewTexts> own_texts(const ContactCache& cache, std::shared_ptr<const ViewTexts> texts) {
    return texts && texts->size() == cache.contacts->size() ? texts : nullptr;
}

}  // namespace

std::shared_ptr<const ViewTexts> texts_of(const ContactCache& cache) {
    if (!cache.texts) return nullptr;
    return own_texts(cache, cache.texts->get([&] { return make_texts(*cache.contacts, confirmation_labels(cache)); }));
}

std::shared_ptr<const ViewTexts> texts_if_made(const ContactCache& cache) {
    return cache.texts ? own_texts(cache, cache.texts->made()) : nullptr;
}

std::optional<Sha256> ViewsDigestCell::get() {
    std::lock_guard lock(mutex_);
    if (rows_) {
        part_ = rows_->hashed();
        rows_.reset();
    }
    if (!part_) return std::nullopt;
    return part_->copy();
}

std::string log_digest_of(store::Store& store, const ContactCache& cache) {
    std::optional<store::Transaction> snapshot;
    if (!store.connection.in_transaction()) snapshot.emplace(store.connection, store::Transaction::Kind::deferred);
    std::optional<Sha256> part;
    if (cache.views_digest && holds_state_of(store.connection, cache)) part = cache.views_digest->get();
    std::string digest =
        part ? projection::log_digest(store.connection, std::move(*part)) : projection::log_digest(store.connection);
    if (snapshot) snapshot->commit();
    return digest;
}

std::vector<std::size_t> positions_of_base(const ContactCache& cache, std::string_view base, WhileBuilding meanwhile) {
    const auto key_of = [](const ViewText& t) -> std::string_view { return t.base; };
    const auto lookup = context_lookup(cache, meanwhile);
    if (!lookup) {
        std::vector<std::size_t> out = scanned_positions(cache, base, key_of);
        sort_newest_first(cache, out);
        return out;
    }
    // The few changed ones each go to their place among the listed ones,
    // which are newest first already.
    const auto place = [&](std::vector<std::size_t>& out, std::size_t kept) {
        for (std::size_t k = kept; k < out.size(); ++k) {
            const std::size_t at = out[k];
            const auto end = out.begin() + static_cast<std::ptrdiff_t>(k);
            const auto to = std::upper_bound(out.begin(), end, at,
                                             [&](std::size_t a, std::size_t b) { return newer_at(cache, a, b); });
            std::rotate(to, end, end + 1);
        }
    };
    // The map is keyed by owned texts; one lookup text per request.
    return indexed_positions(cache, *lookup, lookup->index->by_base, std::string(base), key_of, place);
}

std::vector<std::size_t> positions_of_entity(const ContactCache& cache, std::uint32_t entity, WhileBuilding meanwhile) {
    const auto key_of = [](const ViewText& t) { return t.entity; };
    const auto lookup = context_lookup(cache, meanwhile);
    if (!lookup) return scanned_positions(cache, entity, key_of);
    const auto merge = [](std::vector<std::size_t>& out, std::size_t kept) {
        std::inplace_merge(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(kept), out.end());
    };
    return indexed_positions(cache, *lookup, lookup->index->by_entity, entity, key_of, merge);
}

ContactCacheSlot::~ContactCacheSlot() {
    join_loader();  // first: the loader starts the other threads
    std::lock_guard lock(indexer_mutex_);
    if (dropper_.joinable()) dropper_.join();
    if (marker_.joinable()) marker_.join();
    if (indexer_.joinable()) indexer_.join();
}

void ContactCacheSlot::prepare_indexes(std::shared_ptr<const ContactCache> cache) {
    if (cache->context) cache->context->claim();
    if (cache->columns) cache->columns->claim();
    std::lock_guard lock(indexer_mutex_);
    // The build of an earlier record is long done by the time another
    // whole log has been read; one thread of each kind at a time is kept.
    if (indexer_.joinable()) indexer_.join();
    indexer_ = spawn_named("korvale-index", [cache = std::move(cache)] {
        yield_cores_to_requests();
        // The log table's first page waits for the row columns and the
        // new-marks index (in the making since the contacts were read); the
        // texts and the context index made from them come after them, and a
        // context asked for before then reads the record without it, or
        // builds it itself.
        const auto columns = row_columns_of(*cache);
        mark_index_of(*cache);
        if (cache->views_digest) cache->views_digest->get();
        context_lookup(*cache, WhileBuilding::wait, columns.get());
    });
}

void ContactCacheSlot::drop_held(std::shared_ptr<void> held) {
    std::lock_guard lock(indexer_mutex_);
    if (dropper_.joinable()) dropper_.join();
    dropper_ = spawn_named("korvale-drop", [held = std::move(held)]() mutable {
        held.reset();
        // The freed pages go back now: the indexes that follow allocate on
        // threads of their own, whose heaps would not reuse them, and the
        // process's peak would hold both.
        give_back_free_memory();
    });
}

void ContactCacheSlot::prepare_marks(std::shared_ptr<MarkIndexCell> cell,
                                     std::shared_ptr<const std::vector<SharedView>> contacts) {
    std::lock_guard lock(indexer_mutex_);
    if (marker_.joinable()) marker_.join();
    marker_ = spawn_named("korvale-marks", [cell = std::move(cell), contacts = std::move(contacts)] {
        yield_cores_to_requests();
        cell->get(
            [&](const MarkIndexCell::Start&) { return std::make_shared<const MarkIndex>(band_mark_table(*contacts)); });
    });
}

std::array<std::int64_t, 3> view_state_counts(const ContactCache& cache) {
    std::array<std::int64_t, 3> counts{};
    for (const SharedView& v : *cache.contacts) ++counts[v->conflict ? 2 : v->deleted ? 1 : 0];
    return counts;
}

std::shared_ptr<const ContactCache> ContactCacheSlot::current() const {
    std::lock_guard lock(mutex_);
    return cache_;
}

void ContactCacheSlot::publish(std::shared_ptr<const ContactCache> cache) {
    std::lock_guard lock(mutex_);
    read_left_none_ = false;
    cache_ = std::move(cache);
}

bool holds_state_of(store::Connection& connection, const ContactCache& cache) {
    if (store::load_meta<Uuid>(connection, store::meta_key::views_version) != cache.views_version) return false;
    // An empty table has no stamp: it holds the empty record's state.
    store::Statement last(connection, "SELECT coalesce(max(changed), ?) FROM views");
    last.bind(1, cache.changed);
    return last.step() && last.integer(0) == cache.changed;
}

model::LogViews cached_log_views(ContactCacheSlot& slot, store::Store& store) {
    return [&slot, &store] { return cached_contacts(slot, store)->contacts; };
}

namespace {

// Below this many changed views a refresh is always cheaper than reading
// the log whole.
constexpr std::int64_t kMinWholeReadChanges = 4096;

// Whether more views changed since `current` was read than a refresh can
// take in for less than a whole read: one that takes in most of the log
// (an import into a small one) decodes them and reads every confirmation
// record on one connection, then builds the texts and, on the first
// request, every index on one thread, where the whole read spreads all of
// that over the cores.
bool whole_read_cheaper(store::Store& store, const ContactCache& current) {
    store::Statement count(store.connection, "SELECT count(*) FROM views WHERE changed > ?");
    count.bind(1, current.changed);
    if (!count.step()) return false;
    const std::int64_t changed = count.integer(0);
    return changed >= kMinWholeReadChanges && 2 * changed > static_cast<std::int64_t>(current.contacts->size());
}

// refreshed_contacts without the damage hook, for the slot's own threads.
// None when the log is read whole instead: when nothing is held yet, or
// when so much changed that a whole read costs less.
std::shared_ptr<const ContactCache> refresh(ContactCacheSlot& slot, store::Store& store) {
    if (!slot.current()) return nullptr;  // a whole read, under the loading lock
    std::lock_guard refreshing(slot.refreshing());
    // Taken once the lock is held: a refresh that ran meanwhile left its
    // record, and only what changed after it is read here.
    const auto current = slot.current();
    if (!current || !current->contacts || !current->index) return nullptr;
    if (whole_read_cheaper(store, *current)) return nullptr;
    model::UuidSet qrz_received;
    auto changes = logbooks::changed_qso_views(store, current->changed, &qrz_received);
    if (!changes.version || changes.version != current->views_version) return nullptr;
    std::shared_ptr<const QslFileState> files = current->qsl_files;
    const std::string stamp = confirmation_match::qsl_file_stamp(store.connection);
    const bool reread =
        !files || files->stamp != stamp ||
        std::ranges::any_of(changes.views, [&](const model::QsoView& v) { return files->proofs.named.contains(v.id); });
    if (!reread && changes.views.empty() && changes.damaged.empty()) return current;
    if (reread) {
        auto next = read_qsl_files(store);
        // A contact whose QSL file label comes or goes without a change of
        // its own is refreshed as if changed, keeping its QRZ label.
        static const model::UuidSet none;
        const model::UuidSet& before = files ? files->proofs.confirmed : none;
        const model::ConfirmationLabels& held = confirmation_labels(*current);
        model::UuidSet changed;
        for (const model::QsoView& v : changes.views) changed.insert(v.id);
        const auto relabelled = [&](const model::UuidSet& from, const model::UuidSet& to) {
            for (const Uuid& id : from) {
                if (to.contains(id) || changed.contains(id)) continue;
                const auto at = current->index->find(id);
                if (at == current->index->end()) continue;
                changes.views.push_back(*(*current->contacts)[at->second]);
                changed.insert(id);
                const auto labels = held.find(id);
                if (labels != held.end() &&
                    std::ranges::find(labels->second, model::kQrzSource) != labels->second.end())
                    qrz_received.insert(id);
            }
        };
        relabelled(before, next->proofs.confirmed);
        relabelled(next->proofs.confirmed, before);
        files = std::move(next);
    }
    if (!changes.damaged.empty()) slot.damage_found();
    auto fresh = refreshed(*current, std::move(changes.views), changes.cursor, qrz_received, std::move(changes.damaged),
                           std::move(files));
    slot.count_refresh();
    slot.record_made();
    slot.publish(fresh);
    return fresh;
}

}  // namespace

std::shared_ptr<const ContactCache> refreshed_contacts(ContactCacheSlot& slot, store::Store& store) {
    auto current = refresh(slot, store);
    slot.tell_damage_found();
    return current;
}

void ContactCacheSlot::on_damage_found(std::function<void()> hook) {
    std::lock_guard lock(hook_mutex_);
    damage_hook_ = std::move(hook);
}

void ContactCacheSlot::tell_damage_found() {
    std::function<void()> hook;
    {
        std::lock_guard lock(hook_mutex_);
        hook = damage_hook_;
    }
    // Damage found before anyone listens stays untold until someone does.
    if (!hook || !damage_untold_.exchange(false)) return;
    try {
        hook();
    } catch (...) {
        std::cerr << "korvale: the page was not told of damaged contact records: " << current_error().full_text()
                  << "\n";
    }
}

namespace {

// The record brought up to date, or read whole; the caller holds the
// slot's loading lock.
std::shared_ptr<const ContactCache> loaded_contacts(ContactCacheSlot& slot, store::Store& store) {
    if (auto current = refresh(slot, store)) return current;  // loaded while this one waited
    { std::lock_guard first(slot.early_page()); }
    auto loaded = full_load(store, slot);
    // Claimed for the indexer before any reader meets the record.
    slot.prepare_indexes(loaded);
    if (loaded->views_version) {
        // Marked before it is published, so that whoever meets the record
        // tells of it. A record read again for every request (no
        // views_version) tells nothing: the page would ask again, and read
        // again, without end.
        if (loaded->damaged && !loaded->damaged->empty()) slot.damage_found();
        slot.record_made();
        slot.publish(loaded);
    }
    return loaded;
}

}  // namespace

std::shared_ptr<const ContactCache> cached_contacts(ContactCacheSlot& slot, store::Store& store) {
    if (auto current = refreshed_contacts(slot, store)) return current;
    std::shared_ptr<const ContactCache> loaded;
    {
        std::lock_guard loading(slot.loading());
        loaded = loaded_contacts(slot, store);
    }
    slot.tell_damage_found();
    return loaded;
}

bool ContactCacheSlot::unread() {
    if (current() || read_left_none_) return false;
    std::unique_lock loading(loading_, std::try_to_lock);
    return loading.owns_lock() && !current();
}

void ContactCacheSlot::join_loader() {
    std::lock_guard lock(loader_mutex_);
    if (loader_.joinable()) loader_.join();
}

bool ContactCacheSlot::load_in_background(store::Store store) {
    if (current()) return false;
    std::lock_guard lock(loader_mutex_);
    if (loader_.joinable()) loader_.join();
    // The loading lock is taken on the loader, which is to release it;
    // the caller learns whether it got it before going on.
    struct Start {
        std::promise<bool> taken;
        store::Store store;
    };
    auto start = std::make_shared<Start>(Start{{}, std::move(store)});
    std::future<bool> started = start->taken.get_future();
    loader_ = spawn_named("korvale-load", [this, start] {
        std::unique_lock loading(loading_, std::try_to_lock);
        const bool mine = loading.owns_lock() && !current();
        start->taken.set_value(mine);
        if (!mine) return;
        try {
            loaded_contacts(*this, start->store);
        } catch (...) {
            // the next requests read the log themselves and say what failed
        }
        if (!current()) read_left_none_ = true;
    });
    return started.get();
}

namespace {

// The view of a row as the whole read takes it: none when its texts are no
// UTF-8, hash otherwise or hold no view.
std::optional<model::QsoView> sound_view(std::string_view json, std::string_view digest) {
    if (!text::is_valid_utf8(json) || !text::is_valid_utf8(digest)) return std::nullopt;
    return projection::read_view_row(json, digest);
}

}  // namespace

std::optional<NewestViews> newest_views(store::Store& store, std::uint64_t offset, std::uint64_t count) {
    std::optional<store::Transaction> snapshot;
    if (!store.connection.in_transaction()) snapshot.emplace(store.connection, store::Transaction::Kind::deferred);
    NewestViews out;
    // A row whose order columns were not made from its text has no place in
    // the order: a sound one leaves the page to the whole read, and a
    // damaged one is left out as that read leaves it out.
    std::uint64_t unordered = 0;
    {
        store::Statement rows(store.connection, store::kUnorderedLiveViews);
        while (rows.step()) {
            if (sound_view(rows.raw_text(0), rows.raw_text(1))) return std::nullopt;
            ++unordered;
        }
    }
    {
        store::Statement live(store.connection, "SELECT count(*) FROM views WHERE state=0");
        live.step();
        out.live = static_cast<std::uint64_t>(live.integer(0)) - unordered;
    }
    // The rows before the page are read as well: a damaged one among them
    // would move the page.
    std::vector<model::QsoView> views;
    {
        store::Statement rows(store.connection, store::kNewestLiveViews);
        std::uint64_t placed = 0;
        while (placed < offset + count && rows.step()) {
            if (rows.integer(5) == 0) continue;  // unordered, judged above
            auto view = sound_view(rows.raw_text(1), rows.raw_text(2));
            // A view the order reads otherwise than the whole read would:
            // only that read says what the page is.
            const model::Qso* qso = view ? model::current_qso(*view) : nullptr;
            if (!view || !model::is_live(*view) || view->id.to_string() != rows.raw_text(0) ||
                rows.integer(3) != (qso ? 1 : 0) || (qso && qso->start_utc != rows.raw_text(4)))
                return std::nullopt;
            if (placed++ >= offset) views.push_back(std::move(*view));
        }
    }
    model::UuidSet qrz_received;
    logbooks::overlay_confirmations(store, views, &qrz_received);
    const auto files = read_qsl_files(store);
    if (snapshot) snapshot->commit();
    out.views.reserve(views.size());
    for (model::QsoView& view : views) {
        label(out.labels, view, qrz_received, *files);
        out.views.push_back(std::make_shared<const model::QsoView>(std::move(view)));
    }
    return out;
}

}  // namespace korvale::contact_cache

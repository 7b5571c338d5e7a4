#pragma once
// The current view of every contact of one logbook, shared and immutable
// once published, refreshed from the store's change marks so that an
// unchanged log costs one small query per request.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "base/flat_map.hpp"
#include "base/ids.hpp"
#include "confirmation_match/proofs.hpp"
#include "model/log_filter.hpp"
#include "model/view.hpp"
#include "projection/feed.hpp"
#include "store/store.hpp"

namespace korvale::contact_cache {

struct MarkIndex;  // session/marks.hpp

using SharedView = std::shared_ptr<const model::QsoView>;

// What the filters read of one view's current contact again and again,
// worked out once when the view is read.
struct ViewText {
    std::string searched;      // model::searched_text of the current contact
    std::uint32_t entity = 0;  // counted_entity of the current contact
    std::string base;          // model::base_callsign of its call
    bool confirmed = false;    // confirmed_through_any with the record's labels of the view
};

// Beside each contact of a record, at the same position; none for a view
// without a current contact.
using ViewTexts = std::vector<std::shared_ptr<const ViewText>>;

// The texts of one cache record, made from its contacts and labels by the
// first reader that needs them; readers asking meanwhile wait for that one.
// Only a search and the context of a call read them, so a freshly read
// record is handed out before they are made, and its indexer makes them
// after the indexes the log table waits for.
class TextsCell {
public:
    TextsCell() = default;
    explicit TextsCell(std::shared_ptr<const ViewTexts> made) : made_(std::move(made)) {}
    template <class Make>
    std::shared_ptr<const ViewTexts> get(Make&& make) {
        std::lock_guard making(making_);
        if (auto done = made()) return done;
        std::shared_ptr<const ViewTexts> done = make();
        std::lock_guard lock(mutex_);
        made_ = done;
        return done;
    }
    // None while they are not made; never waits for them to be.
    std::shared_ptr<const ViewTexts> made() {
        std::lock_guard lock(mutex_);
        return made_;
    }

private:
    std::mutex making_, mutex_;
    std::shared_ptr<const ViewTexts> made_;
};

// Whether the contact is confirmed through any channel, these being the
// labels of its view.
bool confirmed_through_any(const model::Qso& qso, std::span<const std::string> labels);

// The positions of the contacts kept with texts, by the base callsign
// (each list newest first: the later start, equal starts in position
// order) and by the counted entity (each list ascending) those texts give.
struct ContextIndex {
    std::unordered_map<std::string, std::vector<std::uint32_t>> by_base;
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> by_entity;
};

// Whether a derived index of a freshly read record is claimed for the
// thread that is to build it, before any reader can meet the record, and
// whether it is built yet: a reader that does not wait reads the record
// without it in between.
class BuildClaim {
public:
    void claim() noexcept { claimed_ = true; }
    void built() noexcept { built_ = true; }
    bool pending() const noexcept { return claimed_ && !built_; }

private:
    std::atomic<bool> claimed_{false}, built_{false};
};

// The context index of one cache record: an index built over the texts of
// this record or of an earlier one, and the positions changed or added
// since (ascending), which are read from this record's texts. A record
// refreshed from one whose index is built carries it over; otherwise the
// first reader builds it, and readers asking meanwhile wait for that one.
class ContextIndexCell {
public:
    struct Lookup {
        std::shared_ptr<const ContextIndex> index;
        std::shared_ptr<const std::vector<std::uint32_t>> changes;  // none: no change since
    };
    ContextIndexCell() = default;
    explicit ContextIndexCell(Lookup carried) : lookup_(std::move(carried)) {
        if (lookup_.index) claim_.built();
    }
    template <class Build>
    Lookup get(Build&& build) {
        std::lock_guard lock(mutex_);
        if (!lookup_.index) lookup_ = {build(), nullptr};
        claim_.built();
        return lookup_;
    }
    void claim() noexcept { claim_.claim(); }
    // As get, but none while the index is claimed and not yet built.
    template <class Build>
    std::optional<Lookup> get_unless_claimed(Build&& build) {
        if (claim_.pending()) return std::nullopt;
        return get(std::forward<Build>(build));
    }
    // What a refreshed record can carry over: none while nothing is built.
    Lookup built() {
        std::lock_guard lock(mutex_);
        return lookup_;
    }

private:
    std::mutex mutex_;
    Lookup lookup_;
    BuildClaim claim_;
};

// The country entity a contact counts for: its DXCC field when that holds
// only digits (blanks around them and leading zeros allowed), else, the
// field absent or blank, the entity of its call; 0 for none.
std::uint32_t counted_entity(const model::Qso& qso);

// A view of a refreshed record at its position, with its form in the
// record an index was built for; none for a view added since.
struct MarkChange {
    std::size_t position;
    SharedView before;
};

// The new-marks index of one cache record, built by the first reader that
// asks for it; readers asking meanwhile wait for that one. A refreshed
// record's cell starts from the index of an earlier record and the changes
// since, so that the first reader can extend that index.
class MarkIndexCell {
public:
    struct Start {
        std::shared_ptr<const MarkIndex> base;  // none: a full build
        std::vector<MarkChange> changes;
    };
    MarkIndexCell() = default;
    explicit MarkIndexCell(Start start) : start_(std::move(start)) {}
    // The index, made with build(start) when there is none yet.
    template <class Build>
    std::shared_ptr<const MarkIndex> get(Build&& build) {
        std::lock_guard lock(mutex_);
        if (!index_) {
            index_ = build(start_);
            start_ = {};
        }
        return index_;
    }
    // Where an index of this record comes from: the index itself once
    // built, else the start it is to be made from.
    Start start() {
        std::lock_guard lock(mutex_);
        if (index_) return {index_, {}};
        return start_;
    }

private:
    std::mutex mutex_;
    std::shared_ptr<const MarkIndex> index_;
    Start start_;
};

struct RowColumns;  // session/row_columns.hpp

// The row columns of one cache record, built by the first reader that asks
// for them; readers asking meanwhile wait for that one. A refreshed
// record's cell starts from the columns of the record it came from (or from
// where those were to start), whose rows of the views still shared are
// copied.
class RowColumnsCell {
public:
    RowColumnsCell() = default;
    explicit RowColumnsCell(std::shared_ptr<const RowColumns> start) : start_(std::move(start)) {}
    template <class Build>
    std::shared_ptr<const RowColumns> get(Build&& build) {
        std::lock_guard lock(mutex_);
        if (!built_) {
            built_ = build(start_);
            start_ = nullptr;
        }
        claim_.built();
        return built_;
    }
    void claim() noexcept { claim_.claim(); }
    // As get, but none while the columns are claimed and not yet built.
    template <class Build>
    std::shared_ptr<const RowColumns> get_unless_claimed(Build&& build) {
        if (claim_.pending()) return nullptr;
        return get(std::forward<Build>(build));
    }
    // What the columns of a record refreshed from this one start from.
    std::shared_ptr<const RowColumns> start() {
        std::lock_guard lock(mutex_);
        return built_ ? built_ : start_;
    }

private:
    std::mutex mutex_;
    std::shared_ptr<const RowColumns> built_, start_;
    BuildClaim claim_;
};

// The views' part of the log digest of the whole read a record came from,
// worked out once from the rows' digests that read gathered: the first
// evaluation of a program needs the log digest, and reading the table again
// for it costs half as much as the read itself.
class ViewsDigestCell {
public:
    explicit ViewsDigestCell(projection::ViewDigests rows) : rows_(std::move(rows)) {}
    // A copy of the part, worked out now if need be; none when the read
    // could not give it.
    std::optional<Sha256> get();

private:
    std::mutex mutex_;
    std::optional<projection::ViewDigests> rows_;
    std::optional<Sha256> part_;
};

struct QslFileState {
    std::string stamp;  // confirmation_match::qsl_file_stamp
    confirmation_match::QslFileConfirmations proofs;
};

struct ContactCache {
    // Every view, live, in the trash or in conflict, in the order read;
    // unchanged views are shared with the cache this one was refreshed from.
    std::shared_ptr<const std::vector<SharedView>> contacts;
    std::shared_ptr<const FlatMap<Uuid, std::size_t>> index;  // position of each id in contacts
    std::optional<Uuid> views_version;
    std::int64_t changed = 0;
    // The texts of the contacts. A record may come without them (null): the
    // filters then read the contacts themselves.
    std::shared_ptr<TextsCell> texts = nullptr;
    std::shared_ptr<MarkIndexCell> marks = std::make_shared<MarkIndexCell>();
    // The confirmation labels of the contacts (a QRZ logbook confirmation
    // on a view with a current contact, read with the views they belong
    // to, then one by QSL file); none in a record made without them.
    std::shared_ptr<const model::ConfirmationLabels> labels = nullptr;
    // The contacts a QSL file confirms ("Plik" among their labels) and the
    // stamp they were read at: a new stamp, or a change to a contact a
    // proof names, reads them again.
    std::shared_ptr<const QslFileState> qsl_files = nullptr;
    std::shared_ptr<ContextIndexCell> context = std::make_shared<ContextIndexCell>();
    std::shared_ptr<RowColumnsCell> columns = std::make_shared<RowColumnsCell>();
    // The ids of the stored views found damaged, left out of contacts, in
    // the order found; none or empty while the store is sound.
    std::shared_ptr<const std::vector<std::string>> damaged = nullptr;
    // None for a record refreshed since its whole read, or read otherwise.
    std::shared_ptr<ViewsDigestCell> views_digest = nullptr;
    // The list a whole read left its views in, while some of this record's
    // contacts are still in it, and how many of its views this record no
    // longer reads: their old copies stay in the list as long as it lives.
    std::shared_ptr<const std::vector<model::QsoView>> read_list = nullptr;
    std::size_t read_list_replaced = 0;
};

// The record's confirmation labels; none when it came without them.
const model::ConfirmationLabels& confirmation_labels(const ContactCache& cache) noexcept;

// The record's texts, made now if need be; none for a record without them.
std::shared_ptr<const ViewTexts> texts_of(const ContactCache& cache);
// The same once made, without making them: none before then.
std::shared_ptr<const ViewTexts> texts_if_made(const ContactCache& cache);

// The texts of the contact at position i among `texts`, if there are any.
inline const ViewText* text_at(const ViewTexts* texts, std::size_t i) noexcept {
    return texts ? (*texts)[i].get() : nullptr;
}

// How a reader meets a derived index that the thread preparing a freshly
// read record is still building: it waits for it, or reads the record
// without it (a scan of the record costs less than the build).
enum class WhileBuilding { wait, read_without };

// The positions of the current contacts whose call has this base
// callsign, newest first (the later start, equal starts in position
// order), and, ascending, of those that count for this entity.
std::vector<std::size_t> positions_of_base(const ContactCache& cache, std::string_view base,
                                           WhileBuilding meanwhile = WhileBuilding::wait);
std::vector<std::size_t> positions_of_entity(const ContactCache& cache, std::uint32_t entity,
                                             WhileBuilding meanwhile = WhileBuilding::wait);

// The slot the session keeps its cache in.
class ContactCacheSlot {
public:
    ContactCacheSlot() = default;
    ContactCacheSlot(const ContactCacheSlot&) = delete;
    ContactCacheSlot& operator=(const ContactCacheSlot&) = delete;
    // Waits for the index builds still running: they must not outlive the
    // session, nor the program's statics when the window closes mid-build.
    ~ContactCacheSlot();
    std::shared_ptr<const ContactCache> current() const;
    void publish(std::shared_ptr<const ContactCache> cache);
    // Held while every view is read: the requests that arrive meanwhile
    // wait for that reading instead of each starting their own.
    std::mutex& loading() noexcept { return loading_; }
    // Held while the record is brought up to date: the requests that
    // arrive meanwhile wait for that refresh and then read only what
    // changed after it, instead of each decoding every change at once.
    std::mutex& refreshing() noexcept { return refreshing_; }
    // How many records were made from changes read: the tests count the
    // refreshes that concurrent requests shared.
    std::uint64_t refreshes() const noexcept { return refreshes_; }
    void count_refresh() noexcept { ++refreshes_; }
    // Builds, away from the caller and yielding the cores to requests, what
    // the first requests on a freshly read record ask for (its row columns,
    // new-marks index, views' digest, texts and context index), so that they
    // find them made or in the making.
    void prepare_indexes(std::shared_ptr<const ContactCache> cache);
    // Starts the new-marks index of a record still being read into `cell`,
    // from its contacts as read: the index needs nothing else, so it is
    // built while the record's other indexes are made.
    void prepare_marks(std::shared_ptr<MarkIndexCell> cell, std::shared_ptr<const std::vector<SharedView>> contacts);
    // Whether no record is held nor being read, and no reading on a worker
    // left none (failed, or read a log whose record is not kept): the next
    // requests then read the log themselves, and say what failed.
    bool unread();
    // Held while an early page is read from the store: a whole read waits
    // for it, as the page is wanted first and the two would share the
    // cores.
    std::mutex& early_page() noexcept { return early_page_; }
    // Reads every view through `store` on a thread of its own, as
    // cached_contacts does, unless a record is held or being read; whether
    // it started. Requests arriving meanwhile wait for that reading.
    bool load_in_background(store::Store store);

    // Frees what a load is done with on a thread of its own: a whole log's
    // temporaries are many small allocations, and the caller has the
    // record to finish.
    template <class T>
    void drop(T&& garbage) {
        drop_held(std::make_shared<std::decay_t<T>>(std::forward<T>(garbage)));
    }

    // Called on the thread of a request that reads the record, once, after
    // a whole read or a refresh published a record with damaged views that
    // the page has not heard of: counts taken from the views table (the
    // snapshot's, before the log was read) still hold those rows, so the
    // page must ask again. Never called on the slot's own threads.
    void on_damage_found(std::function<void()> hook);
    // The hook, when a published record found damage since it last ran.
    void tell_damage_found();
    void damage_found() noexcept { damage_untold_ = true; }
    // Runs on the reading thread once a whole read or a refresh has made
    // its record, before it is published (tests write to the store there);
    // set while no request reads the log.
    void on_record_made(std::function<void()> hook) { made_hook_ = std::move(hook); }
    void record_made() const {
        if (made_hook_) made_hook_();
    }

private:
    void drop_held(std::shared_ptr<void> held);
    void join_loader();

    mutable std::mutex mutex_;
    std::shared_ptr<const ContactCache> cache_;
    std::mutex loading_;
    std::mutex refreshing_;
    std::atomic<std::uint64_t> refreshes_{0};
    std::mutex indexer_mutex_;
    std::thread indexer_;
    std::thread marker_;
    std::thread dropper_;
    std::mutex early_page_;
    std::atomic<bool> read_left_none_{false};
    std::mutex loader_mutex_;
    std::thread loader_;
    std::mutex hook_mutex_;
    std::function<void()> damage_hook_;
    std::atomic<bool> damage_untold_{false};
    std::function<void()> made_hook_;
};

// Whether the store, in the caller's read transaction, still holds what the
// record was read from: no view stamped since, and the same views_version.
bool holds_state_of(store::Connection& connection, const ContactCache& cache);

// The store's log digest (projection::log_digest), from the views' part of
// the record's read when the store, in the caller's read transaction or in
// one of its own, still holds the state it was read in.
std::string log_digest_of(store::Store& store, const ContactCache& cache);

// The slot's cache brought up to date through the caller's store (one
// handle per thread). A cache read without a views_version is handed to
// this caller only.
std::shared_ptr<const ContactCache> cached_contacts(ContactCacheSlot& slot, store::Store& store);

// The slot's views, brought up to date through `store` each time they are
// asked for; both must outlive the result.
model::LogViews cached_log_views(ContactCacheSlot& slot, store::Store& store);

// The slot's cache brought up to date when it holds one that can be
// without reading every view again; none otherwise.
std::shared_ptr<const ContactCache> refreshed_contacts(ContactCacheSlot& slot, store::Store& store);

// A page of the newest live contacts (time descending, contacts without
// content first, ties by id) read straight from the store in one snapshot,
// with their confirmation labels as a loaded record gives them, and the
// number of live views: what the first page needs before the whole log is
// read. The page is read by the columns of the views' order, as far as the
// page goes; the live views are the table's live rows (the snapshot's count
// before the log is read) less the damaged ones those columns do not order.
// None when a view of the page or before it is damaged or read otherwise
// than its columns say, or a sound view has no columns made from its text:
// only the whole read says what the page is then.
struct NewestViews {
    std::vector<SharedView> views;
    model::ConfirmationLabels labels;
    std::uint64_t live = 0;
};
std::optional<NewestViews> newest_views(store::Store& store, std::uint64_t offset, std::uint64_t count);

// The views by the state the views table gives them: [0] live, [1] in the
// trash, [2] in conflict.
std::array<std::int64_t, 3> view_state_counts(const ContactCache& cache);

}  // namespace korvale::contact_cache

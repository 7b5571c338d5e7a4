#include "handlers/contacts/rows.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <set>
#include <span>
#include <string_view>

#include "base/text.hpp"
#include "contact_cache/contact_cache.hpp"
#include "contact_cache/marks.hpp"
#include "contact_cache/row_columns.hpp"
#include "logbooks/view_queries.hpp"
#include "model/bands.hpp"
#include "model/map_stations.hpp"
#include "model/operating.hpp"
#include "qrz/sort_rows.hpp"
#include "session/session.hpp"
#include "store/presets.hpp"

namespace korvale::handlers {

namespace {

using model::Qso;
using model::QsoView;
using model::SharedView;
using requests::RowsPage;
using requests::RowsSort;

std::vector<model::WorkProfileName> work_profiles(store::Connection& connection) {
    std::vector<model::WorkProfileName> out;
    for (model::Preset& preset : store::list_presets(connection))
        out.push_back(model::WorkProfileName{preset.id, std::move(preset.name)});
    return out;
}

bool page_admits(RowsPage page, const QsoView& view) noexcept {
    switch (page) {
        case RowsPage::active: return !view.deleted && !view.conflict;
        case RowsPage::trash: return view.deleted && !view.conflict;
        case RowsPage::conflicts: return view.conflict;
    }
    return false;
}

// The view's own content, else what the trash remembers of it.
const Qso* matching_content(const QsoView& view, const std::map<Uuid, Qso>& remembered) {
    return qrz::sort_source(view, remembered);
}

// A candidate of the page: the view and its matching content, if any.
struct Candidate {
    const QsoView* view;
    const Qso* content;
};

// The new-marks index, asked for only when the filter reads it: on a freshly
// read log it is still being built meanwhile.
std::shared_ptr<const contact_cache::MarkIndex> marks_if_read(const contact_cache::ContactCache& cache,
                                                              const model::LogFilter& filter) {
    return filter.only_new ? mark_index_of(cache) : nullptr;
}

// What a filter that does not read the new marks is matched against.
const std::map<Uuid, std::vector<std::string>>& new_ones_of(
    const std::shared_ptr<const contact_cache::MarkIndex>& marks) {
    static const std::map<Uuid, std::vector<std::string>> unread;
    return marks ? marks->marks : unread;
}

// The views of the cache that `admits` lets in and the filter's criteria
// (all but the facets) pass, in cache order, each with the content
// `content_of` gives it. A contact kept with its searched text is live and
// is matched on its own content, so when that text lacks the query the
// contact is left out without reading its view: most contacts of a log
// searched for a few letters go no further.
template <class NewOnes, class Admits, class ContentOf>
std::vector<Candidate> candidates_of(const contact_cache::ContactCache& cache, const model::LogFilterMatcher& matcher,
                                     const NewOnes& new_ones, const model::ConfirmationLabels& labels, Admits&& admits,
                                     ContentOf&& content_of) {
    std::vector<Candidate> out;
    const std::vector<contact_cache::SharedView>& contacts = *cache.contacts;
    // Only a query reads them.
    const auto texts = matcher.has_text() ? contact_cache::texts_of(cache) : nullptr;
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        const contact_cache::ViewText* kept = contact_cache::text_at(texts.get(), i);
        const std::string* searched = kept ? &kept->searched : nullptr;
        if (searched != nullptr && matcher.text_rules_out(*searched)) continue;
        const QsoView& v = *contacts[i];
        if (!admits(v)) continue;
        const Qso* content = content_of(v);
        if (content != model::current_qso(v)) searched = nullptr;
        if (matcher.variant_matches(v, content, new_ones, labels, searched)) out.push_back({&v, content});
    }
    return out;
}

// The sort key of a kept contact with the first bytes of its text packed
// into words, so that most comparisons read neither the contact nor its
// texts; the rest of the text is read only when the packed bytes tie.
constexpr std::size_t kHeadBytes = 24;

struct SortKey {
    std::array<std::uint64_t, kHeadBytes / 8> head{};  // big-endian, zero past the text's end
    bool without_content = false;
    std::uint32_t size = 0;
    const char* text = nullptr;
    Uuid id;
    const QsoView* view = nullptr;
};

char lower_ascii(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

SortKey sort_key(const QsoView& view, std::string_view text, bool lowered) {
    SortKey key;
    key.size = static_cast<std::uint32_t>(text.size());
    key.text = text.data();
    key.id = view.id;
    key.view = &view;
    std::array<char, kHeadBytes> bytes{};
    const std::size_t n = std::min(text.size(), kHeadBytes);
    if (n > 0) std::memcpy(bytes.data(), text.data(), n);
    if (lowered)
        for (std::size_t i = 0; i < n; ++i) bytes[i] = lower_ascii(bytes[i]);
    for (std::size_t w = 0; w < key.head.size(); ++w) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + 8 * w, 8);
        key.head[w] = std::endian::native == std::endian::little ? std::byteswap(word) : word;
    }
    return key;
}

// Contacts with content first, then the texts byte by byte (the band
// lower-cased; a prefix first), then the ids.
struct SortKeyLess {
    bool lowered;

    // The texts past their equal packed bytes. Zero padding ties only
    // with zero bytes, so a text that ends within them is a prefix of the
    // other's bytes so far.
    int tail_compare(const SortKey& a, const SortKey& b) const noexcept {
        if (a.size <= kHeadBytes || b.size <= kHeadBytes) return a.size < b.size ? -1 : a.size > b.size ? 1 : 0;
        const std::size_t n = std::min(a.size, b.size);
        for (std::size_t i = kHeadBytes; i < n; ++i) {
            const auto x = static_cast<unsigned char>(lowered ? lower_ascii(a.text[i]) : a.text[i]);
            const auto y = static_cast<unsigned char>(lowered ? lower_ascii(b.text[i]) : b.text[i]);
            if (x != y) return x < y ? -1 : 1;
        }
        return a.size < b.size ? -1 : a.size > b.size ? 1 : 0;
    }

    bool operator()(const SortKey& a, const SortKey& b) const noexcept {
        if (a.without_content != b.without_content) return !a.without_content;
        if (a.head != b.head) return a.head < b.head;
        if (const int c = tail_compare(a, b); c != 0) return c < 0;
        return a.id.bytes < b.id.bytes;
    }
};

// Asks the memory, some candidates ahead, for what counting and keying
// will read of the candidate at position `at`, and of the one eight places
// nearer for what its fields point to (the first extra field, the start
// time's bytes): the contents lie apart on the heap, and the pass would wait
// on each of them in turn.
void prefetch_content(const std::vector<Candidate>& candidates, std::size_t at, RowsSort sort) {
    if (at < candidates.size() && candidates[at].content != nullptr) {
        const Qso& q = *candidates[at].content;
        __builtin_prefetch(&q.band);
        __builtin_prefetch(&q.mode);
        __builtin_prefetch(&q.fields);
        __builtin_prefetch(sort == RowsSort::time ? &q.start_utc : &q.call);
    }
    const std::size_t near = at - 8;
    if (near < candidates.size() && candidates[near].content != nullptr) {
        const Qso& q = *candidates[near].content;
        if (!q.fields.empty()) __builtin_prefetch(&*q.fields.begin());
        if (sort == RowsSort::time) __builtin_prefetch(q.start_utc.data());
    }
}

// The key of a kept contact: the text `sort` chooses from its content.
SortKey row_sort_key(const Candidate& c, RowsSort sort) {
    const Qso* qso = c.content;
    if (qso == nullptr) {
        SortKey key = sort_key(*c.view, {}, false);
        key.without_content = true;
        return key;
    }
    switch (sort) {
        case RowsSort::time: return sort_key(*c.view, qso->start_utc, false);
        case RowsSort::call: return sort_key(*c.view, qso->call, false);
        case RowsSort::mode: return sort_key(*c.view, qso->mode, false);
        case RowsSort::band: return sort_key(*c.view, qso->band, true);
    }
    return sort_key(*c.view, {}, false);
}

// The page of the kept contacts: the count keys from position first of
// the sorted order (reversed when descending). Only the page is put in
// order.
template <class Key, class Less>
std::vector<Key*> page_keys(std::vector<Key>& keys, const Less& less, bool descending, std::size_t first,
                            std::size_t count) {
    if (count == 0) return {};
    // The page's positions in ascending order.
    const std::size_t lo = descending ? keys.size() - first - count : first;
    const auto begin = keys.begin() + static_cast<std::ptrdiff_t>(lo);
    const auto end = begin + static_cast<std::ptrdiff_t>(count);
    std::nth_element(keys.begin(), begin, keys.end(), less);
    std::partial_sort(begin, end, keys.end(), less);
    std::vector<Key*> out;
    out.reserve(count);
    for (auto it = begin; it != end; ++it) out.push_back(&*it);
    if (descending) std::reverse(out.begin(), out.end());
    return out;
}

// The key of a contact read from the row columns: the first bytes of its
// sort text packed as in SortKey, so that most comparisons read nothing
// else; a tie on them is decided by the contact's own SortKey.
struct ColumnKey {
    std::array<std::uint64_t, kHeadBytes / 8> head{};
    std::uint32_t size = 0;
    std::uint32_t position = 0;
    bool without_content = false;
    bool whole = true;  // the text lies within the packed bytes
    Uuid id;
};

template <std::size_t N>
std::array<std::uint64_t, kHeadBytes / 8> packed(const std::array<char, N>& from, std::size_t n, bool lowered) {
    std::array<char, kHeadBytes> bytes{};
    std::memcpy(bytes.data(), from.data(), std::min(n, N));
    if (lowered)
        for (char& c : bytes) c = lower_ascii(c);
    std::array<std::uint64_t, kHeadBytes / 8> out{};
    for (std::size_t w = 0; w < out.size(); ++w) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + 8 * w, 8);
        out[w] = std::endian::native == std::endian::little ? std::byteswap(word) : word;
    }
    return out;
}

struct ColumnKeyLess {
    const std::vector<contact_cache::SharedView>& contacts;
    RowsSort sort;

    SortKey full(std::uint32_t position) const {
        const QsoView& view = *contacts[position];
        return row_sort_key({&view, model::current_qso(view)}, sort);
    }

    bool operator()(const ColumnKey& a, const ColumnKey& b) const {
        if (a.without_content != b.without_content) return !a.without_content;
        if (a.head != b.head) return a.head < b.head;
        if (!a.whole || !b.whole) return SortKeyLess{sort == RowsSort::band}(full(a.position), full(b.position));
        if (a.size != b.size) return a.size < b.size;
        return a.id.bytes < b.id.bytes;
    }
};

// Whether the row columns can answer the filter on this page: the active
// page, whose contacts are matched on their own content, no query or one
// that one search of the texts kept beside the contacts answers, and a day
// and locator prefix within the bytes the columns keep.
bool columns_answer(const contact_cache::ContactCache& cache, const model::LogFilterMatcher& matcher, RowsPage page) {
    const model::LogFilter& f = matcher.filter();
    if (page != RowsPage::active || !cache.columns) return false;
    if (matcher.has_text() && (!matcher.text_kept_searchable() || !contact_cache::texts_of(cache))) return false;
    return f.day.size() <= contact_cache::TextHead<24>{}.bytes.size() &&
           f.grid.size() < contact_cache::TextHead<8>{}.bytes.size();
}

template <std::size_t N>
bool head_starts_with(const contact_cache::TextHead<N>& head, std::string_view prefix) noexcept {
    return head.size >= prefix.size() && std::memcmp(head.bytes.data(), prefix.data(), prefix.size()) == 0;
}

// What the filter's grid criterion asks of a locator (prefix shorter than
// the kept bytes): it begins with the prefix, ASCII case ignored, and the
// prefix ends on a character boundary.
bool grid_head_begins_with(const contact_cache::TextHead<8>& grid, std::string_view prefix) noexcept {
    if (grid.size < prefix.size()) return false;
    if (grid.size > prefix.size() && (static_cast<unsigned char>(grid.bytes[prefix.size()]) & 0xC0) == 0x80)
        return false;
    return text::ascii_iequals(std::string_view(grid.bytes.data(), prefix.size()), prefix);
}

// For each code, whether the facet's entries admit its text.
template <class Same = bool (*)(std::string_view, std::string_view) noexcept>
std::vector<char> admitted_codes(const contact_cache::TextCodes& codes, std::span<const std::string> entries,
                                 Same same = text::ascii_iequals) {
    std::vector<char> out(codes.size(), 1);
    if (entries.empty()) return out;
    for (std::size_t c = 0; c < codes.size(); ++c)
        out[c] =
            std::any_of(entries.begin(), entries.end(), [&](const std::string& e) { return same(e, codes.text(c)); });
    return out;
}

// The positions the filter's id and new-one criteria let in, each set
// counted once per criterion that names it; none when neither is set.
struct NamedPositions {
    std::vector<std::uint8_t> named;
    std::uint8_t needed = 0;
};

NamedPositions named_positions(const contact_cache::ContactCache& cache, const model::LogFilter& filter,
                               const contact_cache::MarkIndex* marks) {
    NamedPositions out;
    if (filter.ids.empty() && !filter.only_new) return out;
    out.named.assign(cache.contacts->size(), 0);
    const auto name = [&](const Uuid& id, std::uint8_t bit) {
        if (const auto it = cache.index->find(id); it != cache.index->end()) out.named[it->second] |= bit;
    };
    if (!filter.ids.empty()) {
        out.needed |= 1;
        for (const Uuid& id : filter.ids) name(id, 1);
    }
    if (filter.only_new) {
        out.needed |= 2;
        for (const auto& [id, earned] : marks->marks) name(id, 2);
    }
    return out;
}

// The contacts of the active page read from the row columns, as
// candidates_of and the facet pass find them: the facet counts over all
// candidates with content, and `kept` called with the position, the row
// and whether it has content of each one the facets keep (a candidate
// without content is always kept), in cache order.
template <class Kept>
void columned_pass(const contact_cache::ContactCache& cache, const contact_cache::RowColumns& columns,
                   const model::LogFilterMatcher& matcher, const contact_cache::MarkIndex* marks,
                   model::FacetCounter& counter, Kept&& kept) {
    const model::LogFilter& f = matcher.filter();
    const std::vector<char> band_ok = admitted_codes(columns.bands, f.bands, model::same_band);
    const std::vector<char> mode_ok = admitted_codes(columns.modes, f.modes);
    const std::vector<char> activity_ok = admitted_codes(columns.activities, f.activities);
    const NamedPositions named = named_positions(cache, f, marks);
    const bool confirmation = f.confirmed || f.unconfirmed;
    std::vector<std::uint64_t> band_counts(columns.bands.size()), mode_counts(columns.modes.size()),
        activity_counts(columns.activities.size());
    std::vector<std::uint32_t> last_label(columns.activities.size());

    const std::vector<contact_cache::RowColumn>& rows = columns.rows;
    const auto made = matcher.has_text() ? contact_cache::texts_of(cache) : nullptr;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // A query is tried first, on the kept text alone: most contacts of
        // a log searched for a few letters go no further. A contact with a
        // kept text has content, and so is live.
        if (made) {
            const contact_cache::ViewTexts& texts = *made;
            if (i + 16 < rows.size()) __builtin_prefetch(texts[i + 16].get());
            if (i + 4 < rows.size() && texts[i + 4]) __builtin_prefetch(texts[i + 4]->searched.data());
            if (!texts[i] || matcher.text_rules_out(texts[i]->searched)) continue;
        }
        const contact_cache::RowColumn& r = rows[i];
        if (r.flags & (contact_cache::row_deleted | contact_cache::row_conflict)) continue;
        const bool content = r.flags & contact_cache::row_has_content;
        if (!named.named.empty() && (named.named[i] & named.needed) != named.needed) continue;
        if (confirmation) {
            const bool labelled = r.flags & contact_cache::row_labelled;
            const bool own = content && (r.flags & contact_cache::row_qsl_received);
            if (f.unconfirmed && (labelled || !content || own)) continue;
            if (f.confirmed && !labelled && !own) continue;
        }
        if (!f.day.empty() && (!content || !head_starts_with(r.start, f.day))) continue;
        if (!f.grid.empty() && (!content || !grid_head_begins_with(r.grid, f.grid))) continue;
        if (content) {
            const bool a = activity_ok[r.activity], m = mode_ok[r.mode], b = band_ok[r.band];
            if (m && a && r.band != 0) ++band_counts[r.band];
            if (b && a && r.mode != 0) ++mode_counts[r.mode];
            if (b && m) {
                ++activity_counts[r.activity];
                if (r.label != 0) last_label[r.activity] = r.label;
            }
            if (!(a && m && b)) continue;
        }
        kept(i, r, content);
    }
    for (std::size_t c = 1; c < band_counts.size(); ++c) counter.add_band(columns.bands.text(c), band_counts[c]);
    for (std::size_t c = 1; c < mode_counts.size(); ++c) counter.add_mode(columns.modes.text(c), mode_counts[c]);
    for (std::size_t c = 0; c < activity_counts.size(); ++c)
        if (activity_counts[c] != 0)
            counter.add_activity(columns.activities.text(c), activity_counts[c],
                                 last_label[c] != 0 ? &columns.labels.text(last_label[c] - 1) : nullptr);
}

// The candidates of the active page read from the row columns: the total
// kept and, when keyed, the keys of those kept.
void columned_candidates(const contact_cache::ContactCache& cache, const contact_cache::RowColumns& columns,
                         const model::LogFilterMatcher& matcher, const contact_cache::MarkIndex* marks, RowsSort sort,
                         bool keyed, model::FacetCounter& counter, std::uint64_t& total, std::vector<ColumnKey>& keys) {
    // The packed key of each band or mode text, when the page sorts by it.
    std::vector<ColumnKey> coded;
    if (sort == RowsSort::band || sort == RowsSort::mode) {
        const contact_cache::TextCodes& codes = sort == RowsSort::band ? columns.bands : columns.modes;
        coded.resize(codes.size());
        for (std::size_t c = 0; c < codes.size(); ++c) {
            const std::string& text = codes.text(c);
            std::array<char, kHeadBytes> bytes{};
            std::memcpy(bytes.data(), text.data(), std::min(text.size(), kHeadBytes));
            coded[c].head = packed(bytes, text.size(), sort == RowsSort::band);
            coded[c].size = static_cast<std::uint32_t>(text.size());
            coded[c].whole = text.size() <= kHeadBytes;
        }
    }
    columned_pass(cache, columns, matcher, marks, counter,
                  [&](std::size_t i, const contact_cache::RowColumn& r, bool content) {
                      ++total;
                      if (!keyed) return;
                      ColumnKey key;
                      if (!content)
                          key.without_content = true;
                      else
                          switch (sort) {
                              case RowsSort::time:
                                  key.head = packed(r.start.bytes, r.start.size, false);
                                  key.size = r.start.size;
                                  key.whole = r.start.whole();
                                  break;
                              case RowsSort::call:
                                  key.head = packed(r.call.bytes, r.call.size, false);
                                  key.size = r.call.size;
                                  key.whole = r.call.whole();
                                  break;
                              case RowsSort::band: key = coded[r.band]; break;
                              case RowsSort::mode: key = coded[r.mode]; break;
                          }
                      key.position = static_cast<std::uint32_t>(i);
                      key.id = r.id;
                      keys.push_back(key);
                  });
}

}  // namespace

model::LogFilter rows_filter(const requests::Rows& r) {
    return model::LogFilter{r.query,       r.only_new,
                            r.unconfirmed, r.confirmed,
                            r.bands,       r.modes,
                            r.activities,  std::string(text::trim(r.grid)),
                            r.ids,         std::string(text::trim(r.day))};
}

namespace {

// The early page: a first page newest first without criteria, asked for
// before the log is read, answered from the store while a worker reads
// the log. None when the request is another, a record is held or being
// read, or the store cannot say the page alone.
std::optional<RowsReply> early_rows(session::Session& session, store::Store& store, const requests::Rows& request,
                                    const model::LogFilter& filter) {
    if (request.page != RowsPage::active || request.sort != RowsSort::time || !request.descending ||
        request.offset > kRowsPageLimit || filter != model::LogFilter{})
        return std::nullopt;
    contact_cache::ContactCacheSlot& slot = session.slot<contact_cache::ContactCacheSlot>();
    if (!slot.unread()) return std::nullopt;
    std::optional<contact_cache::NewestViews> newest;
    {
        std::unique_lock first(slot.early_page(), std::try_to_lock);
        if (!first.owns_lock()) return std::nullopt;
        newest = contact_cache::newest_views(store, request.offset, std::min(request.limit, kRowsPageLimit));
    }
    slot.load_in_background(session::open_joined_store(session));
    if (!newest) return std::nullopt;
    RowsReply reply;
    reply.pending = true;
    reply.total = newest->live;
    reply.rows.reserve(newest->views.size());
    for (const SharedView& view : newest->views) reply.rows.push_back(*view);
    reply.confirmations = std::move(newest->labels);
    return reply;
}

}  // namespace

RowsReply handle_rows(session::Session& session, store::Store& store, const requests::Rows& request) {
    const model::LogFilter filter = rows_filter(request);
    if (auto early = early_rows(session, store, request, filter)) return std::move(*early);
    const auto cache = cached_contacts(session.slot<contact_cache::ContactCacheSlot>(), store);
    const model::ConfirmationLabels& labels = confirmation_labels(*cache);
    std::shared_ptr<const contact_cache::MarkIndex> marks = marks_if_read(*cache, filter);
    std::map<Uuid, Qso> remembered;
    if (request.page == RowsPage::trash) remembered = logbooks::qsos_with_confirmations(store, *cache->contacts);

    const model::LogFilterMatcher matcher(filter);
    RowsReply reply;
    model::FacetCounter counter(filter, nullptr);
    std::uint64_t total = 0;
    const std::size_t wanted = static_cast<std::size_t>(std::min(request.limit, kRowsPageLimit));
    const auto page_range = [&] {
        const std::size_t first = static_cast<std::size_t>(std::min<std::uint64_t>(request.offset, total));
        return std::pair{first, static_cast<std::size_t>(std::min<std::uint64_t>(wanted, total - first))};
    };
    std::vector<const QsoView*> page;
    std::shared_ptr<const contact_cache::RowColumns> columns;
    if (columns_answer(*cache, matcher, request.page)) columns = contact_cache::row_columns_of(*cache);
    if (columns) {
        std::vector<ColumnKey> keys;
        if (request.limit > 0) keys.reserve(cache->contacts->size());
        columned_candidates(*cache, *columns, matcher, marks.get(), request.sort, request.limit > 0, counter, total,
                            keys);
        const auto [first, count] = page_range();
        for (const ColumnKey* key :
             page_keys(keys, ColumnKeyLess{*cache->contacts, request.sort}, request.descending, first, count))
            page.push_back((*cache->contacts)[key->position].get());
    } else {
        std::vector<Candidate> candidates = candidates_of(
            *cache, matcher, new_ones_of(marks), labels, [&](const QsoView& v) { return page_admits(request.page, v); },
            [&](const QsoView& v) { return matching_content(v, remembered); });
        // One pass over the candidates while their contents are at hand:
        // the facet counts over all of them, and the sort keys of those
        // the facets keep (a candidate without content is always kept).
        std::vector<SortKey> keys;
        if (request.limit > 0) keys.reserve(candidates.size());
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            prefetch_content(candidates, i + 16, request.sort);
            const Candidate& c = candidates[i];
            if (c.content != nullptr && !counter.add(*c.content)) continue;
            ++total;
            if (request.limit > 0) keys.push_back(row_sort_key(c, request.sort));
        }
        const auto [first, count] = page_range();
        for (const SortKey* key :
             page_keys(keys, SortKeyLess{request.sort == RowsSort::band}, request.descending, first, count))
            page.push_back(key->view);
    }
    model::FilterFacets facets = std::move(counter).finish(work_profiles(store.connection));
    reply.bands = std::move(facets.bands);
    reply.modes = std::move(facets.modes);
    reply.activities = std::move(facets.activities);

    reply.total = total;
    if (cache->damaged) reply.damaged = logbooks::name_damaged_contacts(store, *cache->damaged);
    if (!marks) marks = mark_index_of(*cache);
    const auto& new_ones = marks->marks;
    reply.rows.reserve(page.size());
    for (const QsoView* row : page) {
        const QsoView& view = *row;
        reply.rows.push_back(view);
        if (const auto it = labels.find(view.id); it != labels.end()) reply.confirmations.emplace(view.id, it->second);
        if (const auto it = new_ones.find(view.id); it != new_ones.end()) reply.news.emplace(view.id, it->second);
        if (const auto it = remembered.find(view.id); it != remembered.end())
            reply.remembered.emplace(view.id, it->second);
    }
    return reply;
}

namespace {

// A located contact of the map read from the row columns: its point key
// packed as the call's 16 bytes and the locator's 8 (trimmed, in its
// case), zero past each text's end, so that most comparisons read nothing
// else. A key whose texts do not fit, or hold a zero byte, is `spelled` out
// instead, and those compare by their texts.
struct PointRow {
    std::array<std::uint64_t, 3> head{};
    std::uint32_t position = 0;
    std::int32_t spelled = -1;  // index of the spelled-out key
};

// The locator of a row trimmed and in its case, as the map's key writes it,
// into `out` (zero past its end); false when it is not whole or holds a
// zero byte.
bool packed_grid(const contact_cache::TextHead<8>& grid, std::array<char, 8>& out) {
    if (!grid.whole()) return false;
    const std::string_view kept = grid.kept();
    if (kept.find('\0') != std::string_view::npos) return false;
    const std::string cased = model::normalize_grid_case(text::trim(kept));
    if (cased.size() > out.size()) return false;
    std::memcpy(out.data(), cased.data(), cased.size());
    return true;
}

std::uint64_t big_endian_word(const char* bytes) noexcept {
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    return std::endian::native == std::endian::little ? std::byteswap(word) : word;
}

// The map's stations read from the row columns in the one pass that also
// counts the facets: the located contacts sorted by point key, each run of
// one key a station. A contact's own record is read only for a key the
// columns cannot pack, so that a large log is not walked across the heap.
std::vector<model::MapStation> columned_stations(const contact_cache::ContactCache& cache,
                                                 const contact_cache::RowColumns& columns,
                                                 const model::LogFilterMatcher& matcher,
                                                 const contact_cache::MarkIndex* marks, model::FacetCounter& counter,
                                                 MapRowsReply& reply) {
    const std::vector<contact_cache::RowColumn>& rows = columns.rows;
    const auto qso_at = [&](std::uint32_t at) { return model::current_qso(*(*cache.contacts)[at]); };
    std::vector<PointRow> points;
    std::vector<model::MapPointKey> spelled;
    columned_pass(cache, columns, matcher, marks, counter,
                  [&](std::size_t i, const contact_cache::RowColumn& r, bool content) {
                      if (!content) return;
                      ++reply.total;
                      if (r.grid.size == 0) {
                          ++reply.unlocated;
                          return;
                      }
                      PointRow point;
                      point.position = static_cast<std::uint32_t>(i);
                      std::array<char, 24> bytes{};
                      std::array<char, 8> grid{};
                      const bool call_packed =
                          r.call.whole() && std::memchr(r.call.bytes.data(), 0, r.call.kept().size()) == nullptr;
                      if (call_packed && packed_grid(r.grid, grid)) {
                          std::memcpy(bytes.data(), r.call.bytes.data(), r.call.kept().size());
                          std::memcpy(bytes.data() + 16, grid.data(), grid.size());
                      } else {
                          point.spelled = static_cast<std::int32_t>(spelled.size());
                          spelled.push_back(model::map_point_key(*qso_at(point.position)));
                      }
                      for (std::size_t w = 0; w < point.head.size(); ++w)
                          point.head[w] = big_endian_word(bytes.data() + 8 * w);
                      points.push_back(point);
                  });
    // The texts of a key, spelled out.
    const auto key_of = [&](const PointRow& p) {
        if (p.spelled >= 0) return spelled[static_cast<std::size_t>(p.spelled)];
        const std::uint32_t call = rows[p.position].call.size;
        std::array<char, 24> bytes{};
        for (std::size_t w = 0; w < p.head.size(); ++w) {
            const std::uint64_t word =
                std::endian::native == std::endian::little ? std::byteswap(p.head[w]) : p.head[w];
            std::memcpy(bytes.data() + 8 * w, &word, 8);
        }
        const std::string_view grid(bytes.data() + 16, 8);
        return model::MapPointKey{std::string(bytes.data(), call), std::string(grid.substr(0, grid.find('\0')))};
    };
    const auto key_less = [&](const PointRow& a, const PointRow& b) {
        if (a.spelled < 0 && b.spelled < 0) return a.head < b.head;
        return key_of(a) < key_of(b);
    };
    const auto same_key = [&](const PointRow& a, const PointRow& b) {
        if (a.spelled < 0 && b.spelled < 0) return a.head == b.head;
        return key_of(a) == key_of(b);
    };
    std::sort(points.begin(), points.end(), [&](const PointRow& a, const PointRow& b) {
        if (key_less(a, b)) return true;
        if (key_less(b, a)) return false;
        return a.position < b.position;
    });

    std::vector<model::MapStation> out;
    for (std::size_t first = 0; first < points.size();) {
        std::size_t end = first + 1;
        while (end < points.size() && same_key(points[first], points[end])) ++end;
        // The latest start, the first met on ties: the run is in cache order.
        std::uint32_t latest = points[first].position;
        unsigned channels = 0;
        for (std::size_t k = first; k < end; ++k) {
            const std::uint32_t at = points[k].position;
            const contact_cache::RowColumn& r = rows[at];
            channels |= r.channels;
            const contact_cache::RowColumn& shown = rows[latest];
            if (r.start.whole() && shown.start.whole() ? r.start.kept() > shown.start.kept()
                                                       : qso_at(at)->start_utc > qso_at(latest)->start_utc)
                latest = at;
        }
        model::MapPointKey key = key_of(points[first]);
        model::MapStation station{std::move(key.first), std::move(key.second), end - first, rows[latest].id, {}};
        for (const model::Channel c : model::kAllChannels)
            if (channels & 1u << static_cast<unsigned>(c)) station.channels.push_back(c);
        out.push_back(std::move(station));
        first = end;
    }
    return out;
}

}  // namespace

MapRowsReply handle_map_rows(session::Session& session, store::Store& store, const model::LogFilter& filter) {
    const auto cache = cached_contacts(session.slot<contact_cache::ContactCacheSlot>(), store);
    const model::ConfirmationLabels& labels = confirmation_labels(*cache);
    const auto marks = marks_if_read(*cache, filter);
    const model::LogFilterMatcher matcher(filter);
    model::FacetCounter counter(filter, nullptr);
    MapRowsReply reply;
    std::shared_ptr<const contact_cache::RowColumns> columns;
    if (columns_answer(*cache, matcher, RowsPage::active)) columns = contact_cache::row_columns_of(*cache);
    if (columns) {
        reply.stations = columned_stations(*cache, *columns, matcher, marks.get(), counter, reply);
    } else {
        const std::vector<Candidate> candidates = candidates_of(
            *cache, matcher, new_ones_of(marks), labels, [](const QsoView& v) { return model::is_live(v); },
            [](const QsoView& v) { return model::current_qso(v); });
        model::MapStations stations;
        for (const Candidate& c : candidates)
            if (c.content != nullptr && counter.add(*c.content))
                model::add_map_contact(stations, *c.view, *c.content, labels);
        reply.total = stations.total;
        reply.unlocated = stations.unlocated;
        reply.stations.reserve(stations.points.size());
        for (const auto& [key, cell] : stations.points) reply.stations.push_back(model::map_station_entry(key, cell));
    }
    model::FilterFacets facets = std::move(counter).finish(work_profiles(store.connection));
    reply.bands = std::move(facets.bands);
    reply.modes = std::move(facets.modes);
    reply.activities = std::move(facets.activities);
    return reply;
}

}  // namespace korvale::handlers

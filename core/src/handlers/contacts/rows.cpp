#include "handlers/contacts/rows.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <set>
#include <string_view>

#include "base/text.hpp"
#include "logbooks/view_queries.hpp"
#include "model/map_stations.hpp"
#include "session/contact_cache.hpp"
#include "session/marks.hpp"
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
    if (const Qso* own = model::current_qso(view)) return own;
    const auto it = remembered.find(view.id);
    return it == remembered.end() ? nullptr : &it->second;
}

// A candidate of the page: the view and its matching content, if any.
struct Candidate {
    const QsoView* view;
    const Qso* content;
};

// The views of the cache that `admits` lets in and the filter's criteria
// (all but the facets) pass, in cache order, each with the content
// `content_of` gives it. A contact kept with its searched text is live and
// is matched on its own content, so when that text lacks the query the
// contact is left out without reading its view: most contacts of a log
// searched for a few letters go no further.
template <class NewOnes, class Admits, class ContentOf>
std::vector<Candidate> candidates_of(const session::ContactCache& cache, const model::LogFilterMatcher& matcher,
                                     const NewOnes& new_ones, const model::ConfirmationLabels& labels, Admits&& admits,
                                     ContentOf&& content_of) {
    std::vector<Candidate> out;
    const std::vector<session::SharedView>& contacts = *cache.contacts;
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        const std::string* searched = searched_text_at(cache, i);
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

// The page of the kept contacts: the count views from position first of
// the sorted order (reversed when descending). Only the page is put in
// order.
std::vector<const QsoView*> page_rows(std::vector<SortKey>& keys, RowsSort sort, bool descending, std::size_t first,
                                      std::size_t count) {
    if (count == 0) return {};
    // The page's positions in ascending order.
    const SortKeyLess less{sort == RowsSort::band};
    const std::size_t lo = descending ? keys.size() - first - count : first;
    const auto begin = keys.begin() + static_cast<std::ptrdiff_t>(lo);
    const auto end = begin + static_cast<std::ptrdiff_t>(count);
    std::nth_element(keys.begin(), begin, keys.end(), less);
    std::partial_sort(begin, end, keys.end(), less);
    std::vector<const QsoView*> out;
    out.reserve(count);
    for (auto it = begin; it != end; ++it) out.push_back(it->view);
    if (descending) std::reverse(out.begin(), out.end());
    return out;
}

json::Value facet_list(const std::vector<model::FilterFacet>& facets) {
    json::Value out = json::Value::array();
    for (const model::FilterFacet& f : facets) out.push_back(json::to_value(f));
    return out;
}

}  // namespace

model::LogFilter rows_filter(const requests::Rows& r) {
    return model::LogFilter{r.query,       r.only_new,
                            r.unconfirmed, r.confirmed,
                            r.bands,       r.modes,
                            r.activities,  std::string(text::trim(r.grid)),
                            r.ids,         std::string(text::trim(r.day))};
}

RowsReply handle_rows(session::Session& session, store::Store& store, const requests::Rows& request) {
    const model::LogFilter filter = rows_filter(request);
    const auto cache = cached_contacts(session.contact_cache(), store);
    const model::ConfirmationLabels& labels = confirmation_labels(*cache);
    // The new-marks index is asked for first only when the filter reads it:
    // on a freshly read log it is still being built meanwhile.
    static const std::map<Uuid, std::vector<std::string>> unread;
    std::shared_ptr<const session::MarkIndex> marks;
    if (filter.only_new) marks = mark_index_of(*cache);
    std::map<Uuid, Qso> remembered;
    if (request.page == RowsPage::trash) remembered = logbooks::qsos_with_confirmations(store);

    const model::LogFilterMatcher matcher(filter);
    std::vector<Candidate> candidates = candidates_of(
        *cache, matcher, marks ? marks->marks : unread, labels,
        [&](const QsoView& v) { return page_admits(request.page, v); },
        [&](const QsoView& v) { return matching_content(v, remembered); });

    // One pass over the candidates while their contents are at hand: the
    // facet counts over all of them, and the sort keys of those the facets
    // keep (a candidate without content is always kept).
    RowsReply reply;
    model::FacetCounter counter(filter, nullptr);
    std::vector<SortKey> keys;
    if (request.limit > 0) keys.reserve(candidates.size());
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        prefetch_content(candidates, i + 16, request.sort);
        const Candidate& c = candidates[i];
        if (c.content != nullptr && !counter.add(*c.content)) continue;
        ++total;
        if (request.limit > 0) keys.push_back(row_sort_key(c, request.sort));
    }
    model::FilterFacets facets = std::move(counter).finish(work_profiles(store.connection));
    reply.bands = std::move(facets.bands);
    reply.modes = std::move(facets.modes);
    reply.activities = std::move(facets.activities);

    reply.total = total;
    if (cache->damaged) reply.damaged = logbooks::name_damaged_contacts(store, *cache->damaged);
    const std::size_t first = static_cast<std::size_t>(std::min<std::uint64_t>(request.offset, total));
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(std::min(request.limit, kRowsPageLimit), total - first));
    const auto page = page_rows(keys, request.sort, request.descending, first, count);
    if (!marks) marks = mark_index_of(*cache);
    const auto& new_ones = marks->marks;
    reply.rows.reserve(count);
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

json::Value handle_map_rows(session::Session& session, store::Store& store, const model::LogFilter& filter) {
    const auto cache = cached_contacts(session.contact_cache(), store);
    const model::ConfirmationLabels& labels = confirmation_labels(*cache);
    const auto& new_ones = mark_index_of(*cache)->marks;
    const model::LogFilterMatcher matcher(filter);
    const std::vector<Candidate> candidates = candidates_of(
        *cache, matcher, new_ones, labels, [](const QsoView& v) { return model::is_live(v); },
        [](const QsoView& v) { return model::current_qso(v); });
    model::FacetCounter counter(filter, nullptr);
    std::vector<const Candidate*> kept;
    for (const Candidate& c : candidates)
        if (c.content != nullptr && counter.add(*c.content)) kept.push_back(&c);
    model::FilterFacets facets = std::move(counter).finish(work_profiles(store.connection));

    model::MapStations stations;
    for (const Candidate* c : kept) model::add_map_contact(stations, *c->view, *c->content, labels);
    json::Value entries = json::Value::array();
    for (auto& [key, cell] : stations.points) entries.push_back(model::map_station_entry(key, std::move(cell)));

    json::Value reply = json::Value::object();
    reply.set("total", json::Value(stations.total));
    reply.set("unlocated", json::Value(stations.unlocated));
    reply.set("stations", std::move(entries));
    reply.set("bands", facet_list(facets.bands));
    reply.set("modes", facet_list(facets.modes));
    reply.set("activities", facet_list(facets.activities));
    return reply;
}

}  // namespace korvale::handlers

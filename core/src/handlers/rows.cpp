/*
 * Turns a log filter into what the log view shows: one sorted page of rows, or the map's stations.
 * Both paths walk the session's cached contacts and keep those that match apart from the facets,
 * count the facets over them, and only then let the chosen facets narrow the result. Candidates
 * are bare pointers into the cache, or into the contents remembered for the trash, so both must
 * stay alive until the reply is built. Rows are copied into the reply last, with the confirmations
 * and news of that page alone.
 */
#include "handlers/rows.hpp"

#include <algorithm>
#include <set>
#include <string_view>

#include "base/text.hpp"
#include "handlers/contact_cache.hpp"
#include "handlers/marks.hpp"
#include "logbooks/view_queries.hpp"
#include "model/map_stations.hpp"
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

// Puts a view on exactly one page. Conflict outranks deletion: a view both deleted and in conflict
// shows under conflicts and not in the trash.
bool page_admits(RowsPage page, const QsoView& view) noexcept {
    switch (page) {
        case RowsPage::active: return !view.deleted && !view.conflict;
        case RowsPage::trash: return view.deleted && !view.conflict;
        case RowsPage::conflicts: return view.conflict;
    }
    // Reached only by a value outside the enumerators.
    return false;
}

// The view's own content, else what the trash remembers of it.
const Qso* matching_content(const QsoView& view, const std::map<Uuid, Qso>& remembered) {
    // Current content wins over remembered content. The pointer returned may lead into the map,
    // which must therefore outlive it; null means that neither source has content.
    if (const Qso* own = model::current_qso(view)) return own;
    const auto it = remembered.find(view.id);
    return it == remembered.end() ? nullptr : &it->second;
}

// A candidate of the page: the view and its matching content, if any.
struct Candidate {
    const QsoView* view;
    const Qso* content;
};

// The text is borrowed from the contact or from the band keys in page_rows, so a key must not
// outlive either.
struct SortKey {
    bool without_content;
    std::string_view text;
    const QsoView* view;
};

// Ascending order puts views without content last, so a descending page starts with them. Equal
// texts fall back to the id, which gives ties a fixed order: without it the unstable selection in
// page_rows could repeat or skip a contact between pages.
bool operator<(const SortKey& a, const SortKey& b) noexcept {
    if (a.without_content != b.without_content) return !a.without_content;
    if (const int c = a.text.compare(b.text); c != 0) return c < 0;
    return a.view->id.bytes < b.view->id.bytes;
}

// The page of the kept views: the count views from position first of the
// sorted order (reversed when descending). Only the page is put in order.
std::vector<const QsoView*> page_rows(const std::vector<Candidate>& kept, RowsSort sort, bool descending,
                                      std::size_t first, std::size_t count) {
    // The caller must keep first + count within the number of kept views, or the positions worked
    // out below run outside the keys.
    if (count == 0) return {};
    // The sort keys hold views into these strings. A reallocation would move them and leave the
    // views dangling, hence the reserve for one band per candidate.
    std::vector<std::string> bands;  // owns the band keys; never grows past its reserve
    if (sort == RowsSort::band) bands.reserve(kept.size());
    std::vector<SortKey> keys;
    keys.reserve(kept.size());
    for (const Candidate& c : kept) {
        const Qso* qso = c.content;
        if (qso == nullptr) {
            keys.push_back(SortKey{true, {}, c.view});
            continue;
        }
        std::string_view text;
        switch (sort) {
            case RowsSort::time: text = qso->start_utc; break;
            case RowsSort::call: text = qso->call; break;
            case RowsSort::mode: text = qso->mode; break;
            case RowsSort::band:
                bands.push_back(text::ascii_lower(qso->band));
                text = bands.back();
                break;
        }
        keys.push_back(SortKey{false, text, c.view});
    }
    // The page's positions in ascending order.
    const std::size_t lo = descending ? keys.size() - first - count : first;
    // With 10 keys, first 2 and count 3, a descending page has lo = 10 - 2 - 3 = 5. Ascending
    // positions 5, 6 and 7 are sorted and then reversed to 7, 6, 5, which are places 2 to 4
    // counted from the top.
    const auto begin = keys.begin() + static_cast<std::ptrdiff_t>(lo);
    const auto end = begin + static_cast<std::ptrdiff_t>(count);
    // Moves all smaller keys before the page's start, so that the partial sort of the rest yields
    // the page's own keys. Without this step it would sort whatever happened to lie from there on.
    std::nth_element(keys.begin(), begin, keys.end());
    std::partial_sort(begin, end, keys.end());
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

// Only the grid and the day are trimmed; the query goes to the matcher as typed.
model::LogFilter rows_filter(const requests::Rows& r) {
    return model::LogFilter{r.query,
                            r.only_new,
                            r.unconfirmed,
                            r.confirmed,
                            r.bands,
                            r.modes,
                            r.activities,
                            std::string(text::trim(r.grid)),
                            r.ids,
                            std::string(text::trim(r.day))};
}

RowsReply handle_rows(Session& session, store::Store& store, const requests::Rows& request) {
    const model::LogFilter filter = rows_filter(request);
    const auto cache = cached_contacts(session, store);
    const model::ConfirmationLabels& labels = confirmation_labels(*cache);
    const auto& new_ones = mark_index_of(*cache)->marks;
    std::map<Uuid, Qso> remembered;
    // Left empty for the other pages, where a view without current content then has none to match
    // or sort by.
    if (request.page == RowsPage::trash) remembered = logbooks::qsos_with_confirmations(store);

    const model::LogFilterMatcher matcher(filter);
    std::vector<Candidate> candidates;
    const std::vector<SharedView>& contacts = *cache->contacts;
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        const QsoView& v = *contacts[i];
        if (!page_admits(request.page, v)) continue;
        const Qso* content = matching_content(v, remembered);
        // The kept search text goes by the contact's place in the cache and belongs to its own
        // content. Remembered content is matched without it, as the two could differ.
        const std::string* searched = content == model::current_qso(v) ? searched_text_at(*cache, i) : nullptr;
        if (matcher.variant_matches(v, content, new_ones, labels, searched)) candidates.push_back({&v, content});
    }

    RowsReply reply;
    // Counted before the facets narrow the candidates, so the counter also sees contacts that the
    // chosen bands, modes or activities leave out.
    model::FacetCounter counter(filter, nullptr);
    for (const Candidate& c : candidates)
        if (c.content != nullptr) counter.add(*c.content);
    model::FilterFacets facets = std::move(counter).finish(work_profiles(store.connection));
    reply.bands = std::move(facets.bands);
    reply.modes = std::move(facets.modes);
    reply.activities = std::move(facets.activities);

    // The facets narrow the contacts with content; the others stay.
    std::erase_if(candidates, [&](const Candidate& c) { return c.content != nullptr && !matcher.facets_admit(*c.content); });
    const std::vector<Candidate>& kept = candidates;
    // The total covers all pages, after narrowing and before the offset and limit apply.
    reply.total = kept.size();
    // Clamping keeps the subtractions here and in page_rows from wrapping. With 120 kept and a
    // limit of 50 that the page cap allows, offset 100 gives first 100 and count 20; offset 500
    // gives first 120 and count 0, an empty page.
    const std::size_t first = static_cast<std::size_t>(std::min<std::uint64_t>(request.offset, kept.size()));
    const std::size_t count = static_cast<std::size_t>(
        std::min<std::uint64_t>(std::min(request.limit, kRowsPageLimit), kept.size() - first));
    const auto page = page_rows(kept, request.sort, request.descending, first, count);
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

// Takes live contacts only, so nothing remembered is looked up. The facets are counted as for the
// rows, over the candidates before narrowing.
json::Value handle_map_rows(Session& session, store::Store& store, const model::LogFilter& filter) {
    const auto cache = cached_contacts(session, store);
    const model::ConfirmationLabels& labels = confirmation_labels(*cache);
    const auto& new_ones = mark_index_of(*cache)->marks;
    const model::LogFilterMatcher matcher(filter);
    std::vector<Candidate> candidates;
    const std::vector<SharedView>& contacts = *cache->contacts;
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        const QsoView& v = *contacts[i];
        const Qso* qso = model::current_qso(v);
        if (model::is_live(v) && matcher.variant_matches(v, qso, new_ones, labels, searched_text_at(*cache, i)))
            candidates.push_back({&v, qso});
    }
    model::FacetCounter counter(filter, nullptr);
    for (const Candidate& c : candidates)
        if (c.content != nullptr) counter.add(*c.content);
    model::FilterFacets facets = std::move(counter).finish(work_profiles(store.connection));

    model::MapStations stations;
    for (const Candidate& c : candidates) {
        // Unlike the rows, a contact without content is dropped here, so it enters neither the
        // total nor the unlocated count.
        if (c.content == nullptr || !matcher.facets_admit(*c.content)) continue;
        model::add_map_contact(stations, *c.view, *c.content, labels);
    }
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

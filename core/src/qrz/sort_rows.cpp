#include "qrz/sort_rows.hpp"

#include <algorithm>

namespace korvale::qrz {

bool operator<(const ContactSortRow& a, const ContactSortRow& b) noexcept {
    if (a.missing != b.missing) return !a.missing;
    if (a.key != b.key) return a.key < b.key;
    return a.id < b.id;
}

const model::Qso* sort_source(const model::QsoView& view, const std::map<Uuid, model::Qso>& trashed) {
    if (model::is_live(view)) {
        if (const model::Qso* q = model::current_qso(view)) return q;
    }
    const auto it = trashed.find(view.id);
    return it == trashed.end() ? nullptr : &it->second;
}

std::vector<ContactSortRow> contact_sort_rows(std::span<const model::QsoView* const> views,
                                              const std::map<Uuid, model::Qso>& trashed, SortColumn column) {
    std::vector<ContactSortRow> rows;
    rows.reserve(views.size());
    for (const model::QsoView* v : views) {
        const model::Qso* q = sort_source(*v, trashed);
        std::string_view key;
        if (q) switch (column) {
                case SortColumn::time: key = q->start_utc; break;
                case SortColumn::call: key = q->call; break;
                case SortColumn::mode: key = q->mode; break;
                case SortColumn::band: key = q->band; break;
            }
        rows.push_back(ContactSortRow{q == nullptr, key, v->id, v});
    }
    return rows;
}

std::vector<ContactSortRow> band_sort_rows(std::span<const model::QsoView* const> views,
                                           std::span<const std::string> band_keys,
                                           const std::map<Uuid, model::Qso>& trashed) {
    std::vector<ContactSortRow> rows;
    const std::size_t n = std::min(views.size(), band_keys.size());
    rows.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        rows.push_back(ContactSortRow{sort_source(*views[i], trashed) == nullptr, band_keys[i], views[i]->id, views[i]});
    return rows;
}

std::vector<std::pair<std::string, std::uint64_t>> station_count_pairs(std::map<std::string, std::uint64_t> counts) {
    std::vector<std::pair<std::string, std::uint64_t>> out;
    out.reserve(counts.size());
    while (!counts.empty()) {
        auto node = counts.extract(counts.begin());
        out.emplace_back(std::move(node.key()), node.mapped());
    }
    return out;
}

}  // namespace korvale::qrz

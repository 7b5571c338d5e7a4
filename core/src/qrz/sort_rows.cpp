/*
 * Picks the contact a view is sorted by and turns a map of counts into a list.
 */
#include "qrz/sort_rows.hpp"

namespace korvale::qrz {

const model::Qso* sort_source(const model::QsoView& view, const std::map<Uuid, model::Qso>& trashed) {
    if (const model::Qso* q = model::current_qso(view)) return q;
    const auto it = trashed.find(view.id);
    // The pointer refers into the caller's map, which must outlive its use.
    return it == trashed.end() ? nullptr : &it->second;
}

std::vector<std::pair<std::string, std::uint64_t>> station_count_pairs(std::map<std::string, std::uint64_t> counts) {
    std::vector<std::pair<std::string, std::uint64_t>> out;
    out.reserve(counts.size());
    while (!counts.empty()) {
        // Map keys are const in place; extracting the node lets the string be moved out.
        auto node = counts.extract(counts.begin());
        out.emplace_back(std::move(node.key()), node.mapped());
    }
    return out;
}

}  // namespace korvale::qrz

/*
 * Keeps exclusion entries sorted by id, each pointing by number at a text stored once in a shared
 * table. Setting a reason first resolves its number, then appends, replaces or inserts the entry;
 * lookup is a binary search that relies on that order.
 */
#include "programs/exclusions.hpp"

#include <algorithm>
#include <stdexcept>

namespace korvale::programs {

Exclusions::Exclusions(std::initializer_list<std::pair<Uuid, std::string_view>> items) {
    for (const auto& [id, reason] : items) set(id, reason);
}

std::uint32_t Exclusions::number_of(std::string_view reason) {
    // The bounds test covers an empty table and a last_ left over from before clear(). Reasons a,
    // b, a get numbers 0, 1, 0, with two texts stored.
    if (last_ < texts_.size() && texts_[last_] == reason) return last_;
    const auto at = static_cast<std::size_t>(std::find(texts_.begin(), texts_.end(), reason) - texts_.begin());
    if (at == texts_.size()) texts_.emplace_back(reason);
    return last_ = static_cast<std::uint32_t>(at);
}

void Exclusions::set(const Uuid& id, std::string_view reason) {
    const std::uint32_t number = number_of(reason);
    // Strictly greater, so an id equal to the last one falls through to the search and is
    // replaced, not duplicated.
    if (entries_.empty() || entries_.back().id < id) {
        entries_.push_back({id, number});
        return;
    }
    const auto at =
        std::lower_bound(entries_.begin(), entries_.end(), id, [](const Entry& e, const Uuid& k) { return e.id < k; });
    if (at != entries_.end() && at->id == id)
        at->reason = number;
    else
        entries_.insert(at, {id, number});
}

std::string_view Exclusions::at(const Uuid& id) const {
    const auto found =
        std::lower_bound(entries_.begin(), entries_.end(), id, [](const Entry& e, const Uuid& k) { return e.id < k; });
    if (found == entries_.end() || found->id != id) throw std::out_of_range("Exclusions::at");
    return texts_[found->reason];
}

bool Exclusions::operator==(const Exclusions& other) const {
    return std::equal(begin(), end(), other.begin(), other.end(), [](const value_type& a, const value_type& b) {
        return a.first == b.first && a.second == b.second;
    });
}

}  // namespace korvale::programs

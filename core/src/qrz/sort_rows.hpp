#pragma once
// Sort rows of the contact list and the per-station counts of an import.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ids.hpp"
#include "model/qso.hpp"
#include "model/view.hpp"

namespace korvale::qrz {

enum class SortColumn : std::uint8_t { time, call, band, mode };

// One view's row: views without a contact to sort by come last, then the
// column text in byte order, then the id.
struct ContactSortRow {
    bool missing = false;
    std::string_view key;
    Uuid id;
    const model::QsoView* view = nullptr;
};
bool operator<(const ContactSortRow& a, const ContactSortRow& b) noexcept;

// The contact a view sorts by: a live view's current contact, else the
// trashed contact kept under its id, else none.
const model::Qso* sort_source(const model::QsoView& view, const std::map<Uuid, model::Qso>& trashed);

// Rows by start, call or mode (the texts are the contacts'; the rows live no
// longer than the views and the map). Not for band.
std::vector<ContactSortRow> contact_sort_rows(std::span<const model::QsoView* const> views,
                                              const std::map<Uuid, model::Qso>& trashed, SortColumn column);
// Rows by the band keys the caller made, paired with the views by position.
std::vector<ContactSortRow> band_sort_rows(std::span<const model::QsoView* const> views,
                                           std::span<const std::string> band_keys,
                                           const std::map<Uuid, model::Qso>& trashed);

// The counts as (callsign, count) pairs in callsign byte order.
std::vector<std::pair<std::string, std::uint64_t>> station_count_pairs(std::map<std::string, std::uint64_t> counts);

}  // namespace korvale::qrz

#pragma once
// What the contact list sorts a view by, and the per-station counts of an
// import.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/ids.hpp"
#include "model/qso.hpp"
#include "model/view.hpp"

namespace korvale::qrz {

// The contact a view sorts by: a live view's current contact, else the
// trashed contact kept under its id, else none.
const model::Qso* sort_source(const model::QsoView& view, const std::map<Uuid, model::Qso>& trashed);

// The counts as (callsign, count) pairs in callsign byte order.
std::vector<std::pair<std::string, std::uint64_t>> station_count_pairs(std::map<std::string, std::uint64_t> counts);

}  // namespace korvale::qrz

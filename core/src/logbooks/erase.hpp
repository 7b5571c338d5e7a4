#pragma once
// Erasing contacts from the trash: the only way content leaves the log.
#include <cstddef>
#include <string>
#include <vector>

#include "base/ids.hpp"
#include "base/time.hpp"
#include "store/store.hpp"

namespace korvale::logbooks {

struct PurgeEntry {
    Uuid id;
    std::vector<std::string> expected_heads;
};

// One purge event per contact, carrying what stays of the contact's events;
// then a full rebuild drops their content, and after the commit a truncating
// checkpoint leaves no copy in the write-ahead log. Returns the number of
// purge events.
std::size_t purge(store::Store& store, std::vector<PurgeEntry> entries, const Clock& clock = system_clock());

}  // namespace korvale::logbooks

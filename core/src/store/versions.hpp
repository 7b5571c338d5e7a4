#pragma once
// Versioned replicated records (settings, presets): which version of a key
// is the latest, and the time a new version takes.
#include <string>
#include <string_view>
#include <vector>

#include "base/ids.hpp"
#include "base/time.hpp"

namespace korvale::store {

// What ranks one version against another of the same key.
struct VersionRank {
    std::string_view updated_at;
    Uuid device;
    std::string_view digest;
};

// True when a ranks above b: the later instant that updated_at names, then
// the greater text, then the greater device (its 16 bytes), then the greater
// digest. For the 24-character UTC form every device writes, instant order
// and text order agree; comparing instants first keeps a version written in
// another RFC 3339 form (an offset, fewer fraction digits) from winning or
// losing by its spelling. A time that does not parse ranks below every one
// that does.
bool ranks_above(const VersionRank& a, const VersionRank& b);

// The time of a new version: now cut to whole milliseconds, then moved to one
// millisecond after every stored time not earlier than it, so the new version
// is later than each of them even when another device's clock runs ahead.
// Times that do not parse are ignored.
UtcTime next_version_time(UtcTime now, const std::vector<std::string>& stored);

// "2026-03-05T14:07:09.120Z"
std::string version_timestamp(UtcTime t);

}  // namespace korvale::store

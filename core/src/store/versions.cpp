#include "store/versions.hpp"

#include <optional>

namespace korvale::store {
namespace {

std::optional<UtcTime> instant(std::string_view text) {
    auto parsed = parse_rfc3339(text);
    if (!parsed) return std::nullopt;
    return parsed->utc;
}

UtcTime to_millis(UtcTime t) {
    t.nanos -= t.nanos % 1'000'000;
    return t;
}

UtcTime plus_one_milli(UtcTime t) {
    t = to_millis(t);
    // during a leap second nanos runs up to 2e9; either way the next
    // millisecond past the end of the second is the next second's first
    const std::uint32_t end = t.nanos >= 1'000'000'000u ? 2'000'000'000u : 1'000'000'000u;
    t.nanos += 1'000'000;
    if (t.nanos >= end) {
        t.seconds += 1;
        t.nanos -= end;
    }
    return t;
}

}  // namespace

bool ranks_above(const VersionRank& a, const VersionRank& b) {
    const auto ta = instant(a.updated_at);
    const auto tb = instant(b.updated_at);
    if (ta.has_value() != tb.has_value()) return ta.has_value();
    if (ta && *ta != *tb) return *ta > *tb;
    if (a.updated_at != b.updated_at) return a.updated_at > b.updated_at;
    if (a.device != b.device) return a.device > b.device;
    return a.digest > b.digest;
}

UtcTime next_version_time(UtcTime now, const std::vector<std::string>& stored) {
    UtcTime candidate = to_millis(now);
    // one pass in stored order, as each bump can only move the candidate later
    for (const std::string& text : stored) {
        const auto t = instant(text);
        if (t && !(*t < candidate)) candidate = plus_one_milli(*t);
    }
    return candidate;
}

std::string version_timestamp(UtcTime t) { return format_rfc3339_millis_z(t); }

}  // namespace korvale::store

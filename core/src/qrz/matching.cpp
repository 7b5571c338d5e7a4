#include "qrz/matching.hpp"

#include <cstdlib>


namespace korvale::qrz {
namespace {

std::int64_t floor_div(std::int64_t a, std::int64_t b) noexcept {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

std::int64_t item_minute(const std::pair<std::int64_t, std::size_t>& p) noexcept { return p.first; }
std::size_t item_position(const std::pair<std::int64_t, std::size_t>& p) noexcept { return p.second; }
std::int64_t item_minute(const GroupItem& g) noexcept { return g.minute; }
std::size_t item_position(const GroupItem& g) noexcept { return g.position; }

// The first item within the bound becomes the best; a later one replaces it
// only when strictly closer.
template <class Items, class Admit>
std::optional<Candidate> closest(const Items& items, std::int64_t probe, std::int64_t bound, Admit&& admit) {
    std::optional<Candidate> best;
    std::int64_t best_distance = 0;
    for (const auto& item : items) {
        if (!admit(item)) continue;
        const std::int64_t minute = item_minute(item);
        const std::int64_t distance = std::llabs(minute - probe);
        if (distance > bound) continue;
        if (!best || distance < best_distance) {
            best = Candidate{item_position(item), minute - probe};
            best_distance = distance;
        }
    }
    return best;
}

}  // namespace

void qrz_index(std::span<const model::Qso> list, MinuteIndex& minutes, CallIndex& calls) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto minute = qrz_start_minute(list[i]);
        if (!minute) continue;
        MatchKey key = qrz_match_key(list[i]);
        calls.groups[qrz_call_group_key(list[i])].push_back(GroupItem{*minute, i, key.band, key.mode});
        minutes.keys[std::move(key)].emplace_back(*minute, i);
    }
}

MinuteIndex qrz_minute_index(std::span<const model::Qso> list) {
    MinuteIndex minutes;
    CallIndex calls;
    qrz_index(list, minutes, calls);
    return minutes;
}

CallIndex qrz_call_index(std::span<const model::Qso> list) {
    MinuteIndex minutes;
    CallIndex calls;
    qrz_index(list, minutes, calls);
    return calls;
}

std::optional<Candidate> qrz_find_near(const MinuteIndex& index, const model::Qso& probe) {
    const auto minute = qrz_start_minute(probe);
    if (!minute) return std::nullopt;
    const auto it = index.keys.find(qrz_match_key(probe));
    if (it == index.keys.end()) return std::nullopt;
    return closest(it->second, *minute, 5, [](const auto&) { return true; });
}

const CallGroup* qrz_call_group(const CallIndex& index, const model::Qso& probe) {
    const auto it = index.groups.find(qrz_call_group_key(probe));
    return it == index.groups.end() ? nullptr : &it->second;
}

std::optional<Candidate> qrz_find_within_15_minutes(const CallIndex& index, const model::Qso& probe) {
    const auto minute = qrz_start_minute(probe);
    if (!minute) return std::nullopt;
    const CallGroup* group = qrz_call_group(index, probe);
    if (!group) return std::nullopt;
    const MatchKey key = qrz_match_key(probe);
    return closest(*group, *minute, 15, [&](const GroupItem& g) { return g.band == key.band && g.mode == key.mode; });
}

std::optional<Candidate> qrz_find_same_day(const CallIndex& index, const model::Qso& probe) {
    const auto seconds = qrz_start_seconds(probe);
    if (!seconds) return std::nullopt;
    const std::int64_t minute = *seconds / 60;
    const std::int64_t day = floor_div(*seconds, 86400);
    const CallGroup* group = qrz_call_group(index, probe);
    if (!group) return std::nullopt;
    const MatchKey key = qrz_match_key(probe);
    return closest(*group, minute, INT64_MAX, [&](const GroupItem& g) {
        return g.band == key.band && g.mode == key.mode && floor_div(g.minute, 1440) == day;
    });
}

std::optional<Candidate> qrz_find_closest_in_group(const CallIndex& index, const model::Qso& probe) {
    const auto minute = qrz_start_minute(probe);
    if (!minute) return std::nullopt;
    const CallGroup* group = qrz_call_group(index, probe);
    if (!group) return std::nullopt;
    return closest(*group, *minute, 1440, [](const GroupItem&) { return true; });
}

std::vector<QrzEntry> qrz_unplaced_entries(std::span<const model::Qso> local, std::vector<QrzEntry> entries) {
    MinuteIndex minutes;
    CallIndex calls;
    qrz_index(local, minutes, calls);
    ContactKeySet kept_keys;
    std::vector<QrzEntry> kept;
    for (QrzEntry& e : entries) {
        if (qrz_find_near(minutes, e) || qrz_find_within_15_minutes(calls, e) || qrz_find_same_day(calls, e)) continue;
        if (!kept_keys.insert(qrz_contact_key(e)).second) continue;
        kept.push_back(std::move(e));
    }
    return kept;
}

}  // namespace korvale::qrz

/*
 * Indexes a list of contacts by match key and by call group, then finds for a probe contact the
 * indexed item nearest in time. One pass numbers the keys and collects the items; a counting sort
 * then lays each key's items side by side, so a key number leads straight to a span. The finders
 * turn the probe into the same key text, take that span and scan it with their own bound and
 * filter. A Candidate's position counts in the list that was indexed, so that list must keep its
 * order while results are in use.
 */
#include "qrz/matching.hpp"

#include <cstdlib>
#include <string>

#include "base/text.hpp"
#include "model/callsign.hpp"

namespace korvale::qrz {
namespace {

// Rounds towards minus infinity, where plain division rounds towards zero. Minute -1 divided by
// 1440 gives -1, the day before day 0; truncation would give 0 and merge two days. b must not be
// zero.
std::int64_t floor_div(std::int64_t a, std::int64_t b) noexcept {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// These overloads let closest read the pairs of MinuteIndex and the GroupItems of CallIndex alike.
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
        // The bound itself still counts: with a bound of 5, an item 5 minutes away is kept and one
        // 6 minutes away is not.
        if (distance > bound) continue;
        // The strict comparison settles ties by list order. For probe minute 100 and items 98 and
        // 102, both 2 away, whichever comes first in the list stays.
        if (!best || distance < best_distance) {
            // The sign is kept here although the choice used the distance: item 98 for probe 100
            // gives -2.
            best = Candidate{item_position(item), minute - probe};
            best_distance = distance;
        }
    }
    return best;
}

// Items put together key by key, list order kept within a key: a counting
// sort by key number.
template <class Item>
void group_by_key(const std::vector<std::uint32_t>& key_of, std::size_t keys, std::vector<Item>& items,
                  std::vector<std::uint32_t>& starts) {
    // Counts go one slot above their key, so that the running sum turns them into starts. Keys 0,
    // 1, 0 count as {0, 2, 1} and sum to {0, 2, 3}: key 0 has items 0 and 1, key 1 has item 2. The
    // extra last slot closes the span of the last key.
    starts.assign(keys + 1, 0);
    for (const std::uint32_t k : key_of) ++starts[k + 1];
    for (std::size_t k = 1; k <= keys; ++k) starts[k] += starts[k - 1];
    // A separate copy serves as write cursors, since starts must still hold each key's first slot
    // afterwards.
    std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
    std::vector<Item> sorted(items.size());
    // key_of[i] belongs to items[i], so both vectors must have the same length. Going forwards
    // keeps the list order within a key, on which the tie rule of closest rests.
    for (std::size_t i = 0; i < items.size(); ++i) sorted[next[key_of[i]]++] = std::move(items[i]);
    items = std::move(sorted);
}

// The span points into the index, so it must not outlive the index or a refill of it. id must be a
// number the key table gave out, not npos.
template <class Item>
std::span<const Item> items_of(const std::vector<Item>& items, const std::vector<std::uint32_t>& starts,
                               std::uint32_t id) {
    return std::span<const Item>(items).subspan(starts[id], starts[id + 1] - starts[id]);
}

// Every item, or those whose key one of the probes has.
void index_items(std::span<const model::Qso> list, MinuteIndex& minutes, CallIndex& calls, const ProbeKeys* probes) {
    minutes = {};
    calls = {};
    // These run parallel to minutes.keys and calls.groups: each push to one needs its push to the
    // other, or group_by_key files items under the wrong key.
    std::vector<std::uint32_t> match_of, group_of;
    if (probes) {
        minutes.ids.reserve(probes->match_keys.size());
        calls.ids.reserve(probes->call_groups.size());
    } else {
        match_of.reserve(list.size());
        group_of.reserve(list.size());
        minutes.keys.reserve(list.size());
        calls.groups.reserve(list.size());
        minutes.ids.reserve(list.size());
        calls.ids.reserve(list.size());
    }
    // Without a probe table every key is wanted; with one, a key must already be in it.
    const auto wanted = [](const KeyTable* probed, std::string_view key) {
        return !probed || probed->find(key) != KeyTable::npos;
    };
    std::string match, group;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // A call without a slash is its own stripped and base call: one
        // that no probe's keys hold has neither key wanted.
        if (probes && list[i].call.find('/') == std::string::npos &&
            probes->calls.find(text::ascii_upper(text::trim(list[i].call))) == KeyTable::npos)
            continue;
        match.clear();
        append_match_key(match, list[i]);
        group.clear();
        append_call_group_key(group, list[i]);
        const bool by_match = wanted(probes ? &probes->match_keys : nullptr, match);
        const bool by_group = wanted(probes ? &probes->call_groups : nullptr, group);
        if (!by_match && !by_group) continue;
        // Read after the key test, so contacts that no probe can ask for cost no time parsing.
        const auto minute = qrz_start_minute(list[i]);
        if (!minute) continue;
        if (by_match) {
            match_of.push_back(minutes.ids.intern(match));
            // i is the position in the whole list, not in the index, so skipped contacts leave
            // gaps in the positions and not shifts.
            minutes.keys.emplace_back(*minute, i);
        }
        if (by_group) {
            // The number comes from the band and mode part of the match key, while band_mode_of
            // looks it up with append_band_mode_key. Both must produce the same text, or no group
            // item passes the band and mode filter.
            const std::uint32_t band_mode = calls.band_modes.intern(match_key_band_mode(match));
            group_of.push_back(calls.ids.intern(group));
            calls.groups.push_back(GroupItem{*minute, i, band_mode});
        }
    }
    // Sorting waits until the pass is over, because the number of keys is known only then.
    group_by_key(match_of, minutes.ids.size(), minutes.keys, minutes.starts);
    group_by_key(group_of, calls.ids.size(), calls.groups, calls.starts);
}

}  // namespace

void qrz_index(std::span<const model::Qso> list, MinuteIndex& minutes, CallIndex& calls) {
    index_items(list, minutes, calls, nullptr);
}

void qrz_index(std::span<const model::Qso> list, MinuteIndex& minutes, CallIndex& calls, const ProbeKeys& probes) {
    index_items(list, minutes, calls, &probes);
}

// Collects what index_items filters by. An index built with these keys answers fully for these
// probes; another contact may get no candidate although the whole list holds one.
ProbeKeys qrz_probe_keys(std::span<const model::Qso> probes) {
    ProbeKeys keys;
    keys.match_keys.reserve(probes.size());
    keys.call_groups.reserve(probes.size());
    std::string key;
    for (const model::Qso& q : probes) {
        key.clear();
        append_match_key(key, q);
        keys.match_keys.intern(key);
        key.clear();
        append_call_group_key(key, q);
        keys.call_groups.intern(key);
        keys.calls.intern(qrz_strip_call_suffix(q.call));
        keys.calls.intern(model::base_callsign(q.call));
    }
    return keys;
}

std::optional<Candidate> qrz_find_near(const MinuteIndex& index, const model::Qso& probe) {
    const auto minute = qrz_start_minute(probe);
    if (!minute) return std::nullopt;
    std::string key;
    append_match_key(key, probe);
    const std::uint32_t id = index.ids.find(key);
    if (id == KeyTable::npos) return std::nullopt;
    // The shared match key has settled everything but the time, so every item is admitted.
    return closest(items_of(index.keys, index.starts, id), *minute, 5, [](const auto&) { return true; });
}

CallGroup qrz_call_group(const CallIndex& index, const model::Qso& probe) {
    std::string key;
    append_call_group_key(key, probe);
    const std::uint32_t id = index.ids.find(key);
    if (id == KeyTable::npos) return {};
    return items_of(index.groups, index.starts, id);
}

namespace {

// The number of the probe's band and mode in the index; none when no item
// has them.
std::optional<std::uint32_t> band_mode_of(const CallIndex& index, const model::Qso& probe) {
    std::string key;
    append_band_mode_key(key, probe);
    const std::uint32_t id = index.band_modes.find(key);
    if (id == KeyTable::npos) return std::nullopt;
    return id;
}

}  // namespace

std::optional<Candidate> qrz_find_within_15_minutes(const CallIndex& index, const model::Qso& probe) {
    const auto minute = qrz_start_minute(probe);
    if (!minute) return std::nullopt;
    const CallGroup group = qrz_call_group(index, probe);
    if (group.empty()) return std::nullopt;
    const auto band_mode = band_mode_of(index, probe);
    if (!band_mode) return std::nullopt;
    // band_mode_of searches the numbers of all groups, so a number it finds may not occur in this
    // group; the filter then admits nothing and the result is empty.
    return closest(group, *minute, 15, [&](const GroupItem& g) { return g.band_mode == *band_mode; });
}

// The limit is the calendar day and not 24 hours: 23:50 and 00:10 the next day are 20 minutes
// apart yet do not match, while 00:10 and 23:50 of one day do.
std::optional<Candidate> qrz_find_same_day(const CallIndex& index, const model::Qso& probe) {
    const auto seconds = qrz_start_seconds(probe);
    if (!seconds) return std::nullopt;
    const std::int64_t minute = *seconds / 60;
    const std::int64_t day = floor_div(*seconds, 86400);
    const CallGroup group = qrz_call_group(index, probe);
    if (group.empty()) return std::nullopt;
    const auto band_mode = band_mode_of(index, probe);
    if (!band_mode) return std::nullopt;
    // The largest bound switches off the distance test and leaves the day filter as the limit.
    // Minute 1439 falls on day 0 and minute 1440 on day 1.
    return closest(group, minute, INT64_MAX,
                   [&](const GroupItem& g) { return g.band_mode == *band_mode && floor_div(g.minute, 1440) == day; });
}

std::optional<Candidate> qrz_find_closest_in_group(const CallIndex& index, const model::Qso& probe) {
    const auto minute = qrz_start_minute(probe);
    if (!minute) return std::nullopt;
    const CallGroup group = qrz_call_group(index, probe);
    if (group.empty()) return std::nullopt;
    // 1440 minutes are 24 hours either way, so unlike the same-day finder this one may cross
    // midnight.
    return closest(group, *minute, 1440, [](const GroupItem&) { return true; });
}

std::vector<QrzEntry> qrz_unplaced_entries(std::span<const model::Qso> local, std::vector<QrzEntry> entries) {
    MinuteIndex minutes;
    CallIndex calls;
    qrz_index(local, minutes, calls);
    ContactKeySet kept_keys;
    std::vector<QrzEntry> kept;
    for (QrzEntry& e : entries) {
        if (qrz_find_near(minutes, e) || qrz_find_within_15_minutes(calls, e) || qrz_find_same_day(calls, e)) continue;
        // The key is recorded after the finders have failed and before the entry is moved from. Of
        // several unplaced entries with one key, the first is kept.
        if (!kept_keys.insert(qrz_contact_key(e)).second) continue;
        kept.push_back(std::move(e));
    }
    return kept;
}

}  // namespace korvale::qrz

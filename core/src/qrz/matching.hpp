#pragma once
// Finding the contact a QRZ entry most likely stands for when no contact
// shares its ContactKey: indexes over one side's list, probed with a contact
// of the other side. Computed in memory; nothing is written.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/qso.hpp"
#include "qrz/key_table.hpp"
#include "qrz/keys.hpp"

namespace korvale::qrz {

// Per MatchKey, (start minute, position) in list order; contacts without a
// start minute are left out but keep their positions. The keys are numbered
// in a table and their items lie together, key after key.
struct MinuteIndex {
    KeyTable ids;
    std::vector<std::uint32_t> starts;  // items of key i: keys[starts[i], starts[i + 1])
    std::vector<std::pair<std::int64_t, std::size_t>> keys;
};

// An element of a call group: the group fixes station and base call, so of
// its MatchKey only the band and mode parts are kept, as their number.
struct GroupItem {
    std::int64_t minute = 0;
    std::size_t position = 0;
    std::uint32_t band_mode = 0;
};
using CallGroup = std::span<const GroupItem>;

struct CallIndex {
    KeyTable ids, band_modes;
    std::vector<std::uint32_t> starts;  // items of group i: groups[starts[i], starts[i + 1])
    std::vector<GroupItem> groups;
};

// The chosen element and its start minute minus the probe's.
struct Candidate {
    std::size_t position = 0;
    std::int64_t minutes = 0;
    bool operator==(const Candidate&) const = default;
};

// Both indexes over one list in one pass.
void qrz_index(std::span<const model::Qso> list, MinuteIndex& minutes, CallIndex& calls);

// The MatchKeys and call groups a few probes will ask for. An index of a
// long list that only those probes read needs only the items sharing one.
struct ProbeKeys {
    KeyTable match_keys, call_groups;
    // The calls in those keys: the stripped and the base call of every probe.
    KeyTable calls;
};
ProbeKeys qrz_probe_keys(std::span<const model::Qso> probes);
// As above, keeping in each index only the items whose key a probe has:
// every probe of them finds what it would in the whole index.
void qrz_index(std::span<const model::Qso> list, MinuteIndex& minutes, CallIndex& calls, const ProbeKeys& probes);

// Same MatchKey, at most 5 minutes off; the closest, the earlier on a tie.
std::optional<Candidate> qrz_find_near(const MinuteIndex& index, const model::Qso& probe);
CallGroup qrz_call_group(const CallIndex& index, const model::Qso& probe);
// Same station, base call, band and mode key, at most 15 minutes off.
std::optional<Candidate> qrz_find_within_15_minutes(const CallIndex& index, const model::Qso& probe);
// As above on the probe's UTC day, without a bound on the distance.
std::optional<Candidate> qrz_find_same_day(const CallIndex& index, const model::Qso& probe);
// Among every item of the probe's group, whatever its band and mode, the
// closest within a day.
std::optional<Candidate> qrz_find_closest_in_group(const CallIndex& index, const model::Qso& probe);

using ContactKeySet = std::unordered_set<ContactKey, ContactKeyHash>;

// Of the entries, those no contact of the local list is near, within 15
// minutes of or on the same day as, at most one per ContactKey, in order.
std::vector<QrzEntry> qrz_unplaced_entries(std::span<const model::Qso> local, std::vector<QrzEntry> entries);

}  // namespace korvale::qrz

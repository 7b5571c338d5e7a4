#include "confirmation_match/match.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "base/text.hpp"
#include "base/time.hpp"
#include "logbooks/view_queries.hpp"
#include "model/bands.hpp"
#include "model/callsign.hpp"

namespace korvale::confirmation_match {

namespace {

// Far before any date a start can name, so that no contact is inside the
// window of a record whose start does not read.
constexpr std::int64_t kUnreadableTime = -(std::int64_t{1} << 62);
constexpr std::int64_t kInfinite = std::numeric_limits<std::int64_t>::max();

struct KeyHash {
    std::size_t operator()(const RecordKey& key) const noexcept {
        std::size_t h = 0;
        for (const std::string& part : key) h = h * 0x100000001B3ULL ^ std::hash<std::string_view>{}(part);
        return h;
    }
};

std::optional<std::int64_t> start_of(const model::Qso& qso) {
    const auto parsed = parse_rfc3339(qso.start_utc);
    if (!parsed) return std::nullopt;
    return parsed->utc.seconds;
}

// What a record claims of a contact it is a best candidate of; ordered by
// level, then distance, then a whole-second record before a minutes-only one.
struct Rank {
    std::uint8_t level = 0;
    std::int64_t distance = 0;
    bool minutes_only = false;
    auto operator<=>(const Rank&) const = default;
};

struct Claim {
    Rank rank;
    std::size_t group = 0;
    bool unique = true;
};

struct Kept {
    std::vector<std::size_t> list;  // the first kCandidateCap
    std::size_t total = 0;
    Rank rank;
    std::size_t group = 0;
};

template <class Views>
std::vector<MatchingContact> collect(const Views& views) {
    std::vector<MatchingContact> out;
    for (const auto& v : views) {
        const model::QsoView& view = model::view_of(v);
        const model::Qso* qso = model::current_qso(view);
        if (!qso) continue;
        MatchingContact& contact = out.emplace_back(MatchingContact{view.id, {}, *qso});
        contact.heads.reserve(view.variants.size());
        for (const model::Variant& variant : view.variants) contact.heads.push_back(variant.head.text());
    }
    return out;
}

}  // namespace

std::vector<MatchingContact> collect_matching_contacts(std::span<const model::QsoView> views) { return collect(views); }
std::vector<MatchingContact> collect_matching_contacts(std::span<const model::SharedView> views) {
    return collect(views);
}

LogContacts stored_log_contacts(store::Store& store) {
    return [&store] { return collect_matching_contacts(logbooks::current_qso_views(store)); };
}

namespace {

// The strict key's last three parts, made into the caller's key so that its
// strings are reused from one contact to the next.
void key_after_station(const model::Qso& q, RecordKey& key) {
    const std::string_view submode = text::trim(q.submode);
    key[1] = text::ascii_upper(text::trim(q.call));
    key[2] = model::band_key(q.band);
    key[3] = model::mode_group_of(submode.empty() ? q.mode : q.submode);
}

// Both levels' keys of a record or contact. Returns false when the relaxed
// key is the strict one, and leaves it as it was: only a worked call with a
// slash has a base call of its own.
class LotwKeys {
public:
    bool operator()(const model::Qso& q, RecordKey& strict, RecordKey& relaxed) {
        // A log is mostly one station, so its base call is made once.
        if (!known_station_ || q.station_callsign != station_) {
            station_ = q.station_callsign;
            station_base_ = model::base_callsign(station_);
            known_station_ = true;
        }
        strict[0] = station_base_;
        key_after_station(q, strict);
        if (strict[1].find('/') == std::string::npos) return false;
        relaxed = strict;
        relaxed[1] = model::base_callsign(strict[1]);
        return true;
    }

private:
    bool known_station_ = false;
    std::string station_, station_base_;
};

}  // namespace

RecordKey lotw_record_key(const model::Qso& record, KeyLevel level) {
    RecordKey key;
    key[0] = model::base_callsign(record.station_callsign);
    key_after_station(record, key);
    if (level == KeyLevel::relaxed) key[1] = model::base_callsign(key[1]);
    return key;
}

namespace {

// A contact inside a record's window at one level: its start and position.
struct Near {
    std::int64_t start;
    std::size_t position;
    auto operator<=>(const Near&) const = default;
};

// The records of one level by key hash, open addressed: a probe per
// contact costs one or two cache lines where a search of a sorted index
// costs a dozen.
class RecordIndex {
public:
    explicit RecordIndex(std::size_t records) {
        std::size_t size = 16;
        while (size < 2 * records) size *= 2;
        slots_.assign(size, {0, kEmpty});
        mask_ = size - 1;
    }
    void add(std::size_t hash, std::size_t record) {
        std::size_t at = hash & mask_;
        while (slots_[at].second != kEmpty) at = (at + 1) & mask_;
        slots_[at] = {hash, record};
    }
    // Calls found(record) for every record added with this hash.
    template <class Found>
    void each(std::size_t hash, Found&& found) const {
        for (std::size_t at = hash & mask_; slots_[at].second != kEmpty; at = (at + 1) & mask_)
            if (slots_[at].first == hash) found(slots_[at].second);
    }

private:
    static constexpr std::size_t kEmpty = std::numeric_limits<std::size_t>::max();
    std::vector<std::pair<std::size_t, std::size_t>> slots_;  // (key hash, record)
    std::size_t mask_ = 0;
};

template <class KeysFn>
std::vector<MatchOutcome> match_with(std::span<const DownloadedRecord> records,
                                     std::span<const MatchingContact> contacts, std::int64_t window, KeysFn keys) {
    window = std::max<std::int64_t>(window, 0);
    const KeyHash hash;
    // Downloads are a few thousand records against a log of up to hundreds
    // of thousands of contacts, so the records are indexed and every
    // contact looks itself up once per level.
    struct Wanted {
        RecordKey key;
        std::int64_t lo = 0, hi = 0;
    };
    std::array<std::vector<Wanted>, 2> wanted;
    std::array<RecordIndex, 2> index{RecordIndex(records.size()), RecordIndex(records.size())};
    for (auto& level : wanted) level.reserve(records.size());
    RecordKey strict, relaxed;
    for (std::size_t r = 0; r < records.size(); ++r) {
        const DownloadedRecord& record = records[r];
        const std::int64_t lo = start_of(record.qso).value_or(kUnreadableTime);
        const std::int64_t hi = record.minutes_only ? lo + 59 : lo;
        const bool differs = keys(record.qso, strict, relaxed);
        const std::size_t strict_hash = hash(strict);
        index[0].add(strict_hash, r);
        index[1].add(differs ? hash(relaxed) : strict_hash, r);
        wanted[0].push_back({strict, lo, hi});
        wanted[1].push_back({differs ? relaxed : strict, lo, hi});
    }

    std::array<std::vector<std::vector<Near>>, 2> near;
    for (auto& level : near) level.resize(records.size());
    for (std::size_t position = 0; position < contacts.size(); ++position) {
        const bool differs = keys(contacts[position].qso, strict, relaxed);
        const std::size_t strict_hash = hash(strict);
        // Most contacts share no key with any record: their start is never
        // read.
        std::optional<std::optional<std::int64_t>> read;
        for (std::size_t level = 0; level < 2; ++level) {
            const RecordKey& key = level == 1 && differs ? relaxed : strict;
            index[level].each(level == 1 && differs ? hash(relaxed) : strict_hash, [&](std::size_t r) {
                if (!read) read = start_of(contacts[position].qso);
                const std::optional<std::int64_t>& start = *read;
                if (!start) return;
                const Wanted& w = wanted[level][r];
                if (*start < w.lo - window || *start > w.hi + window || w.key != key) return;
                near[level][r].push_back({*start, position});
            });
        }
    }

    std::unordered_map<RecordKey, std::size_t, KeyHash> groups;
    std::vector<std::optional<Claim>> claims(contacts.size());
    std::vector<Kept> kept(records.size());
    std::vector<std::size_t> list;
    for (std::size_t r = 0; r < records.size(); ++r) {
        const DownloadedRecord& record = records[r];
        const std::int64_t lo = wanted[0][r].lo, hi = wanted[0][r].hi;
        const std::size_t group = groups.try_emplace(wanted[0][r].key, groups.size()).first->second;

        Rank best{2, kInfinite, record.minutes_only};
        list.clear();
        for (std::uint8_t level = 0; level < 2 && list.empty(); ++level) {
            // In start order, then log order, as the candidates are listed.
            std::vector<Near>& inside = near[level][r];
            std::sort(inside.begin(), inside.end());
            for (const Near& n : inside) {
                const std::int64_t t = n.start;
                const std::int64_t distance = t < lo ? lo - t : t > hi ? t - hi : 0;
                const auto here = std::pair(level, distance), so_far = std::pair(best.level, best.distance);
                if (here < so_far) {
                    best.level = level;
                    best.distance = distance;
                    list.assign(1, n.position);
                } else if (here == so_far) {
                    list.push_back(n.position);
                }
            }
        }
        for (std::size_t position : list) {
            std::optional<Claim>& claim = claims[position];
            if (!claim || best < claim->rank)
                claim = Claim{best, group, true};
            else if (best == claim->rank && claim->group != group)
                claim->unique = false;
        }
        Kept& k = kept[r];
        k.total = list.size();
        k.list.assign(list.begin(), list.begin() + std::min(list.size(), confirmations::kCandidateCap));
        k.rank = best;
        k.group = group;
    }

    std::vector<MatchOutcome> out(records.size());
    for (std::size_t r = 0; r < records.size(); ++r) {
        const Kept& k = kept[r];
        MatchOutcome& outcome = out[r];
        if (k.total == 0) continue;  // unpaired
        if (k.total == 1) {
            const std::optional<Claim>& claim = claims[k.list.front()];
            if (claim && claim->unique && claim->rank == k.rank && claim->group == k.group) {
                outcome.kind = MatchOutcome::Kind::matched;
                outcome.contact = k.list.front();
                outcome.level = static_cast<KeyLevel>(k.rank.level);
                continue;
            }
        }
        outcome.kind = MatchOutcome::Kind::candidates;
        outcome.candidates = k.list;
        outcome.total = k.total;
    }
    return out;
}

}  // namespace

std::vector<MatchOutcome> match_records(std::span<const DownloadedRecord> records,
                                        std::span<const MatchingContact> contacts, std::int64_t window,
                                        const RecordKeyFn& key) {
    return match_with(records, contacts, window, [&](const model::Qso& q, RecordKey& strict, RecordKey& relaxed) {
        strict = key(q, KeyLevel::strict);
        relaxed = key(q, KeyLevel::relaxed);
        return relaxed != strict;
    });
}

std::vector<MatchOutcome> match_lotw_records(std::span<const DownloadedRecord> records,
                                             std::span<const MatchingContact> contacts, std::int64_t window) {
    return match_with(records, contacts, window, LotwKeys{});
}

confirmations::AmbiguousRow ambiguous_review_row(const model::Qso& record, std::span<const std::size_t> candidates,
                                                 std::size_t total, std::span<const MatchingContact> contacts,
                                                 const CandidateRowFn& make_row) {
    confirmations::AmbiguousRow row{
        record.station_callsign, record.call, record.start_utc, record.band, record.mode, {}, total};
    row.candidates.reserve(candidates.size());
    for (std::size_t position : candidates) row.candidates.push_back(make_row(contacts[position]));
    return row;
}

confirmations::AmbiguousRow ambiguous_review_row(const model::Qso& record, std::span<const std::size_t> candidates,
                                                 std::size_t total, std::span<const MatchingContact> contacts) {
    return ambiguous_review_row(record, candidates, total, contacts, [](const MatchingContact& contact) {
        return confirmations::candidate_row(contact.id, contact.qso);
    });
}

}  // namespace korvale::confirmation_match

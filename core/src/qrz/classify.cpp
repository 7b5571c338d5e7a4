#include "qrz/classify.hpp"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/text.hpp"
#include "base/uuid_words.hpp"

namespace korvale::qrz {

using namespace text;
namespace {

constexpr std::size_t kMaxCallLookups = 20;

// A start is longer than a string holds in place, so each lies in its own
// allocation that a pass over many contacts would wait for in turn; asking
// for it a few contacts ahead overlaps those waits.
constexpr std::size_t kStartsAhead = 8;
void fetch_start_ahead(std::span<const model::Qso> list, std::size_t i) {
    if (i + kStartsAhead < list.size()) __builtin_prefetch(list[i + kStartsAhead].start_utc.data());
}

template <class T>
void push_capped(std::vector<T>& list, T row) {
    if (list.size() < kReviewListCap) list.push_back(std::move(row));
}

// The ContactKey number of every contact of the list, in order. Each next
// key is made, and its slot fetched, before the one in hand is placed.
void intern_contact_keys(KeyTable& keys, std::span<const model::Qso> list, std::vector<std::uint32_t>& out) {
    std::string key, next;
    std::uint64_t hash = 0;
    if (!list.empty()) {
        append_contact_key(key, list[0]);
        hash = KeyTable::hash(key);
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::uint64_t next_hash = 0;
        if (i + 1 < list.size()) {
            fetch_start_ahead(list, i + 1);
            next.clear();
            append_contact_key(next, list[i + 1]);
            next_hash = KeyTable::hash(next);
            keys.prefetch(next_hash);
        }
        out.push_back(keys.intern(key, hash));
        std::swap(key, next);
        hash = next_hash;
    }
}

}  // namespace

void drop_qrz_log_fields(QrzEntry& entry) {
    erase_if(entry.fields, [](const auto& field) { return field.first.starts_with("APP_QRZLOG_"); });
}

CheckContext qrz_check_context(std::vector<Uuid> live_ids, std::vector<model::Qso> live,
                               std::span<const model::Qso> trashed) {
    CheckContext c;
    c.live_ids = std::move(live_ids);
    c.live = std::move(live);
    c.contact_keys.reserve(c.live.size());
    c.live_key_of.reserve(c.live.size());
    intern_contact_keys(c.contact_keys, c.live, c.live_key_of);
    c.live_key_count = static_cast<std::uint32_t>(c.contact_keys.size());
    qrz_index(trashed, c.trashed_minutes, c.trashed_calls);
    return c;
}

namespace {

// One account's entries set against the context's live contacts: what every
// step of its classification reads.
struct AccountPass {
    explicit AccountPass(CheckContext& context) : c(context) {}

    CheckContext& c;
    std::vector<std::uint32_t> entry_key;      // the ContactKey number of each entry
    std::vector<QrzEntry> unmatched;           // the entries no live contact shares a key with, in fetch order
    std::vector<std::uint32_t> remote_counts;  // entries per key
    MinuteIndex remote_minutes;
    CallIndex remote_calls;
    MinuteIndex live_minutes;
    CallIndex live_calls;
    std::vector<bool> confirmed;  // per live key
    // The account's live contacts, and how many of them share each key.
    std::vector<std::size_t> own;
    std::vector<std::uint32_t> own_counts;

    bool is_live(std::uint32_t k) const { return k < c.live_key_count; }
};

AccountPass key_entries(CheckContext& c, AccountBook& book) {
    AccountPass p(c);
    KeyTable& keys = c.contact_keys;
    p.entry_key.reserve(book.entries.size());
    keys.reserve(keys.size() + book.entries.size());
    intern_contact_keys(keys, book.entries, p.entry_key);
    for (std::size_t i = 0; i < book.entries.size(); ++i)
        if (!p.is_live(p.entry_key[i])) p.unmatched.push_back(std::move(book.entries[i]));
    p.remote_counts.assign(keys.size(), 0);
    for (const std::uint32_t k : p.entry_key) ++p.remote_counts[k];
    qrz_index(p.unmatched, p.remote_minutes, p.remote_calls);
    // Only the entries no contact shares a key with ask where the live
    // contacts lie, and they are few.
    qrz_index(c.live, p.live_minutes, p.live_calls, qrz_probe_keys(p.unmatched));
    return p;
}

void mark_confirmed(AccountPass& p, const ContactKeySet& confirmed) {
    p.confirmed.assign(p.c.live_key_count, false);
    std::string key;
    for (const ContactKey& k : confirmed) {
        key.clear();
        append_contact_key(key, k);
        if (const std::uint32_t id = p.c.contact_keys.find(key); p.is_live(id)) p.confirmed[id] = true;
    }
}

void find_own_contacts(AccountPass& p, std::string_view call) {
    const CheckContext& c = p.c;
    p.own_counts.assign(c.live_key_count, 0);
    for (std::size_t i = 0; i < c.live.size(); ++i)
        if (c.live[i].station_callsign.size() == call.size() && ascii_iequals(c.live[i].station_callsign, call)) {
            p.own.push_back(i);
            ++p.own_counts[c.live_key_of[i]];
        }
}

// The receipts go into the context's map in id order; of one id, the last
// in log order stays. An earlier account's receipts are merged with these,
// which win on the same contact.
void merge_receipts(CheckContext& c, std::vector<std::pair<Uuid, PairReceipt>>& made) {
    std::vector<std::pair<UuidWords, std::uint32_t>> order;
    order.reserve(made.size());
    for (std::uint32_t i = 0; i < made.size(); ++i) order.emplace_back(uuid_words(made[i].first), i);
    std::sort(order.begin(), order.end());
    FlatMap<Uuid, PairReceipt> receipts;
    receipts.reserve(c.receipts.size() + order.size());
    auto earlier = c.receipts.begin();
    for (std::size_t at = 0; at < order.size(); ++at) {
        const auto& [id, i] = order[at];
        if (at + 1 < order.size() && order[at + 1].first == id) continue;
        for (; earlier != c.receipts.end() && uuid_words(earlier->first) < id; ++earlier)
            receipts.try_emplace(earlier->first, std::move(earlier->second));
        if (earlier != c.receipts.end() && uuid_words(earlier->first) == id) ++earlier;
        receipts.try_emplace(made[i].first, std::move(made[i].second));
    }
    for (; earlier != c.receipts.end(); ++earlier) receipts.try_emplace(earlier->first, std::move(earlier->second));
    c.receipts = std::move(receipts);
}

// Exact pairs add only receipts, which no order shows, so they are made
// first, in log order. A fingerprint that fails ends the check with the
// error of the pair that comes first in ContactKey order, as when every
// group is taken in that order. The others are returned in ContactKey
// order, log order within a key.
std::vector<std::size_t> pair_exact_contacts(AccountPass& p) {
    CheckContext& c = p.c;
    const KeyTable& keys = c.contact_keys;
    std::vector<std::size_t> grouped;
    std::exception_ptr failed;
    std::uint32_t failed_key = 0;
    std::vector<std::pair<Uuid, PairReceipt>> made;
    made.reserve(p.own.size());
    for (std::size_t i = 0; i < p.own.size(); ++i) {
        if (i + kStartsAhead < p.own.size()) __builtin_prefetch(c.live[p.own[i + kStartsAhead]].start_utc.data());
        const std::size_t local = p.own[i];
        const std::uint32_t k = c.live_key_of[local];
        if (p.remote_counts[k] != 1 || p.own_counts[k] != 1) {
            grouped.push_back(local);
            continue;
        }
        try {
            made.emplace_back(c.live_ids[local], PairReceipt{c.fingerprint(c.live[local]), p.confirmed[k]});
        } catch (...) {
            if (!failed || encoded_key_less(keys.key(k), keys.key(failed_key))) {
                failed = std::current_exception();
                failed_key = k;
            }
        }
    }
    merge_receipts(c, made);
    if (failed) std::rethrow_exception(failed);
    std::stable_sort(grouped.begin(), grouped.end(), [&](std::size_t a, std::size_t b) {
        const std::uint32_t x = c.live_key_of[a], y = c.live_key_of[b];
        return x != y && encoded_key_less(keys.key(x), keys.key(y));
    });
    return grouped;
}

// This account's not_in_qrz contacts, in order, and those of them given a
// closest row.
struct Missing {
    std::vector<std::size_t> contacts;
    std::unordered_set<std::size_t> with_closest;
};

// A contact no entry shares a key with: near, same day or missing.
void classify_unpaired(AccountPass& p, std::size_t local, Missing& missing) {
    CheckContext& c = p.c;
    QrzCheckReport& r = c.report;
    const auto row = [&](const Candidate& found) {
        return qrz_review_row(c.live_ids[local], c.live[local], p.unmatched[found.position], found.minutes);
    };
    const model::Qso& h = c.live[local];
    auto found = qrz_find_near(p.remote_minutes, h);
    if (!found) found = qrz_find_within_15_minutes(p.remote_calls, h);
    if (found) {
        ++r.near_only;
        push_capped(r.near, row(*found));
        return;
    }
    if ((found = qrz_find_same_day(p.remote_calls, h))) {
        ++r.same_day_count;
        push_capped(r.same_day, row(*found));
        return;
    }
    r.not_in_qrz.push_back(c.live_ids[local]);
    missing.contacts.push_back(local);
    if ((found = qrz_find_closest_in_group(p.remote_calls, h)) && r.missing_closest.size() < kReviewListCap) {
        r.missing_closest.push_back(row(*found));
        missing.with_closest.insert(local);
    }
}

// The contacts of one key that entries share but cannot pair one to one.
void count_ambiguous(AccountPass& p, std::span<const std::size_t> locals, std::size_t entries) {
    CheckContext& c = p.c;
    QrzCheckReport& r = c.report;
    r.ambiguous += locals.size();
    if (r.ambiguous_list.size() < kReviewListCap) {
        const model::Qso& first = c.live[locals.front()];
        AmbiguousGroup g{first.call, first.band, first.start_utc, qrz_mode_text(first), locals.size(), entries, {}};
        for (std::size_t local : locals) g.ids.push_back(c.live_ids[local]);
        r.ambiguous_list.push_back(std::move(g));
    }
}

Missing classify_groups(AccountPass& p, const std::vector<std::size_t>& grouped) {
    Missing missing;
    for (std::size_t from = 0; from < grouped.size();) {
        const std::uint32_t k = p.c.live_key_of[grouped[from]];
        std::size_t to = from + 1;
        while (to < grouped.size() && p.c.live_key_of[grouped[to]] == k) ++to;
        const std::span<const std::size_t> locals(grouped.data() + from, to - from);
        from = to;
        if (const std::size_t n = p.remote_counts[k]; n == 0) {
            for (std::size_t local : locals) classify_unpaired(p, local, missing);
        } else {
            count_ambiguous(p, locals, n);
        }
    }
    return missing;
}

// The missing contacts without a closest row ask QRZ for their callsign,
// when they are few, and get the entry nearest in time.
void look_up_missing(AccountPass& p, const Missing& missing, const CallLookup& lookup) {
    CheckContext& c = p.c;
    std::vector<std::size_t> to_look_up;
    for (std::size_t local : missing.contacts)
        if (!missing.with_closest.contains(local)) to_look_up.push_back(local);
    if (to_look_up.size() > kMaxCallLookups) return;
    for (std::size_t local : to_look_up) {
        const model::Qso& h = c.live[local];
        const auto minute = qrz_start_minute(h);
        if (!minute) continue;
        const auto found = lookup(h);
        if (!found) continue;
        const QrzEntry* best = nullptr;
        std::int64_t best_minutes = 0;
        for (const QrzEntry& e : *found) {
            const auto m = qrz_start_minute(e);
            if (!m) continue;
            if (!best || std::llabs(*m - *minute) < std::llabs(best_minutes)) {
                best = &e;
                best_minutes = *m - *minute;
            }
        }
        if (best) c.report.missing_closest.push_back(qrz_review_row(c.live_ids[local], h, *best, best_minutes));
    }
}

// Entries whose key is live are accounted for and dropped with the book,
// so only the others lose their QRZ fields: each is a spare beside a live
// contact, one of a trashed contact, or QRZ-only.
void place_unmatched_entries(AccountPass& p) {
    CheckContext& c = p.c;
    QrzCheckReport& r = c.report;
    for (QrzEntry& e : p.unmatched) {
        drop_qrz_log_fields(e);
        std::optional<Candidate> found = qrz_find_near(p.live_minutes, e);
        const char* kind = "near";
        if (!found && (found = qrz_find_within_15_minutes(p.live_calls, e))) kind = "bare";
        if (!found && (found = qrz_find_same_day(p.live_calls, e))) kind = "same_day";
        if (found) {
            const std::size_t local = found->position;
            if (p.remote_counts[c.live_key_of[local]] == 0) continue;
            ++r.close_count;
            if (r.close.size() < kReviewListCap) {
                ReviewRow spare = qrz_review_row(c.live_ids[local], c.live[local], e, -found->minutes);
                spare.kind = kind;
                r.close.push_back(std::move(spare));
            }
            c.spares.push_back(SpareEntry{std::move(e), kind});
            continue;
        }
        if (qrz_find_near(c.trashed_minutes, e) || qrz_find_within_15_minutes(c.trashed_calls, e)) continue;
        c.qrz_only.push_back(std::move(e));
    }
}

}  // namespace

void classify_qrz_logbook(CheckContext& c, AccountBook book, const CallLookup& lookup) {
    AccountPass pass = key_entries(c, book);
    mark_confirmed(pass, book.confirmed);
    find_own_contacts(pass, book.call);
    const std::vector<std::size_t> grouped = pair_exact_contacts(pass);
    const Missing missing = classify_groups(pass, grouped);
    look_up_missing(pass, missing, lookup);
    place_unmatched_entries(pass);
}

}  // namespace korvale::qrz

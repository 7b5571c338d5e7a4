#include "qrz/classify.hpp"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

#include "base/text.hpp"

namespace korvale::qrz {

using namespace text;
namespace {

constexpr std::size_t kMaxCallLookups = 20;

template <class T>
void push_capped(std::vector<T>& list, T row) {
    if (list.size() < kReviewListCap) list.push_back(std::move(row));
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
    c.live_contact_keys.reserve(c.live.size());
    c.live_keys.reserve(c.live.size());
    for (const model::Qso& q : c.live) {
        c.live_contact_keys.push_back(qrz_contact_key(q));
        c.live_keys.insert(c.live_contact_keys.back());
    }
    qrz_index(c.live, c.live_minutes, c.live_calls);
    qrz_index(trashed, c.trashed_minutes, c.trashed_calls);
    return c;
}

void classify_qrz_logbook(CheckContext& c, AccountBook book, const CallLookup& lookup) {
    QrzCheckReport& r = c.report;

    std::vector<ContactKey> entry_keys;
    entry_keys.reserve(book.entries.size());
    std::unordered_map<ContactKey, std::size_t, ContactKeyHash> remote_counts;
    std::vector<QrzEntry> unmatched;
    for (const QrzEntry& e : book.entries) {
        entry_keys.push_back(qrz_contact_key(e));
        ++remote_counts[entry_keys.back()];
        if (!c.live_keys.contains(entry_keys.back())) unmatched.push_back(e);
    }
    MinuteIndex remote_minutes;
    CallIndex remote_calls;
    qrz_index(unmatched, remote_minutes, remote_calls);

    // The account's live contacts in ContactKey order, log order within a key.
    std::vector<std::size_t> own;
    for (std::size_t i = 0; i < c.live.size(); ++i)
        if (c.live[i].station_callsign.size() == book.call.size() &&
            ascii_iequals(c.live[i].station_callsign, book.call))
            own.push_back(i);
    std::stable_sort(own.begin(), own.end(),
                     [&](std::size_t a, std::size_t b) { return c.live_contact_keys[a] < c.live_contact_keys[b]; });

    std::vector<std::size_t> missing;              // this account's not_in_qrz, in order
    std::unordered_set<std::size_t> with_closest;  // of those, the ones given a row
    const auto row = [&](std::size_t local, const Candidate& found) {
        return qrz_review_row(c.live_ids[local], c.live[local], unmatched[found.position], found.minutes);
    };
    const auto classify_local = [&](std::size_t local) {
        const model::Qso& h = c.live[local];
        auto found = qrz_find_near(remote_minutes, h);
        if (!found) found = qrz_find_within_15_minutes(remote_calls, h);
        if (found) {
            ++r.near_only;
            push_capped(r.near, row(local, *found));
            return;
        }
        if ((found = qrz_find_same_day(remote_calls, h))) {
            ++r.same_day_count;
            push_capped(r.same_day, row(local, *found));
            return;
        }
        r.not_in_qrz.push_back(c.live_ids[local]);
        missing.push_back(local);
        if ((found = qrz_find_closest_in_group(remote_calls, h)) && r.missing_closest.size() < kReviewListCap) {
            r.missing_closest.push_back(row(local, *found));
            with_closest.insert(local);
        }
    };

    for (std::size_t from = 0; from < own.size();) {
        const ContactKey& key = c.live_contact_keys[own[from]];
        std::size_t to = from + 1;
        while (to < own.size() && c.live_contact_keys[own[to]] == key) ++to;
        const std::span<const std::size_t> locals(own.data() + from, to - from);
        from = to;
        const auto counted = remote_counts.find(key);
        const std::size_t n = counted == remote_counts.end() ? 0 : counted->second;
        if (n == 0) {
            for (std::size_t local : locals) classify_local(local);
        } else if (n == 1 && locals.size() == 1) {
            c.receipts[c.live_ids[locals.front()]] =
                PairReceipt{c.fingerprint(c.live[locals.front()]), book.confirmed.contains(key)};
        } else {
            r.ambiguous += locals.size();
            if (r.ambiguous_list.size() < kReviewListCap) {
                const model::Qso& first = c.live[locals.front()];
                AmbiguousGroup g{first.call, first.band, first.start_utc, qrz_mode_text(first), locals.size(), n, {}};
                for (std::size_t local : locals) g.ids.push_back(c.live_ids[local]);
                r.ambiguous_list.push_back(std::move(g));
            }
        }
    }

    std::vector<std::size_t> to_look_up;
    for (std::size_t local : missing)
        if (!with_closest.contains(local)) to_look_up.push_back(local);
    if (to_look_up.size() <= kMaxCallLookups)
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
            if (best) r.missing_closest.push_back(qrz_review_row(c.live_ids[local], h, *best, best_minutes));
        }

    for (std::size_t i = 0; i < book.entries.size(); ++i) {
        QrzEntry& e = book.entries[i];
        drop_qrz_log_fields(e);
        if (c.live_keys.contains(entry_keys[i])) continue;
        std::optional<Candidate> found = qrz_find_near(c.live_minutes, e);
        const char* kind = "near";
        if (!found && (found = qrz_find_within_15_minutes(c.live_calls, e))) kind = "bare";
        if (!found && (found = qrz_find_same_day(c.live_calls, e))) kind = "same_day";
        if (found) {
            const std::size_t local = found->position;
            if (!remote_counts.contains(c.live_contact_keys[local])) continue;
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

}  // namespace korvale::qrz

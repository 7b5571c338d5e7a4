// Pairing 3,000 downloaded confirmations with a log of 10,000 and of 100,000
// contacts (indexing the records at both key levels, then one probe per
// contact and level) beside its floor on the same inputs: the strict key of
// every contact and record, a hash set of the records' keys, and the start
// time of every record and of every contact whose key is in the set.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/time.hpp"
#include "confirmation_match/match.hpp"
#include "support/real_log.hpp"

namespace {

namespace match = korvale::confirmation_match;
using korvale::model::Qso;

constexpr std::size_t kRecords = 3'000;

const std::vector<match::MatchingContact>& contacts(std::size_t n) {
    static std::map<std::size_t, std::vector<match::MatchingContact>> made;
    auto [it, fresh] = made.try_emplace(n);
    if (fresh)
        for (Qso& q : korvale::bench::operators_log(n))
            it->second.push_back({korvale::new_uuid_v4(), {std::string(64, 'a')}, std::move(q)});
    return it->second;
}

// Confirmations of contacts spread over the log, as a service returns them:
// most at the logged second, some minutes off or given to the minute, some
// for a portable call, some for contacts the log does not have. A log (named
// with --log) of fewer contacts than that has one for each.
std::vector<match::DownloadedRecord> records_for(const std::vector<match::MatchingContact>& log) {
    std::vector<match::DownloadedRecord> out;
    const std::size_t records = std::min(kRecords, log.size());
    const std::size_t step = log.size() / records;
    for (std::size_t i = 0; i < records; ++i) {
        match::DownloadedRecord r{log[i * step].qso, false};
        r.qso.fields.clear();
        switch (i % 10) {
            case 1: {
                const auto at = korvale::parse_rfc3339(r.qso.start_utc);
                r.qso.start_utc = korvale::format_rfc3339_seconds_z({at->utc.seconds + 240, 0});
                break;
            }
            case 2: r.minutes_only = true; break;
            case 3: r.qso.call += "/P"; break;
            case 4: r.qso.call = "Q" + std::to_string(i) + "ZZ"; break;
            default: break;
        }
        out.push_back(std::move(r));
    }
    return out;
}

void BM_MatchLotwRecords(benchmark::State& state) {
    const auto& log = contacts(static_cast<std::size_t>(state.range(0)));
    const auto records = records_for(log);
    std::size_t matched = 0;
    for (auto _ : state) {
        const auto outcomes = match::match_lotw_records(records, log, match::kLotwWindow);
        matched = 0;
        for (const auto& o : outcomes) matched += o.kind == match::MatchOutcome::Kind::matched;
        benchmark::DoNotOptimize(matched);
    }
    state.counters["matched"] = static_cast<double>(matched);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * (log.size() + records.size())));
}
BENCHMARK(BM_MatchLotwRecords)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

struct KeyHash {
    std::size_t operator()(const match::RecordKey& key) const noexcept {
        std::size_t h = 0;
        for (const std::string& part : key) h = h * 0x100000001B3ULL ^ std::hash<std::string>{}(part);
        return h;
    }
};

void BM_MatchFloorKeysAndTimes(benchmark::State& state) {
    const auto& log = contacts(static_cast<std::size_t>(state.range(0)));
    const auto records = records_for(log);
    for (auto _ : state) {
        std::unordered_set<match::RecordKey, KeyHash> keys;
        std::vector<std::int64_t> times;
        times.reserve(log.size() + records.size());
        for (const auto& r : records) {
            keys.insert(match::lotw_record_key(r.qso, match::KeyLevel::strict));
            times.push_back(korvale::parse_rfc3339(r.qso.start_utc)->utc.seconds);
        }
        for (const auto& c : log)
            if (keys.contains(match::lotw_record_key(c.qso, match::KeyLevel::strict)))
                times.push_back(korvale::parse_rfc3339(c.qso.start_utc)->utc.seconds);
        benchmark::DoNotOptimize(times.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * (log.size() + records.size())));
}
BENCHMARK(BM_MatchFloorKeysAndTimes)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

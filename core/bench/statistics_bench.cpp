// The statistics page on the operator's log of 100,000 contact views: every
// member computed in one pass, for the whole log and for one band.
#include <benchmark/benchmark.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/change.hpp"
#include "model/log_filter.hpp"
#include "statistics/statistics.hpp"
#include "support/real_log.hpp"

namespace {

using namespace korvale;
using namespace korvale::model;

struct GeneratedLog {
    std::vector<SharedView> views;
    ConfirmationLabels labels;
};

// The static is filled by the first call and shared by both cases, so they measure the same log
// and generation happens once, outside the timed loop.
const GeneratedLog& generated_log() {
    static const GeneratedLog log = [] {
        GeneratedLog out;
        std::vector<Qso> contacts = bench::operators_log(100'000);
        out.views.reserve(contacts.size());
        for (std::size_t i = 0; i < contacts.size(); ++i) {
            Qso& q = contacts[i];
            // Runs before q is moved into put_change below. Indices 0, 13, 26 and so on get four
            // grids in one contact, 7,693 contacts in all.
            if (i % 13 == 0) q.fields["VUCC_GRIDS"] = "JO91,JO92,KO01,KO02";
            QsoView v;
            // The index goes into three bytes, high byte first, so ids are distinct up to 2^24
            // views and rise with i: 99,999 is 0x01869F, stored as 01 86 9F.
            v.id.bytes[12] = static_cast<std::uint8_t>(i >> 16);
            v.id.bytes[13] = static_cast<std::uint8_t>(i >> 8);
            v.id.bytes[14] = static_cast<std::uint8_t>(i);
            v.deleted = i % 50 == 0;
            // Labels are keyed by the finished id, so this follows the byte writes. Deleted views
            // can carry one too, such as 0 and 850.
            if (i % 17 == 0) out.labels[v.id] = {"QRZ"};
            v.variants.push_back(Variant{std::string(64, 'a'), Uuid{}, put_change(std::move(q))});
            out.views.push_back(std::make_shared<const QsoView>(std::move(v)));
        }
        return out;
    }();
    return log;
}

void BM_Statistics(benchmark::State& state, const char* band) {
    const GeneratedLog& log = generated_log();
    LogFilter filter;
    // An empty band string leaves filter.bands untouched, which is the whole_log case.
    if (*band) filter.bands = {band};
    const std::set<Uuid> new_ones;
    std::uint64_t counted = 0;
    for (auto _ : state) {
        const statistics::LogStatistics stats =
            statistics::statistics(log.views, filter, new_ones, log.labels, "JO91", Date{2026, 12, 15});
        counted = stats.qsos;
        benchmark::DoNotOptimize(counted);
    }
    state.counters["counted"] = static_cast<double>(counted);
    state.counters["views"] = static_cast<double>(log.views.size());
}
BENCHMARK_CAPTURE(BM_Statistics, whole_log, "")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Statistics, one_band, "2m")->Unit(benchmark::kMillisecond);

}  // namespace

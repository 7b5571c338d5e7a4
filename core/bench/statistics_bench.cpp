// The statistics page on a generated log of 100,000 contact views: every
// member computed in one pass, for the whole log and for one band.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/change.hpp"
#include "model/log_filter.hpp"
#include "statistics/statistics.hpp"

namespace {

using namespace korvale;
using namespace korvale::model;

struct GeneratedLog {
    std::vector<SharedView> views;
    ConfirmationLabels labels;
};

const GeneratedLog& generated_log() {
    static const GeneratedLog log = [] {
        GeneratedLog out;
        out.views.reserve(100'000);
        const char* bands[] = {"160m", "80m", "40m", "20m", "15m", "10m", "6m", "2m", "70cm", "11m"};
        const char* modes[] = {"SSB", "CW", "FT8", "FT4", "RTTY", "FM", "SSTV"};
        for (int i = 0; i < 100'000; ++i) {
            Qso q;
            q.station_callsign = "SP5ABC";
            q.operator_ = "SP5ABC";
            q.call = "DL" + std::to_string(i % 10) + "X" + std::string(1, static_cast<char>('A' + i % 26)) +
                     std::string(1, static_cast<char>('A' + (i / 26) % 26));
            char text[64];
            std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:00Z", 2012 + i % 15, 1 + i % 12,
                          1 + (i / 12) % 28, (i / 60) % 24, i % 60);
            q.start_utc = text;
            q.band = bands[i % 10];
            q.mode = modes[i % 7];
            std::snprintf(text, sizeof text, "%c%c%d%d%c%c", 'A' + i % 18, 'A' + (i / 18) % 18, i % 10, (i / 10) % 10,
                          'a' + i % 24, 'a' + (i / 24) % 24);
            q.gridsquare = i % 11 == 0 ? "" : text;
            if (i % 9 == 0) q.my_gridsquare = "KO02md";
            q.fields["DXCC"] = std::to_string(1 + i % 340);
            if (i % 13 == 0) q.fields["VUCC_GRIDS"] = "JO91,JO92,KO01,KO02";
            if (i % 3 == 0) q.fields["QSL_RCVD"] = "Y";
            if (i % 4 == 0) q.fields["QSL_SENT"] = "Y";
            if (i % 5 == 0) q.fields["LOTW_QSL_RCVD"] = "Y";
            QsoView v;
            v.id.bytes[12] = static_cast<std::uint8_t>(i >> 16);
            v.id.bytes[13] = static_cast<std::uint8_t>(i >> 8);
            v.id.bytes[14] = static_cast<std::uint8_t>(i);
            v.deleted = i % 50 == 0;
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
    if (*band) filter.bands = {band};
    const std::set<Uuid> new_ones;
    std::uint64_t counted = 0;
    for (auto _ : state) {
        const statistics::LogStatistics stats =
            statistics::statistics(log.views, filter, new_ones, log.labels, "JO91", Date{2026, 3, 5});
        counted = stats.qsos;
        benchmark::DoNotOptimize(counted);
    }
    state.counters["counted"] = static_cast<double>(counted);
    state.counters["views"] = static_cast<double>(log.views.size());
}
BENCHMARK_CAPTURE(BM_Statistics, whole_log, "")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Statistics, one_band, "2m")->Unit(benchmark::kMillisecond);

}  // namespace

// The log screen on the operator's log of 100,000 contact views: the filter
// with a text query (the rows request), the facet counts over the views
// that passed it, and the map's station cells. The requests on a real
// logbook are in session_bench.cpp.
#include <benchmark/benchmark.h>

#include <set>
#include <string>
#include <vector>

#include "model/facets.hpp"
#include "model/log_filter.hpp"
#include "model/map_stations.hpp"
#include "support/real_log.hpp"

namespace {

using namespace korvale;
using namespace korvale::model;

const std::vector<SharedView>& generated_views() {
    // Made on the first call and then shared; each benchmark calls this before its loop to keep
    // the generation out of the timing.
    static const std::vector<SharedView> views = [] {
        std::vector<SharedView> out;
        std::vector<Qso> log = bench::operators_log(100'000);
        out.reserve(log.size());
        for (std::size_t i = 0; i < log.size(); ++i) {
            Qso& q = log[i];
            // A multiple of four leaves 0 or 4 modulo 8, so the last digit gives two activity ids,
            // each on 12,500 contacts; the other 75,000 carry none from here.
            if (i % 4 == 0)
                q.fields["APP_KORVALE_ACTIVITY_ID"] = "3f1c2a4e-9b7d-4c1e-8a2b-5d6e7f809a1" + std::to_string(i % 8);
            QsoView v;
            // The index in big-endian order over three bytes, which keeps the ids distinct: 70,000
            // is 0x011170 and gives 01, 11, 70.
            v.id.bytes[12] = static_cast<std::uint8_t>(i >> 16);
            v.id.bytes[13] = static_cast<std::uint8_t>(i >> 8);
            v.id.bytes[14] = static_cast<std::uint8_t>(i);
            v.deleted = i % 50 == 0;
            // Moves the contact out of the log, so its fields have to be set before this line.
            v.variants.push_back(Variant{std::string(64, 'a'), Uuid{}, put_change(std::move(q))});
            out.push_back(std::make_shared<const QsoView>(std::move(v)));
        }
        return out;
    }();
    return views;
}

// Copies shared pointers, not views; the reference counting and the growth of the result are part
// of the timed work.
std::vector<SharedView> passing(const LogFilterMatcher& m, const ConfirmationLabels& labels) {
    static const std::set<Uuid> new_ones;
    std::vector<SharedView> out;
    for (const SharedView& v : generated_views())
        if (m.variant_matches(*v, current_qso(*v), new_ones, labels)) out.push_back(v);
    return out;
}

void BM_FilterWithTextQuery(benchmark::State& state, const char* text) {
    const auto& views = generated_views();
    LogFilter f;
    f.query = text;
    const ConfirmationLabels labels;
    std::size_t kept = 0;
    for (auto _ : state) {
        // Made anew in each iteration, so preparing the query is timed along with the scan, as a
        // request with a new text would pay for it.
        const LogFilterMatcher m(f);
        kept = passing(m, labels).size();
        benchmark::DoNotOptimize(kept);
    }
    state.counters["kept"] = static_cast<double>(kept);
    state.counters["views"] = static_cast<double>(views.size());
}
BENCHMARK_CAPTURE(BM_FilterWithTextQuery, ascii_miss, "zz9zz")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FilterWithTextQuery, ascii_hits, "dl3")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FilterWithTextQuery, unicode, "łódź")->Unit(benchmark::kMillisecond);

// Takes all 100,000 views, the 2,000 deleted ones included, and not the output of passing(); the
// band filter goes to the count itself.
void BM_FacetCounts(benchmark::State& state) {
    const auto& views = generated_views();
    LogFilter f;
    f.bands = {"20m"};
    const std::vector<WorkProfileName> profiles;
    for (auto _ : state) benchmark::DoNotOptimize(count_filter_facets(views, f, profiles));
}
BENCHMARK(BM_FacetCounts)->Unit(benchmark::kMillisecond);

void BM_MapStations(benchmark::State& state) {
    const auto& views = generated_views();
    // An empty filter, prepared once outside the loop, so unlike the text query only the gathering
    // of stations is timed.
    const LogFilterMatcher m(LogFilter{});
    const ConfirmationLabels labels;
    for (auto _ : state) benchmark::DoNotOptimize(collect_map_stations(views, m, std::set<Uuid>{}, labels).total);
}
BENCHMARK(BM_MapStations)->Unit(benchmark::kMillisecond);

}  // namespace
